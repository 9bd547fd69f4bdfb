// What the recorder's layout (recorder.cpp) and its painting (recorder_paint.cpp) share: the two
// fonts of the bars and the layouts' rectangles as Qt's.
#pragma once

#include <QFont>
#include <QRectF>

#include "vexil_ui/windows/recordings/area_recording/placement.h"

namespace vexil_ui::windows::recordings::area_recording {

// Times, counters and the toolbar's labels.
inline QFont recorder_mono_font(int pixel_size) {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(pixel_size);
  return f;
}

// The export dialog's and the progress card's texts, and the key badges.
inline QFont recorder_ui_font(int pixel_size) {
  QFont f;
  f.setPixelSize(pixel_size);
  return f;
}

inline QRectF to_qrect(const BarRect& r) { return QRectF(r.x, r.y, r.width, r.height); }

}  // namespace vexil_ui::windows::recordings::area_recording
