# Error messages shown to the user.
error-logo-decode = Could not decode logo.png
