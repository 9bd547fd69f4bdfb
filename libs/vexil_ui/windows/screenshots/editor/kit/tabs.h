// Pieces the editor's panels share (the 3D, Transform and Watermark tabs, the image overlay panel,
// the crop bar, the Background tab's size section): what a tab needs from its editor (the record,
// where its effects go, the remembered watermark, the palette), choice chips, section captions,
// and the track slider with a cancel when the window loses activation mid-drag.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "vexil_app/shot_watermark/shot_watermark.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/kit/track_slider.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QBoxLayout;
class QLabel;

namespace vexil_ui::windows::screenshots::editor::kit {

struct TabHost {
  AnnotateState* state = nullptr;
  // Carries out an operation's effects (drawing, composing, remembering, timers); the host
  // calls `sync` of its tabs when the window draws again.
  std::function<void(const Effects&)> apply;
  std::function<std::optional<vexil_app::shot_watermark::ShotWatermark>()> remembered_watermark;
  const theme::ThemePalette* palette = nullptr;
};

// A tab's content: `sync` shows the record as it is now.
class TabPanel : public QWidget {
 public:
  using QWidget::QWidget;
  virtual void sync() = 0;
};

// A choice chip: its element id as objectName, accent tint when on.
class TabChip : public QPushButton {
 public:
  TabChip(const QString& id, const QString& text, const theme::ThemePalette& palette,
          std::function<void()> click, QWidget* parent, int height = 24);
  void set_on(bool on);
  bool on() const { return on_; }
  // Horizontal padding, px (10 unless set).
  void set_padding(int px);

 private:
  void restyle();
  const theme::ThemePalette& palette_;
  bool on_ = false;
  int padding_ = 10;
};

// A caption over a group of controls.
QLabel* section_label(const QString& text, const theme::ThemePalette& palette, QWidget* parent,
                      int px = 10);

// The properties panel's track slider in the tab palette, which also tells when the window lost
// activation while the track was held (`on_cancel`: the live value is to be dropped).
class TabSlider : public TrackSlider {
 public:
  std::function<void()> on_cancel;

  // The release of a drag that was not cancelled by a lost activation.
  void on_release(std::function<void()> fn) { release_ = std::move(fn); }

  TabSlider(const QString& id, const theme::ThemePalette& palette, QWidget* parent,
            int height = 24);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool held_ = false;
  bool release_live_ = false;
  std::function<void()> release_;
};

// A value slider's row: the caption and the value text above the track, added to `column`.
struct SliderRow {
  QLabel* value = nullptr;
  TabSlider* slider = nullptr;
};
SliderRow add_slider_row(QBoxLayout* column, QWidget* parent, const QString& caption,
                         const QString& value_id, const QString& slider_id,
                         const theme::ThemePalette& palette, int height = 24);

}  // namespace vexil_ui::windows::screenshots::editor::kit
