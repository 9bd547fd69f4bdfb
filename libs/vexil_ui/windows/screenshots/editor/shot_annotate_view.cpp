// The editor window's frame: its widgets built once (the top bar, the layer panel, the canvas,
// the properties and the status line), the palette, `sync` copying the record into them, and the
// window's own operations (effects, tools, undo, zoom). Its other parts are the
// shot_annotate_view_*.cpp files beside it.
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/editor/background/kit.h"
#include "vexil_ui/windows/screenshots/editor/background/preset_menu.h"
#include "vexil_ui/windows/screenshots/editor/background/tab.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout_chip.h"
#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"
#include "vexil_ui/windows/screenshots/editor/captures/append_start.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/crop/bar.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/keep.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/kit/busy_panel.h"
#include "vexil_ui/windows/screenshots/editor/layers/arrange_bar.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d_gestures.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/transform_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark_tab.h"
#include "vexil_ui/windows/screenshots/editor/output/size.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/overlays/panel.h"
#include "vexil_ui/windows/screenshots/editor/props/layer_list.h"
#include "vexil_ui/windows/screenshots/editor/props/panel.h"
#include "vexil_ui/windows/screenshots/editor/title.h"
#include "vexil_ui/windows/screenshots/editor/tools/bar.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"
#include "vexil_ui/windows/screenshots/editor/tools/variants.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

using icons::Icon;

using theme::Role;

QColor colour(const theme::ThemePalette& p, Role role) { return theme::to_qcolor(p[role]); }

QString css(const QColor& c) {
  return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QWidget* divider(const theme::ThemePalette& p, int margin, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1 + 2 * margin, 20);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QString("background: %1; border-left: %2px solid transparent;"
                              " border-right: %2px solid transparent; background-clip: padding;")
                          .arg(css(colour(p, Role::Border)))
                          .arg(margin));
  return line;
}

// A sheet set again restyles the widget and repaints it: only a changed one is set.
void restyle(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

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
      .arg(css(colour(p, Role::WindowBackground)), css(colour(p, Role::Text)),
           css(colour(p, Role::Border)), css(colour(p, Role::FillSubtle)),
           css(colour(p, Role::TextMuted)));
}

}  // namespace

namespace {

// A chip of the bar that runs `click` (the presets button, the zoom chip).
class ChipButton : public QWidget {
 public:
  ChipButton(std::function<void()> click, QWidget* parent)
      : QWidget(parent), click_(std::move(click)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
      click_();
  }

 private:
  std::function<void()> click_;
};

}  // namespace

ShotAnnotateView::ShotAnnotateView(state::AppState* app, AnnotateState state, QWidget* parent)
    : QWidget(parent), app_(app), state_(std::move(state)) {
  palette_ =
      app != nullptr ? theme::palette_for(app->settings.general.theme) : theme::light_palette();
  setAttribute(Qt::WA_DeleteOnClose);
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
  if (app != nullptr) {
    keep_ = new_keep_slot(state_.annotate_seq);
    register_quit_keeping();
    keep_timer_ = new QTimer(this);
    keep_timer_->setSingleShot(true);
    // Long enough to take a burst of changes (a typed word, a drag's release) in one copy.
    keep_timer_->setInterval(400);
    connect(keep_timer_, &QTimer::timeout, this, [this] { keep_now(); });
  }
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

  top_bar_ = new QWidget(root_);
  top_bar_->setObjectName("shot-annotate-top-bar");
  top_bar_->setFixedHeight(kTopBarHeight);
  build_top_bar(top_bar_);
  column->addWidget(top_bar_);

  auto* body = new QWidget(root_);
  body->setObjectName("shot-annotate-body");
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  build_layer_panel(body, row);

  canvas_ = new canvas::CanvasView(
      state_, palette_, [this] { sync(); }, body);
  canvas_->on_layers_changed([this] { layers_changed(); });
  new look::Shot3dGestures(
      state_, [this](const Effects& effects) { apply_effects(effects); }, canvas_);
  canvas_->on_readout_changed([this] { color_readout_->show_readout(state_); });
  crop_bar_ = new crop::CropBar(
      state_, palette_,
      [this](const Effects& effects) {
        apply_effects(effects);
        sync();
      },
      root_, canvas_);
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
  commands.edit_text = [this] {
    if (state_.selected_layer) layers::begin_text_edit(state_, *state_.selected_layer, false);
    after_text_change();
  };
  props_ = new props::PropsPanel(state_, palette_, std::move(commands), body);
  mount_look_tabs();
  row->addWidget(props_);
  {
    // While an overlay is selected its panel stands where the properties are.
    kit::TabHost host;
    host.state = &state_;
    host.apply = [this](const Effects& effects) { apply_effects(effects); };
    host.palette = &palette_;
    overlay_panel_ = overlays::make_overlay_panel(
        host, [this] { choose_overlay(true); }, body);
    overlay_panel_->setFixedWidth(props::kPanelWidth - props::kTabColumnWidth);
    overlay_panel_->setAttribute(Qt::WA_StyledBackground);
    overlay_panel_->hide();
    row->addWidget(overlay_panel_);
  }
  column->addWidget(body, 1);

  status_ = new QLabel(root_);
  status_->setObjectName("shot-annotate-status");
  QFont small = status_->font();
  small.setPixelSize(12);
  status_->setFont(small);
  status_->setAttribute(Qt::WA_TransparentForMouseEvents);
  busy_panel_ = new kit::BusyPanel(palette_, root_);
  busy_timer_ = new QTimer(this);
  busy_timer_->setInterval(60);
  connect(busy_timer_, &QTimer::timeout, this, [this] { busy_tick(); });
  apply_palette(palette_);
}

void ShotAnnotateView::build_top_bar(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  // The window manager draws the title bar; the bar starts at the window's edge.
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(4);
  pin_ = new kit::BarButton(
      "shot-annotate-pin", Icon::PushPin, "shot-pin", palette_, [this] { pin(); }, bar);
  row->addWidget(pin_);
  menu_ = new kit::BarButton(
      "shot-annotate-file-menu", Icon::List, "shot-annotate-menu", palette_,
      [this] { open_file_menu(); }, bar);
  row->addWidget(menu_);
  row->addWidget(divider(palette_, 6, bar));
  tool_bar_ = new tools::ToolBar(
      state_, palette_, [this](AnnotateTool tool) { choose_tool(tool); },
      [this](tools::VariantChoice choice) {
        if (tools::choose_variant(state_, choice)) layers_changed();
        remember_tool_style();
        sync();
      },
      root_, bar);
  row->addWidget(tool_bar_);
  arrange_bar_ = new layers::ArrangeBar(
      state_, palette_,
      [this] {
        layers_changed();
        sync();
      },
      bar);
  row->addWidget(arrange_bar_);
  row->addStretch(1);
  color_readout_ = new canvas::ColorReadoutChip(palette_, bar);
  row->addWidget(color_readout_);
  row->addWidget(divider(palette_, 0, bar));
  ocr_ = new kit::BarButton(
      "shot-annotate-ocr", Icon::Scan, "shot-menu-ocr", palette_, [this] { recognize_text(); },
      bar);
  row->addWidget(ocr_);
  add_overlay_ = new kit::BarButton(
      "shot-annotate-add-overlay", Icon::Image, "shot-overlay-add-tip", palette_,
      [this] { choose_overlay(false); }, bar);
  row->addWidget(add_overlay_);
  add_capture_ = new kit::BarButton(
      "shot-annotate-add-capture", Icon::SelectionPlus, "shot-add-capture", palette_,
      [this] { add_capture(); }, bar);
  row->addWidget(add_capture_);

  build_presets_chip(bar, row);

  undo_ = new kit::BarButton(
      "shot-undo", Icon::ArrowUUpLeft, "common-undo", palette_, [this] { run_undo(false); }, bar);
  row->addWidget(undo_);
  redo_ = new kit::BarButton(
      "shot-redo", Icon::ArrowUUpRight, "common-redo", palette_, [this] { run_undo(true); }, bar);
  row->addWidget(redo_);

  zoom_chip_ = new ChipButton([this] { reset_zoom(); }, bar);
  zoom_chip_->setObjectName("shot-zoom-chip");
  zoom_chip_->setFixedHeight(28);
  auto* chip_row = new QHBoxLayout(zoom_chip_);
  chip_row->setContentsMargins(10, 0, 10, 0);
  zoom_label_ = new QLabel(zoom_chip_);
  zoom_label_->setObjectName("shot-zoom-label");
  QFont small = zoom_label_->font();
  small.setPixelSize(11);
  zoom_label_->setFont(small);
  chip_row->addWidget(zoom_label_);
  widgets::install_chip_tip(
      zoom_chip_, [] { return i18n::manager::t("shot-annotate-zoom-reset"); }, std::nullopt,
      palette_);
  row->addWidget(zoom_chip_);
}

// The layer panel at the body's left: its header with the overlay button, and the list.
void ShotAnnotateView::build_layer_panel(QWidget* body, QHBoxLayout* row) {
  layer_panel_ = new QWidget(body);
  layer_panel_->setObjectName("shot-layer-panel");
  layer_panel_->setFixedWidth(188);
  layer_panel_->setAttribute(Qt::WA_StyledBackground);
  auto* panel = new QVBoxLayout(layer_panel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(0);
  auto* header = new QWidget(layer_panel_);
  header->setObjectName("shot-layer-header");
  header->setFixedHeight(36);
  auto* header_row = new QHBoxLayout(header);
  header_row->setContentsMargins(10, 0, 10, 0);
  header_row->setSpacing(6);
  auto* title = new QLabel(i18n::manager::t("shot-layers"), header);
  title->setObjectName("shot-layers-title");
  QFont bold = title->font();
  bold.setPixelSize(12);
  bold.setWeight(QFont::DemiBold);
  title->setFont(bold);
  header_row->addWidget(title, 1);
  overlay_add_ = new kit::BarButton(
      "shot-overlay-add", Icon::Plus, "shot-overlay-add-tip", palette_,
      [this] { choose_overlay(false); }, header, 24, 14);
  header_row->addWidget(overlay_add_);
  panel->addWidget(header);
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
  layer_list_ = new props::LayerList(state_, palette_, std::move(list_commands), layer_panel_);
  panel->addWidget(layer_list_, 1);
  row->addWidget(layer_panel_);
}

// The chip of the background presets: its name and a caret; a press opens the preset menu.
void ShotAnnotateView::build_presets_chip(QWidget* bar, QHBoxLayout* row) {
  presets_ = new ChipButton(
      [this] {
        // Opening the preset menu drops a size being typed, unapplied.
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
        background::open_preset_menu(presets_, std::move(menu));
      },
      bar);
  presets_->setObjectName("shot-bg-preset");
  presets_->setFixedSize(128, 28);
  auto* presets_row = new QHBoxLayout(presets_);
  presets_row->setContentsMargins(8, 0, 8, 0);
  presets_row->setSpacing(6);
  presets_label_ = new QLabel(presets_);
  presets_label_->setObjectName("shot-bg-preset-label");
  QFont small = presets_label_->font();
  small.setPixelSize(11);
  presets_label_->setFont(small);
  presets_label_->setMinimumWidth(0);
  presets_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  presets_row->addWidget(presets_label_, 1);
  presets_row->addWidget(
      icons::icon(Icon::CaretDown, colour(palette_, Role::TextMuted), 12, presets_));
  widgets::install_chip_tip(
      presets_, [] { return i18n::manager::t("shot-bg-preset-empty"); }, std::nullopt, palette_);
  row->addWidget(presets_);
}

void ShotAnnotateView::apply_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  if (props_ != nullptr) props_->set_palette(palette_);
  if (layer_list_ != nullptr) layer_list_->set_palette(palette_);
  if (color_readout_ != nullptr) color_readout_->set_palette(palette_);
  if (busy_panel_ != nullptr) busy_panel_->set_palette(palette_);
  theme::tint_named_window(windowTitle(), palette_[Role::WindowBackground]);
  // The same sheet again would restyle every widget of the window for nothing.
  if (const QString sheet = root_style(palette_); root_->styleSheet() != sheet)
    root_->setStyleSheet(sheet);
  top_bar_->setAttribute(Qt::WA_StyledBackground);
  for (kit::BarButton* b :
       {pin_, menu_, ocr_, undo_, redo_, overlay_add_, add_overlay_, add_capture_})
    b->set_palette(palette_);
  overlay_panel_->setStyleSheet(
      QString("#shot-overlay-panel { background: %1; border-left: 1px solid %2; }")
          .arg(css(colour(palette_, Role::WindowBackground)), css(colour(palette_, Role::Border))));
  tool_bar_->set_palette(palette_);
  arrange_bar_->set_palette(palette_);
  canvas_->set_palette(palette_);
  sync();
}

void ShotAnnotateView::sync() {
  if (canvas_ == nullptr) return;
  if (color_readout_ != nullptr) color_readout_->show_readout(state_);
  // The working copy (and the picture) follow the zoom: 1600, 3200 or 4096 px wide.
  if (const uint32_t wanted = canvas::working_width_for_zoom(state_.zoom);
      wanted != state_.working_max_width) {
    state_.working_max_width = wanted;
    ++state_.working_generation;
    refresh_picture();
  }
  if (const QString title = window_title(state_, opened_); title != windowTitle())
    setWindowTitle(title);
  if (picture::shows_flat_for_crop(state_) != composed_flat_) {
    composed_flat_ = !composed_flat_;
    refresh_picture();
  }
  tool_bar_->sync();
  arrange_bar_->sync();
  const BarButtons buttons = bar_buttons(state_);
  pin_->set_on(buttons.pin);
  ocr_->set_on(buttons.ocr);
  undo_->set_on(buttons.undo);
  redo_->set_on(buttons.redo);
  menu_->set_active(state_.popover == Popover::Menu);

  // A look opened with only its preset's id: the name is read from the preset's file, once.
  if (state_.chosen_bg_preset && state_.chosen_bg_preset_name.empty() &&
      preset_name_read_for_ != *state_.chosen_bg_preset) {
    preset_name_read_for_ = *state_.chosen_bg_preset;
    namespace store = vexil_app::shot_bg_preset;
    if (auto preset = store::load_preset_in(store::presets_dir(), preset_name_read_for_))
      state_.chosen_bg_preset_name = preset->name;
  }
  const PresetsLabel label = presets_label(state_);
  presets_label_->setText(label.is_key ? i18n::manager::t(label.text)
                                       : QString::fromStdString(label.text));
  restyle(presets_,
          QString("#shot-bg-preset { border-color: %1; }")
              .arg(css(colour(palette_, state_.open_menu ? Role::Accent : Role::Border))));

  const ZoomChip chip = zoom_chip(state_.zoom, state_.pan);
  zoom_label_->setText(chip.fit ? i18n::manager::t("shot-annotate-zoom-fit")
                                : QString::fromStdString(chip.percent));
  restyle(zoom_chip_, QString("#shot-zoom-chip { background: %1; border: 1px solid %2;"
                              " border-radius: 6px; }")
                          .arg(css(colour(palette_, Role::FillSubtle)),
                               css(colour(palette_, chip.accent ? Role::Accent : Role::Border))));

  layer_panel_->setVisible(layer_panel_shown(state_));
  if (layer_panel_->isVisible()) layer_list_->sync();
  const bool overlay_shown = state_.selected_overlay.has_value();
  overlay_panel_->setVisible(overlay_shown);
  props_->show_tabs_only(overlay_shown);
  if (overlay_shown)
    static_cast<kit::TabPanel*>(overlay_panel_)->sync();
  else
    props_->sync();
  crop_bar_->sync();
  add_overlay_->set_on(overlay_add_enabled(state_));
  add_capture_->set_on(state_.captures.size() < kMaxCaptures);
  overlay_add_->set_on(overlay_add_enabled(state_));
  overlay_add_->set_tip_key(overlay_add_enabled(state_) ? "shot-overlay-add-tip"
                                                        : "shot-overlay-limit");

  show_status();
  canvas_->update();
  schedule_keep();
}

void ShotAnnotateView::choose_tool(AnnotateTool tool) {
  const bool editing = state_.text_edit.has_value();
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
  if (effects.start_flash) schedule_flash(state_.overlay_play_generation);
  if (effects.start_append) {
    layers::commit_text(state_);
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
  layers::commit_text(state_);
  const Effects typed = output::commit_output_size(state_);
  if (!typed.redraw && !typed.refresh) return;
  apply_effects(typed);
  background::refresh_background_tab(props_->built_content(props::kTabBackground));
}

void ShotAnnotateView::run_undo(bool redo_step) {
  layers::commit_text(state_);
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

}  // namespace vexil_ui::windows::screenshots::editor
