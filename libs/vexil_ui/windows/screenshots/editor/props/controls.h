// The small widgets of the property panels: a text chip (toggle or button), the swatch rows of
// a colour slot and a labelled value slider row. Each paints from the palette it is given and
// reports clicks through a callback; none keeps editor state.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/props/sections.h"

class QLabel;

namespace vexil_ui::windows::screenshots::editor::kit {
class TrackSlider;
}  // namespace vexil_ui::windows::screenshots::editor::kit

namespace vexil_ui::windows::screenshots::editor::props {

// A rounded chip with a text: accent tint while active, control fill otherwise.
class Chip : public QWidget {
 public:
  Chip(const QString& id, const QString& text, const theme::ThemePalette& palette,
       std::function<void()> click, QWidget* parent, int height = 24);
  void set_active(bool active);
  void set_text(const QString& text);
  // A button drawn on the selection tint in the danger colour (Delete).
  void set_danger(bool danger);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString text_;
  const theme::ThemePalette& palette_;
  std::function<void()> click_;
  bool active_ = false;
  bool danger_ = false;
  bool hover_ = false;
};

// A square toggle showing an icon: accent border, icon and tint while on.
class IconToggle : public QWidget {
 public:
  IconToggle(const QString& id, uint16_t icon, const theme::ThemePalette& palette,
             std::function<void()> click, QWidget* parent);
  void set_active(bool active);
  bool active() const { return active_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  uint16_t icon_;
  const theme::ThemePalette& palette_;
  std::function<void()> click_;
  bool active_ = false;
};

// Two rows of eight fixed colours, the transparent swatch and the custom swatch, for one slot.
class SwatchRows : public QWidget {
 public:
  struct Handlers {
    std::function<void(const std::string& hex)> pick;
    std::function<void()> transparent;
    std::function<void()> custom;
  };
  SwatchRows(uint8_t slot, uint8_t stop, const theme::ThemePalette& palette, Handlers handlers,
             QWidget* parent);
  // The slot's current colour text and whether it is the transparent colour.
  void show_current(const std::string& current, bool transparent, bool editor_open);

 private:
  std::array<QWidget*, 18> swatches_{};
};

// A label and the value text over a track slider.
class SliderRow : public QWidget {
 public:
  SliderRow(SliderKind kind, const theme::ThemePalette& palette, QWidget* parent);
  void show_value(const QString& label, float value, float reach = 1);
  kit::TrackSlider* track() const { return track_; }

 private:
  SliderKind kind_;
  QLabel* label_ = nullptr;
  QLabel* value_ = nullptr;
  kit::TrackSlider* track_ = nullptr;
};

// The small heading above a group of controls.
QLabel* section_label(const QString& text, const theme::ThemePalette& palette, QWidget* parent);
void set_label_colour(QLabel* label, const QColor& colour);

}  // namespace vexil_ui::windows::screenshots::editor::props
