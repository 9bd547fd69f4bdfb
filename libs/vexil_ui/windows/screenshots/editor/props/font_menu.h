// The open font menu: a raised list under the font button, "System" first and then each family
// drawn in its own face. The list is virtual (rows are painted only while visible), so a thousand
// families open as fast as ten. A child of the editor window rather than a popup, so the editor
// keeps its keys: while the menu shows, the arrow keys, Return, Escape and letters of that window
// come here first.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "vexil_ui/theme/theme.h"

class QListView;
class QStringListModel;

namespace vexil_ui::windows::screenshots::editor::props {

class FontMenu : public QWidget {
 public:
  FontMenu(const theme::ThemePalette& palette, QWidget* parent);
  ~FontMenu() override;
  // The families after the system row.
  void set_names(const std::vector<std::string>& names);
  // The family in use (its row is tinted; empty for the system font) and the highlighted row.
  void set_current(const std::string& family, int highlighted);
  void on_pick(std::function<void(int row, const std::string&)> fn) { pick_ = std::move(fn); }
  // A key name ("up", "return", "b") while the menu shows; answers whether it was used.
  void on_key(std::function<bool(const std::string&)> fn) { key_ = std::move(fn); }
  // Shows the menu under `anchor` (its width, the height for its entries).
  void show_under(QWidget* anchor);
  QListView* list() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QListView* list_ = nullptr;
  QStringListModel* model_ = nullptr;
  std::size_t count_ = SIZE_MAX;
  int highlighted_ = -1;
  std::function<void(int, const std::string&)> pick_;
  std::function<bool(const std::string&)> key_;
};

}  // namespace vexil_ui::windows::screenshots::editor::props
