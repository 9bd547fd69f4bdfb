// The capture bar's menus: one dropdown window at a time, next to the bar, opened and closed by
// the chips (a second click on the same chip closes it). A menu takes the size of what its list
// holds once the list has arrived, and the screenshot-mode Home menu widens while it previews a
// shot; the edge facing the bar stays where it was.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

#include "vexil_ui/windows/recordings/capture_bar/state.h"

class QVBoxLayout;

namespace vexil_app::screenshot {
struct ShotEntry;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::capture_bar {

class DropdownView : public QWidget {
  Q_OBJECT

 public:
  // A rehearsal builds the menu as it looks without listing or loading anything (see
  // `rehearse_menu`).
  DropdownView(state::AppState& app, DropdownKind kind, bool rehearsal = false);
  DropdownKind kind() const { return kind_; }
  // Which edge stays put when the menu changes size (the bottom unless set).
  void keep_edge(MenuEdge edge);
  // The list has arrived with `n` rows: the window takes its size.
  void take_listed(std::size_t n);
  // The Home menu's preview of the shot under the pointer: the window widens to 578 with the
  // picture and its caption beside the list, and `row` is shown selected; leaving the menu puts
  // it back to 300.
  void show_preview(const QPixmap& picture, const QString& caption, const QWidget* row = nullptr);
  void clear_preview();
  bool previewing() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void build_shot_home(QVBoxLayout* column);
  void load_shots();
  void fill_shots(const std::vector<vexil_app::screenshot::ShotEntry>& entries,
                  const QString& empty);
  void select_row(const QWidget* row);
  void build_preview();
  void place_preview();
  void fit_content();
  state::AppState& app_;
  DropdownKind kind_;
  QWidget* home_ = nullptr;
  QWidget* shots_ = nullptr;
  QWidget* preview_ = nullptr;
  std::optional<std::size_t> listed_;
  MenuEdge kept_edge_ = MenuEdge::Bottom;
  bool activated_ = false;
  bool translucent_ = false;
  bool rehearsal_ = false;
};

// Closes the open menu; the same kind again only forgets it, another opens above the bar at
// the pointer's horizontal position in the bar (`click_x`, bar coordinates).
void toggle_dropdown(state::AppState& app, QWidget& bar, DropdownKind kind, double click_x);
void toggle_dropdown(state::AppState& app, QWidget& bar, DropdownKind kind);
// Builds the menu of `kind` (Home or Clean desktop) for the bar's mode off screen and paints it
// into a pixmap, then drops it: the style sheets, fonts and glyphs its first real opening would
// otherwise load between the click and the first paint are then in Qt's caches.
void rehearse_menu(state::AppState& app, DropdownKind kind);
// Closes the menu window now (the kind in the state is the caller's).
void close_dropdown(state::AppState& app);

}  // namespace vexil_ui::windows::recordings::capture_bar
