# settings texts.
