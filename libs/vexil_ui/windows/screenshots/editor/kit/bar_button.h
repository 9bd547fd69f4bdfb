// The editor bar's icon button: 32 px, an icon of 16 px, a hover fill and a tip while enabled;
// a disabled one shows its icon muted and has no cursor, hover, tip or click.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "vexil_icons/icons.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::widgets {
class ChipTip;
}

namespace vexil_ui::windows::screenshots::editor::kit {

class BarButton : public QWidget {
 public:
  BarButton(const QString& id, vexil_icons::Icon icon, std::string tip_key,
            const theme::ThemePalette& palette, std::function<void()> click, QWidget* parent,
            int side = 32, int icon_px = 16);

  void set_on(bool on);
  bool on() const { return on_; }
  void set_active(bool active);
  void set_palette(const theme::ThemePalette& palette);
  void set_tip_key(std::string key) { tip_key_ = std::move(key); }
  // The key shown beside the tip's label (the tool letters).
  void set_tip_keys(QString keys) { tip_keys_ = std::move(keys); }
  // The colour the icon is drawn in.
  QColor icon_colour() const;
  // The tip while it shows.
  widgets::ChipTip* tip() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString tip_text() const;
  void close_tip();

  vexil_icons::Icon icon_;
  std::string tip_key_;
  std::optional<QString> tip_keys_;
  theme::ThemePalette palette_;
  std::function<void()> click_;
  int icon_px_;
  bool on_ = true;
  bool active_ = false;
  QPointer<QWidget> tip_;
};

}  // namespace vexil_ui::windows::screenshots::editor::kit
