// The editor window's frame: its parts built once (the top bar, the layer panel, the canvas, the
// properties, the status line, the shown picture, the keeper), the palette, `sync` copying the
// record into them, and the window's own operations (effects, tools, undo, zoom, keeping).
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/background/kit.h"
#include "vexil_ui/windows/screenshots/editor/background/preset_menu.h"
#include "vexil_ui/windows/screenshots/editor/background/tab.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_picker.h"
#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_typing.h"
#include "vexil_ui/windows/screenshots/editor/captures/append_start.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/crop/crop_tool.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/keeper.h"
#include "vexil_ui/windows/screenshots/editor/layer_panel.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d_gestures.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/transform_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark_tab.h"
#include "vexil_ui/windows/screenshots/editor/output/size.h"
#include "vexil_ui/windows/screenshots/editor/overlays/flash.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/overlays/panel.h"
#include "vexil_ui/windows/screenshots/editor/props/panel.h"
#include "vexil_ui/windows/screenshots/editor/shown_picture.h"
#include "vexil_ui/windows/screenshots/editor/status_line.h"
#include "vexil_ui/windows/screenshots/editor/title.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"
#include "vexil_ui/windows/screenshots/editor/tools/variants.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

using theme::Role;

QColor colour(const theme::ThemePalette& p, Role role) { return theme::to_qcolor(p[role]); }

// The sheet of the window's root: set before the widgets are made, so each is styled once.
QString root_style(const theme::ThemePalette& p) {
  return QString(
             "#window-root { background: %1; color: %2; }"
             "#shot-annotate-top-bar { border-bottom: 1px solid %3; }"
             "#shot-layer-panel { background: %1; border-right: 1px solid %3; }"
             "#shot-layer-header { border-bottom: 1px solid %3; }"
             "#shot-bg-preset { background: %4; border: 1px solid %3;"
             " border-radius: 6px; }"
             "QLabel { color: %2; }"
             "#shot-annotate-status { color: %5; }")
      .arg(theme::css_color(colour(p, Role::WindowBackground)),
           theme::css_color(colour(p, Role::Text)), theme::css_color(colour(p, Role::Border)),
           theme::css_color(colour(p, Role::FillSubtle)),
           theme::css_color(colour(p, Role::TextMuted)));
}

}  // namespace

ShotAnnotateView::ShotAnnotateView(state::AppState* app, AnnotateState state, QWidget* parent)
    : QWidget(parent), app_(app), state_(std::move(state)) {
  palette_ =
      app != nullptr ? theme::palette_for(app->settings.general.theme) : theme::light_palette();
  setAttribute(Qt::WA_DeleteOnClose);
  // Reopened kept work is named as its first editor named it.
  if (state_.opened_ms > 0)
    opened_ = QDateTime::fromMSecsSinceEpoch(state_.opened_ms);
  else
    state_.opened_ms = opened_.toMSecsSinceEpoch();
  setWindowTitle(window_title(state_, opened_));
  setMinimumSize(720, 480);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  build();
  same_when_inactive();
  // The window's keys come to it from the start: left without a focus widget, activation would
  // give the focus to the first child that takes it (the properties' scroll area).
  setFocus(Qt::OtherFocusReason);
  canvas_->set_picture(state_.image.pixels, {state_.image.width, state_.image.height});
  // The tabs not shown are built once the window has shown the picture.
  canvas_->on_first_picture_paint(
      [this] { shell::defer(this, [this] { props_->build_hidden_tabs_later(); }); });
  if (app != nullptr) keeper_ = new kept_work::WorkKeeper(state_, this);
  FileCommandsHost files;
  files.state = &state_;
  files.app = app_;
  files.palette = &palette_;
  files.window = this;
  files.menu_button = top_bar_->menu_button();
  files.status_line = status_line_;
  files.keeper = keeper_;
  files.sync = [this] { sync(); };
  files.end_edits = [this] { end_edits(); };
  files_ = new FileCommands(std::move(files), this);
  sync();
}

ShotAnnotateView::~ShotAnnotateView() = default;

void ShotAnnotateView::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  root_ = theme::window_root(windowTitle(), palette_, this);
  root_->setStyleSheet(root_style(palette_));
  outer->addWidget(root_);
  auto* column = new QVBoxLayout(root_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  top_bar_ = new TopBar(state_, palette_, top_bar_commands(), root_, root_);
  column->addWidget(top_bar_);
  auto* body = new QWidget(root_);
  body->setObjectName("shot-annotate-body");
  build_body(body);
  column->addWidget(body, 1);
  status_line_ = new StatusLine(state_, palette_, root_, canvas_, this);
  apply_palette(palette_);
}

TopBarCommands ShotAnnotateView::top_bar_commands() {
  TopBarCommands bar;
  bar.pin = [this] { pin(); };
  bar.file_menu = [this] { open_file_menu(); };
  bar.choose_tool = [this](Tool tool) { choose_tool(tool); };
  bar.choose_variant = [this](tools::VariantChoice choice) {
    if (tools::choose_variant(state_, choice)) layers_changed();
    remember_tool_style();
    sync();
  };
  bar.arranged = [this] {
    layers_changed();
    sync();
  };
  bar.recognize_text = [this] { recognize_text(); };
  bar.add_overlay = [this] { choose_overlay(false); };
  bar.add_capture = [this] { add_capture(); };
  bar.open_presets = [this](QWidget* chip) { open_presets(chip); };
  bar.undo = [this](bool redo_step) { run_undo(redo_step); };
  bar.reset_zoom = [this] { reset_zoom(); };
  return bar;
}

void ShotAnnotateView::build_body(QWidget* body) {
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  props::LayerList::Commands list_commands;
  list_commands.changed = [this](bool compose) {
    if (compose)
      apply_effects({true, true});
    else
      sync();
  };
  list_commands.remove = [this](const LayerEntry& entry) {
    if (entry.kind == LayerEntry::Kind::Overlay) {
      apply_effects(overlays::remove_overlay(state_, entry.index));
    } else if (captures::remove_capture(state_, entry.index)) {
      ++state_.working_generation;
      apply_effects({true, true});
    } else {
      sync();
    }
  };
  layer_panel_ = new LayerPanel(
      state_, palette_, [this] { choose_overlay(false); }, std::move(list_commands), body);
  row->addWidget(layer_panel_);

  canvas_ = new canvas::CanvasView(
      state_, palette_, [this] { sync(); }, body);
  picture_ = new ShownPicture(
      state_, canvas_, [this] { sync(); }, this);
  canvas_->on_layers_changed([this] { layers_changed(); });
  new look::Shot3dGestures(
      state_, [this](const Effects& effects) { apply_effects(effects); }, canvas_);
  text_ = new canvas::TextTyping(
      state_, this, canvas_, [this] { layers_changed(); }, [this] { sync(); });
  picker_ = new canvas::ColorPicker(state_, top_bar_->color_readout(), this);
  canvas_->on_readout_changed([this] { picker_->readout_changed(); });
  crop_ = new crop::CropTool(
      state_, palette_, [this](const Effects& effects) { apply_effects(effects); },
      [this] { sync(); }, root_, canvas_, this);
  flash_ = new overlays::FlashTimer(
      state_,
      [this] {
        refresh_picture();
        sync();
      },
      this);
  row->addWidget(canvas_, 1);
  props::PanelCommands commands;
  commands.changed = [this](props::Effect effect) {
    if (effect.remember) remember_tool_style();
    if (effect.layers) layers_changed();
    sync();
  };
  commands.delete_selection = [this] {
    const Deleted what = delete_selection(state_);
    if (what == Deleted::Layers) layers_changed();
    if (what == Deleted::Overlay || what == Deleted::Capture) remove_selected_picture();
    sync();
  };
  commands.edit_text = [this] { text_->edit_selected(); };
  // The properties and, while an overlay is selected, its panel beside their tabs.
  auto* side = new QWidget(body);
  auto* side_row = new QHBoxLayout(side);
  side_row->setContentsMargins(0, 0, 0, 0);
  side_row->setSpacing(0);
  props_ = new props::PropsPanel(state_, palette_, std::move(commands), side);
  mount_look_tabs();
  side_row->addWidget(props_);
  row->addWidget(side);
  // While an overlay is selected its panel stands where the properties are.
  kit::TabHost host;
  host.state = &state_;
  host.apply = [this](const Effects& effects) { apply_effects(effects); };
  host.palette = &palette_;
  overlay_panel_ = overlays::make_overlay_panel(
      host, [this] { choose_overlay(true); }, side);
  overlay_panel_->setFixedWidth(props::kPanelWidth - props::kTabColumnWidth);
  overlay_panel_->setAttribute(Qt::WA_StyledBackground);
  overlay_panel_->hide();
  side_row->addWidget(overlay_panel_);
  body_ = BodyParts{.row = row,
                    .layers = layer_panel_,
                    .side = side,
                    .props = props_,
                    .overlay = overlay_panel_,
                    .layers_width = layer_panel_->minimumWidth(),
                    .overlay_width = overlay_panel_->minimumWidth()};
}

// The background presets menu under the chip; opening it drops a size being typed, unapplied.
void ShotAnnotateView::open_presets(QWidget* chip) {
  if (state_.output_size_input) {
    state_.output_size_input.reset();
    background::refresh_background_tab(props_->built_content(props::kTabBackground));
  }
  background::PresetMenuHost menu;
  menu.state = &state_;
  menu.palette = palette_;
  menu.changed = [this] {
    if (state_.preview_dirty) refresh_picture();
    background::refresh_background_tab(props_->built_content(props::kTabBackground));
    sync();
  };
  background::open_preset_menu(chip, std::move(menu));
}

void ShotAnnotateView::apply_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  props_->set_palette(palette_);
  layer_panel_->set_palette(palette_);
  status_line_->set_palette(palette_);
  theme::tint_named_window(windowTitle(), palette_[Role::WindowBackground]);
  // The same sheet again would restyle every widget of the window for nothing.
  if (const QString sheet = root_style(palette_); root_->styleSheet() != sheet)
    root_->setStyleSheet(sheet);
  top_bar_->set_palette(palette_);
  overlay_panel_->setStyleSheet(
      QString("#shot-overlay-panel { background: %1; border-left: 1px solid %2; }")
          .arg(theme::css_color(colour(palette_, Role::WindowBackground)),
               theme::css_color(colour(palette_, Role::Border))));
  canvas_->set_palette(palette_);
  sync();
}

void ShotAnnotateView::sync() {
  if (canvas_ == nullptr) return;
  // The working copy (and the picture) follow the zoom: 1600, 3200 or 4096 px wide.
  if (const uint32_t wanted = canvas::working_width_for_zoom(state_.zoom);
      wanted != state_.working_max_width) {
    state_.working_max_width = wanted;
    ++state_.working_generation;
    refresh_picture();
  }
  if (const QString title = window_title(state_, opened_); title != windowTitle())
    setWindowTitle(title);
  if (crop_->flat_changed()) refresh_picture();
  top_bar_->sync();
  layer_panel_->sync();
  // The body under the bar: side by side, or in a column in a narrow window.
  lay_out_body(body_, QSize(width(), height() - top_bar_->height()));
  const bool overlay_shown = state_.selected_overlay.has_value();
  overlay_panel_->setVisible(overlay_shown);
  props_->show_tabs_only(overlay_shown);
  if (overlay_shown)
    static_cast<kit::TabPanel*>(overlay_panel_)->sync();
  else
    props_->sync();
  crop_->sync();
  status_line_->show();
  canvas_->update();
  if (keeper_ != nullptr) keeper_->schedule();
}

void ShotAnnotateView::refresh_picture() { picture_->refresh(); }

crop::CropBar* ShotAnnotateView::crop_bar() const { return crop_->bar(); }

bool ShotAnnotateView::picture_composed() const { return picture_->composed(); }

void ShotAnnotateView::layers_changed() {
  state_.preview_dirty = false;
  picture_->layers_changed();
}

void ShotAnnotateView::copy_picture() { files_->copy_picture(); }
void ShotAnnotateView::save_package() { files_->save_package(); }
void ShotAnnotateView::save_package_to(const std::filesystem::path& path, bool replace) {
  files_->save_package_to(path, replace);
}
void ShotAnnotateView::open_file() { files_->open_file(); }
void ShotAnnotateView::pin() { files_->pin(); }
void ShotAnnotateView::open_file_menu() { files_->open_file_menu(); }
void ShotAnnotateView::share() { files_->share(); }
void ShotAnnotateView::recognize_text() { files_->recognize_text(); }
void ShotAnnotateView::open_export() { files_->open_export(); }

void ShotAnnotateView::choose_tool(Tool tool) {
  const bool editing = text_->typing();
  const vexil_app::settings::ShotAnnotateMemory* memory = nullptr;
  if (app_ && app_->settings.screenshot.remember_annotate_style)
    memory = &app_->settings.screenshot.annotate_style_memory;
  if (!tools::select_tool(state_, tool, memory)) return;
  if (editing) layers_changed();
  sync();
}

void ShotAnnotateView::mount_look_tabs() {
  props_->mount_tab(props::kTabBackground, [this](QWidget* parent) {
    background::TabHost look;
    look.state = &state_;
    look.palette = palette_;
    if (app_) look.screenshot_folder = app_->settings.screenshot.screenshot_dir();
    look.changed = [this] {
      if (state_.preview_dirty) refresh_picture();
      sync();
    };
    QWidget* tab = background::make_background_tab(std::move(look)).release();
    tab->setParent(parent);
    return tab;
  });
  kit::TabHost host;
  host.state = &state_;
  host.apply = [this](const Effects& effects) { apply_effects(effects); };
  host.remembered_watermark = [this]() -> std::optional<vexil_app::shot_watermark::ShotWatermark> {
    if (!app_) return std::nullopt;
    return app_->settings.screenshot.annotate_style_memory.watermark;
  };
  host.palette = &palette_;
  props_->mount_tab(props::kTabTransform,
                    [host](QWidget* parent) { return look::make_transform_tab(host, parent); });
  props_->mount_tab(props::kTabWatermark,
                    [host](QWidget* parent) { return look::make_watermark_tab(host, parent); });
  props_->mount_tab(props::kTab3d,
                    [host](QWidget* parent) { return look::make_shot3d_tab(host, parent); });
}

void ShotAnnotateView::apply_effects(const Effects& effects) {
  if (effects.remember_watermark && app_) {
    auto& screenshot = app_->settings.screenshot;
    if (auto keep = look::watermark_to_remember(state_, screenshot.remember_annotate_style,
                                                screenshot.annotate_style_memory.watermark)) {
      screenshot.annotate_style_memory.watermark = std::move(keep);
      app_->write_settings();
    }
  }
  if (effects.remember_look) background::remember_look(state_);
  if (effects.start_flash) flash_->start(state_.overlay_play_generation);
  if (effects.start_append) {
    text_->end();
    state_.open_menu = false;
    state_.popover.reset();
    window()->hide();
    // The road starts after the current event, as the window has gone by then.
    QPointer<ShotAnnotateView> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self.isNull()) return;
      if (self->app_ && captures::append_starter())
        return captures::append_starter()(*self->app_, self->annotate_seq());
      shell::dlog::log_line("shot annotate: add capture: no append road");
      self->window()->show();
    });
  }
  if (effects.refresh || state_.preview_dirty) refresh_picture();
  if (effects.redraw || effects.refresh) sync();
}

void ShotAnnotateView::remember_tool_style() {
  if (!app_ || !app_->settings.screenshot.remember_annotate_style) return;
  auto wanted = tools::style_to_remember(state_);
  if (!wanted) return;
  if (app_->settings.screenshot.annotate_style_memory.set(wanted->first, std::move(wanted->second)))
    app_->write_settings();
}

void ShotAnnotateView::end_edits() {
  text_->end();
  const Effects typed = output::commit_output_size(state_);
  if (!typed.redraw && !typed.refresh) return;
  apply_effects(typed);
  background::refresh_background_tab(props_->built_content(props::kTabBackground));
}

void ShotAnnotateView::run_undo(bool redo_step) {
  text_->end();
  const bool moved = redo_step ? redo(state_) : undo(state_);
  if (!moved) return;
  ++state_.working_generation;
  refresh_picture();
  sync();
}

void ShotAnnotateView::reset_zoom() {
  state_.zoom = 1;
  state_.pan = {0, 0};
  sync();
}

void ShotAnnotateView::end_open_work() {
  if (state_.closed) return;
  // A shape still being drawn (or a layer being moved) is kept where the pointer left it.
  if (canvas::finish_drag(state_)) layers_changed();
  end_edits();
  // The kept work is cut to a crop box left pending.
  crop_->apply_pending();
}

void ShotAnnotateView::keep_for_quit() {
  if (keeper_ == nullptr || state_.closed) return;
  end_open_work();
  hide();
  keeper_->keep_for_quit();
}

void ShotAnnotateView::keep_restored_from(const std::filesystem::path& file) {
  if (keeper_ != nullptr) keeper_->restored_from(file);
}

bool ShotAnnotateView::work_kept() const {
  return keeper_ != nullptr ? keeper_->kept() : state_.edits == 0;
}

}  // namespace vexil_ui::windows::screenshots::editor
