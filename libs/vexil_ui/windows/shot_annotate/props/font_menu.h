// The open font menu: a raised list under the font button, each family drawn in its own face.
// The list is virtual (rows are painted only while visible), so a thousand families open as fast
// as ten. A child of the editor window rather than a popup, so the editor keeps its keys.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "vexil_ui/theme/theme.h"

class QListView;
class QStringListModel;

namespace vexil_ui::windows::shot_annotate::props {

class FontMenu : public QWidget {
 public:
  FontMenu(const theme::ThemePalette& palette, QWidget* parent);
  void set_names(const std::vector<std::string>& names);
  void set_current(const std::string& family);
  void on_pick(std::function<void(const std::string&)> fn) { pick_ = std::move(fn); }
  // Shows the menu under `anchor` (its width, the height for its entries).
  void show_under(QWidget* anchor);
  QListView* list() const { return list_; }

 private:
  QListView* list_ = nullptr;
  QStringListModel* model_ = nullptr;
  std::size_t count_ = 0;
  std::function<void(const std::string&)> pick_;
};

}  // namespace vexil_ui::windows::shot_annotate::props
