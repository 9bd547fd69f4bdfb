// The properties panel along the editor's right edge: a column of five tab buttons and a
// scrolling area showing the active tab's content. The Annotate tab is the layer panel built
// here; the other tabs show what `mount_tab` gave them (their own modules build them).
// Widgets are retained: `sync()` copies the record into them and rebuilds the Annotate content
// only when its list of sections changes.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QScrollArea;
class QVBoxLayout;

namespace vexil_ui::windows::screenshots::editor::props {

class AnnotateContent;

// Tab numbers as the record keeps them.
inline constexpr uint8_t kTabBackground = 0;
inline constexpr uint8_t kTabAnnotate = 1;
inline constexpr uint8_t kTabTransform = 2;
inline constexpr uint8_t kTabWatermark = 3;
inline constexpr uint8_t kTab3d = 4;

// The panel's width, and the width of its column of tab buttons with the left border.
inline constexpr int kPanelWidth = 276;
inline constexpr int kTabColumnWidth = 37;

class PropsPanel : public QWidget {
 public:
  using Factory = std::function<QWidget*(QWidget* parent)>;

  PropsPanel(AnnotateState& state, const theme::ThemePalette& palette, PanelCommands commands,
             QWidget* parent = nullptr);

  // Gives a tab (Background, 3D, Watermark, Transform) the content another module builds; it
  // replaces what the tab showed. The panel owns the widget. A tab not shown is built when it
  // is first shown or asked for, or by `build_hidden_tabs_later`.
  void mount_tab(uint8_t tab, Factory factory);
  // The tab's content, built now when it was not yet.
  QWidget* tab_content(uint8_t tab);
  // The tab's content when it has been built; null while its factory waits.
  QWidget* built_content(uint8_t tab) const;
  // Builds the tabs still waiting, one per turn of the event loop, so that none holds up the
  // window for long.
  void build_hidden_tabs_later();
  // The custom colour editor of `slot`; nothing while one is open. Null while none is open.
  void open_color_editor(uint8_t slot);
  QWidget* color_editor() const;

  void sync();
  // While an image overlay is selected its panel stands beside the tab column: only the column
  // shows, and a click on a tab there leaves the overlay for that tab.
  void show_tabs_only(bool only);
  // Under the canvas of a narrow window the panel takes the window's width, not its own.
  void set_full_width(bool full);
  void set_palette(const theme::ThemePalette& palette);
  // The language changed: the tabs' tips and contents take the new words.
  void retranslate();

 private:
  void click_tab(uint8_t tab);
  void fit_width();
  void build_tab(uint8_t tab);

  AnnotateState& state_;
  theme::ThemePalette palette_;
  PanelCommands commands_;
  std::array<QWidget*, 5> tab_buttons_{};
  std::array<QWidget*, 5> contents_{};
  std::array<Factory, 5> factories_{};
  std::array<bool, 5> built_{};
  QWidget* column_ = nullptr;
  QVBoxLayout* content_layout_ = nullptr;
  QWidget* scroll_ = nullptr;
  AnnotateContent* annotate_ = nullptr;
  bool full_width_ = false;
  QPointer<QWidget> color_editor_;
};

}  // namespace vexil_ui::windows::screenshots::editor::props
