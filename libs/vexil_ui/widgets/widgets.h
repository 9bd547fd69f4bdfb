#pragma once

// Small pieces shared by the bars, pickers, the editor, the settings window and the status menu:
// the chevron of dropdown chips, the icon-over-label chip stack, the hover tip of a chip, the
// fade-in and the display text of key bindings.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>

#include "vexil_icons/icons.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::widgets {

// Where a binding is shown. In the program's own windows the binding's "cmd" is the Control key
// (Linux applications use Control for their shortcuts); global hotkeys are grabbed with "cmd" as
// the Super key. "ctrl" is the other one of the two.
enum class ShortcutContext { InApp, Global };

// The display text of a binding: "shift-cmd-4" is "Ctrl+Shift+4" in the program's windows and
// "Super+Shift+4" as a global hotkey; modifiers in the order Super, Ctrl, Alt, Shift; named keys
// as Qt writes them ("Up", "Esc", "Return", "Space", "CapsLock"), "Fn", other keys upper-cased;
// "double-<modifier>" is the modifier followed by "×2". An empty binding gives an empty text.
QString shortcut_label(std::string_view binding, ShortcutContext context = ShortcutContext::InApp);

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

// Turns the fade-in off (tests) or on again.
void set_animations_enabled(bool enabled);

// Whether an id has already played its fade-in.
bool fade_in_played(const QString& id);

}  // namespace vexil_ui::widgets
