// One row of the history list: check box, thumbnail, name and size/age, and the buttons that
// annotate, show as a card, pin, copy, reveal and delete the shot (the delete asks for a second
// click). Retained: the view keeps one row per listed path and brings it up to date with `set`.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <functional>
#include <memory>
#include <string>

#include "vexil_ui/windows/screenshots/history/model.h"
#include "vexil_ui/windows/screenshots/history/parts.h"

namespace vexil_ui::windows::screenshots::history {

// A row is as tall as its thumbnail with 10 around it; rows stand 8 apart.
inline constexpr int kRowHeight = 80;
inline constexpr int kRowGap = 8;

enum class RowAction { Toggle, Open, Overlay, Pin, Copy, Reveal, ArmDelete, Delete };
using RowHandler = std::function<void(RowAction, const HistoryEntry&)>;

class RowText;
class ThumbBox;

class HistoryRow : public QFrame {
 public:
  HistoryRow(SharedPalette palette, RowHandler handler, QWidget* parent);

  // Shows `entry` under the id "shot-row-" + `key` in the given look; does nothing that did not
  // change.
  void set(const HistoryEntry& entry, const std::string& key, bool selected, bool confirming);
  // Hides a row that shows no entry now; its ids are cleared until the next `set`.
  void park();
  // Looks the button labels up again.
  void retranslate();
  const HistoryEntry& entry() const { return entry_; }
  // The name and the size, time and age line as drawn at the row's width.
  QString shown_name() const;
  QString shown_meta() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rename(const std::string& key);

  SharedPalette palette_;
  RowHandler handler_;
  HistoryEntry entry_;
  std::string key_;
  bool selected_ = false;
  bool confirming_ = false;
  bool first_ = true;
  QPixmap frame_;
  QColor frame_edge_;
  QColor frame_fill_;
  CheckBox* check_;
  ThumbBox* thumb_;
  RowText* text_;
  FlatButton* annotate_;
  FlatButton* overlay_;
  FlatButton* pin_;
  FlatButton* copy_;
  FlatButton* finder_;
  FlatButton* okdel_;
  FlatButton* del_;
};

}  // namespace vexil_ui::windows::screenshots::history
