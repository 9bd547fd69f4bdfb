#pragma once

// The product logo.

#include <QImage>

class QWidget;

namespace vexil_ui::shell::brand {

// The logo (1024 × 1024), decoded on first use and shared for the rest of the run. A logo that
// does not decode stops the program with the text of "error-logo-decode".
const QImage& logo_image();

// A widget showing the logo in a square of `side` pixels, sharp on high-density screens.
QWidget* logo(int side, QWidget* parent = nullptr);

}  // namespace vexil_ui::shell::brand
