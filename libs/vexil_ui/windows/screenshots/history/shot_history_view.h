// The screenshot history window: the shots of the screenshot folder newest first, in pages of
// ten as the list nears its end, with thumbnails that fill in; selection, deletion and clearing
// with a second click to confirm; reopening, copying and revealing a shot. Retained widgets named
// by their element ids, brought up to date by `sync()` after every change of the model. All
// blocking work runs on the worker pool and comes back through a QPointer and the generation.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "vexil_ui/windows/screenshots/history/model.h"
#include "vexil_ui/windows/screenshots/history/parts.h"
#include "vexil_ui/windows/screenshots/history/row.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::history {

class ShotHistoryView : public QWidget {
  Q_OBJECT

 public:
  explicit ShotHistoryView(state::AppState& app);

  // Reads the library again; the rows stay until the new first page lands.
  void reload();
  // Brings every widget up to date with the model.
  void sync();

  const Model& model() const { return model_; }
  // Tests and the bench set a state directly, then call sync().
  Model& edit_model() { return model_; }
  // The list's scroll position as the load-more rule reads it.
  ScrollState scroll_state() const;
  QScrollArea* list() const { return list_; }
  // Whether a page check is due (it runs 32 ms after a page lands).
  bool check_due() const { return checks_due_ > 0; }
  // The row widget showing a path, when it is in sight.
  HistoryRow* row_of(const Path& path) const;

  // The actions of the header, the selection bar and the rows.
  void clear_all();
  void toggle_select_all();
  void delete_selected();
  void row_action(RowAction action, const HistoryEntry& entry);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The size the window closes at is the size it opens at next time.
  void hideEvent(QHideEvent* event) override;

 private:
  void build_selection_bar(QVBoxLayout* body);
  void build_list(QVBoxLayout* body);
  void apply(Effects fx);
  // Runs `change` (which may add or remove rows above the view) and scrolls so that the row at
  // the top of the view before stays there.
  void keeping_rows_in_view(const std::function<void()>& change);
  void spinner_step();
  void retranslate();
  void check_load_more();
  // Sizes the column to every entry (rows 8 apart) and shows the entries in sight on the reused
  // row widgets.
  void place_rows();

  state::AppState* app_;
  Model model_;
  SharedPalette palette_ = std::make_shared<PaletteRef>();
  // The palette the window's colours were last set from (none before the first sync).
  const theme::ThemePalette* styled_ = nullptr;
  QTimer spinner_;
  // Saves that come in a burst are read once, after the burst.
  QTimer refresh_soon_;
  int checks_due_ = 0;
  QWidget* root_ = nullptr;
  QLabel* title_ = nullptr;
  FlatButton* clear_ = nullptr;
  QLabel* retention_ = nullptr;
  QWidget* empty_ = nullptr;
  Spinner* empty_spinner_ = nullptr;
  QLabel* empty_text_ = nullptr;
  QWidget* selection_bar_ = nullptr;
  CheckBox* select_all_ = nullptr;
  QLabel* select_label_ = nullptr;
  FlatButton* delete_ = nullptr;
  QScrollArea* list_ = nullptr;
  QWidget* column_ = nullptr;
  QWidget* more_ = nullptr;
  Spinner* more_spinner_ = nullptr;
  QLabel* more_text_ = nullptr;
  OpeningCover* opening_ = nullptr;
  // The row widgets, reused for the entries in sight; the id suffixes of all entries.
  std::vector<HistoryRow*> pool_;
  std::vector<std::string> keys_;
};

}  // namespace vexil_ui::windows::screenshots::history
