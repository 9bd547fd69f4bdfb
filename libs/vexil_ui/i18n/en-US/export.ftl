# Exporting recordings.

export-cancelled = Export cancelled
export-compression-social = Social
export-compression-social-hint = Smaller files that still look good on social media
export-compression-studio = Studio
export-compression-studio-hint = Highest quality for further editing
export-compression-web = Web
export-compression-web-hint = Balanced size and quality for websites and docs
export-compression-web-low = Low bitrate
export-compression-web-low-hint = Smallest files for quick sharing
