// The pieces every settings page is built of: page headers, rows, cards with their dividers,
// chip groups, switches, small buttons and swatches. Widgets are made once; `sync_tree` brings
// the texts (looked up again), the states (read again through the closures they were given) and
// the colours (the palette roles they name) up to date.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "vexil_icons/icons.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/theme/theme.h"

class QVBoxLayout;

namespace vexil_ui::windows::app::settings {

using vexil_icons::Icon;
using Text = std::function<QString()>;

using theme::Role;

// A widget that follows the settings and the palette.
class Synced {
 public:
  virtual ~Synced() = default;
  virtual void sync(const theme::ThemePalette& palette) = 0;
};

// Syncs `root` and every descendant that is `Synced`, parents before children.
void sync_tree(QWidget* root, const theme::ThemePalette& palette);

// Takes a widget out of sight, of its layout and of name lookups now, and deletes it after the
// current event (it may be sending the signal being handled).
void retire(QWidget* widget);

// A message looked up anew at every sync.
Text message(const char* key);

// A text in one palette colour and pixel size, which the user can select and copy. It stays on
// one line unless told to wrap.
class Label : public text::selectable::SelectableText, public Synced {
 public:
  Label(Text text, Role colour, int pixel_size, int weight = 400, QWidget* parent = nullptr);
  void sync(const theme::ThemePalette& palette) override;
  // The text shown now.
  QString shown() const { return QString::fromStdString(text()); }

 private:
  Text text_;
  Role colour_;
};

// An icon in a palette colour; with a tile, the 32 × 32 accent-tinted square of the rows.
class IconView : public QWidget, public Synced {
 public:
  IconView(Icon icon, int size, Role colour, bool tile, QWidget* parent = nullptr);
  void sync(const theme::ThemePalette& palette) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Icon icon_;
  int size_;
  Role colour_;
  bool tile_;
  const theme::ThemePalette* palette_ = nullptr;
};

QWidget* page_header(Icon icon, Text title, Text hint);
// The column of a settings page laid on `page`, its header already in it; the page adds its cards.
QVBoxLayout* page_column(QWidget* page, Icon icon, Text title, Text hint);
QWidget* row_icon(Icon icon);
QWidget* row_label(Text title, Text hint);
// [row icon, row label, control], at least 64 high.
QWidget* setting_row(Icon icon, Text title, Text hint, QWidget* control);

// A card: rows one under another with a divider between two rows.
class Card : public QWidget, public Synced {
 public:
  Card();
  // Adds the item under the last one (after a divider unless it is the first).
  void add(QWidget* item);
  // A heading above the rows, with no divider under it.
  void add_heading(QWidget* heading);
  void sync(const theme::ThemePalette& palette) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* layout_;
  int items_ = 0;
  const theme::ThemePalette* palette_ = nullptr;
};

class Divider : public QWidget, public Synced {
 public:
  Divider();
  void sync(const theme::ThemePalette& palette) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const theme::ThemePalette* palette_ = nullptr;
};

// A segmented choice. Chips are "<id>-<position>"; a click passes the position.
class ChipGroup : public QWidget, public Synced {
 public:
  using Labels = std::function<std::vector<QString>()>;
  using Selected = std::function<std::optional<std::size_t>()>;
  ChipGroup(const QString& id, int width, Labels labels, Selected selected,
            std::function<void(std::size_t)> on_click);
  void sync(const theme::ThemePalette& palette) override;
  // The group's width may follow the number of chips (the frame rates).
  void set_width_for(std::function<int(std::size_t count)> width) { width_for_ = std::move(width); }
  // The chip shown as selected, none when no chip matches.
  std::optional<std::size_t> selected_index() const { return selected_(); }
  std::size_t chip_count() const { return chips_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString id_;
  Labels labels_;
  Selected selected_;
  std::function<void(std::size_t)> on_click_;
  std::function<int(std::size_t)> width_for_;
  int base_width_ = 0;
  std::vector<QAbstractButton*> chips_;
  const theme::ThemePalette* palette_ = nullptr;
};

// The on/off track with its knob; a click runs the listener, which flips the setting.
class Switch : public QAbstractButton, public Synced {
 public:
  Switch(const QString& id, std::function<bool()> on, std::function<void()> on_click);
  void sync(const theme::ThemePalette& palette) override;
  bool on() const { return on_(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<bool()> on_;
  const theme::ThemePalette* palette_ = nullptr;
};

// A small rounded button in the field colour ("Choose…", the corner button).
class SmallButton : public QAbstractButton, public Synced {
 public:
  SmallButton(const QString& id, Text label, Role text_colour, int height);
  void sync(const theme::ThemePalette& palette) override;
  // An accent border while `accent()` answers true; a caret at the right end.
  void set_accent(std::function<bool()> accent) { accent_ = std::move(accent); }
  void set_caret(bool caret) { caret_ = caret; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Text label_;
  Role text_colour_;
  std::function<bool()> accent_;
  bool caret_ = false;
  const theme::ThemePalette* palette_ = nullptr;
};

// The 28 × 28 eye that shows or hides secrets: the eye while hidden, the struck eye while shown.
class RevealButton : public QAbstractButton, public Synced {
 public:
  RevealButton(const QString& id, std::function<bool()> shown);
  void sync(const theme::ThemePalette& palette) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<bool()> shown_;
  const theme::ThemePalette* palette_ = nullptr;
};

// A round brand colour swatch; `highlighted` draws its border in the accent.
class Swatch : public QAbstractButton, public Synced {
 public:
  Swatch(const QString& id, uint32_t rgb, int diameter, std::function<bool()> highlighted,
         std::function<void()> on_click);
  void sync(const theme::ThemePalette& palette) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  uint32_t rgb_;
  std::function<bool()> highlighted_;
  const theme::ThemePalette* palette_ = nullptr;
};

}  // namespace vexil_ui::windows::app::settings
