#pragma once

// Small pieces shared by the bars, pickers, the editor, the settings window and the status menu:
// the chevron of dropdown chips, the icon-over-label chip stack, the hover tip of a chip and the
// fade-in, the mark of a question that waits for its answer. The display text of key bindings is
// in keys/shortcut_label.h.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>

#include "vexil_icons/icons.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::widgets {

// A slot 14 px wide that does not shrink, holding the caret-down icon at 10 px.
QWidget* chevron_slot(const QColor& colour, QWidget* parent = nullptr);

// A column of the given width: the icon at `icon_size` above a one-line label (clipped, never
// wrapped) in `font_size`, both in `colour`, 2 px apart.
QWidget* chip_label_stack(vexil_icons::Icon icon, const QString& label, const QColor& colour,
                          int width, int icon_size, qreal font_size, QWidget* parent = nullptr);

// The hover tip of a chip: its label and, when given, the shortcut in a key cap, 8 px to the
// right. A tool-tip window; a new one is made each time the tip is shown.
class ChipTip : public QWidget {
 public:
  ChipTip(QString label, std::optional<QString> keys, const theme::ThemePalette& palette,
          QWidget* parent = nullptr);

  const QString& label() const { return label_; }
  const std::optional<QString>& keys() const { return keys_; }
  // The label and, when there are keys, the key cap (for layout checks).
  QWidget* label_widget() const { return label_widget_; }
  QWidget* key_cap() const { return key_cap_; }

 private:
  QString label_;
  std::optional<QString> keys_;
  QWidget* label_widget_ = nullptr;
  QWidget* key_cap_ = nullptr;
};

ChipTip* chip_hover_tip_keys(const QString& label, const std::optional<QString>& keys,
                             const theme::ThemePalette& palette);

// Gives `chip` a hover tip: when the tip is due, `label` is asked for the text (so a catalogue
// message follows the current language) and a new ChipTip is shown under the pointer; it goes
// when the pointer leaves the chip. The tip is returned by `shown_chip_tip` while it shows.
void install_chip_tip(QWidget* chip, std::function<QString()> label, std::optional<QString> keys,
                      const theme::ThemePalette& palette);
ChipTip* shown_chip_tip(QWidget* chip);

// Fades the widget in over 220 ms (linear) and, with `slide`, moves it down 8 px into place. The
// animation plays once per id for the rest of the run: showing the widget again under the same
// id shows it at once.
void fade_in(QWidget* widget, const QString& id);
void fade_in_maybe_slide(QWidget* widget, const QString& id, bool slide);

// Turns the fade-in off (tests) or on again; returns whether it was on.
bool set_animations_enabled(bool enabled);

// Whether an id has already played its fade-in.
bool fade_in_played(const QString& id);

// A question of ours that waits for its answer in a loop of its own (a modal message box): while
// it does, a request that would open a window over it (a hotkey, a link) brings the question to
// the front instead, and no window of ours takes the keyboard from it. Marks `box` as the waiting
// question for its lifetime. Main thread.
class WaitingQuestion {
 public:
  explicit WaitingQuestion(QWidget* box);
  ~WaitingQuestion();
  WaitingQuestion(const WaitingQuestion&) = delete;
  WaitingQuestion& operator=(const WaitingQuestion&) = delete;

 private:
  QPointer<QWidget> previous_;
};

// True while a question waits for its answer.
bool question_waits();
// Raises and activates the waiting question; true when one waits.
bool front_waiting_question();
// Puts the questions and file choosers of ours that are open back in front of the windows of ours
// shown or raised over them (`raised`, the one just brought forward, is left where it is); the
// question that waits, blocking the others, in front of all.
void keep_questions_in_front(const QWidget* raised);

}  // namespace vexil_ui::widgets
