# export texts.
