#include "vexil_ui/windows/screenshots/editor/window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/editor/background/kit.h"
#include "vexil_ui/windows/screenshots/editor/background/preset_menu.h"
#include "vexil_ui/windows/screenshots/editor/background/tab.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout_chip.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/canvas/view.h"
#include "vexil_ui/windows/screenshots/editor/captures/append_start.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/crop/bar.h"
#include "vexil_ui/windows/screenshots/editor/crop/crop.h"
#include "vexil_ui/windows/screenshots/editor/crop/drag.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/keys.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/layers/selection.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/transform_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark_tab.h"
#include "vexil_ui/windows/screenshots/editor/output/export_choices.h"
#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"
#include "vexil_ui/windows/screenshots/editor/output/file_menu.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"
#include "vexil_ui/windows/screenshots/editor/output/share_file.h"
#include "vexil_ui/windows/screenshots/editor/output/size.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/overlays/panel.h"
#include "vexil_ui/windows/screenshots/editor/picture/picture.h"
#include "vexil_ui/windows/screenshots/editor/picture/stage.h"
#include "vexil_ui/windows/screenshots/editor/props/layer_list.h"
#include "vexil_ui/windows/screenshots/editor/props/panel.h"
#include "vexil_ui/windows/screenshots/editor/tools/bar.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"
#include "vexil_ui/windows/screenshots/ocr/opener.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/toast/toast.h"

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
                          .arg(css(colour(p, Role::Divider)))
                          .arg(margin));
  return line;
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
  setWindowTitle(i18n::manager::t("shot-annotate-title"));
  setMinimumSize(720, 480);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  build();
  canvas_->set_picture(state_.image.pixels, {state_.image.width, state_.image.height});
  sync();
}

ShotAnnotateView::~ShotAnnotateView() = default;

void ShotAnnotateView::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  root_ = theme::window_root(windowTitle(), palette_, this);
  outer->addWidget(root_);
  auto* column = new QVBoxLayout(root_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  top_bar_ = new QWidget(root_);
  top_bar_->setObjectName("shot-annotate-top-bar");
  top_bar_->setFixedHeight(52);
  build_top_bar(top_bar_);
  column->addWidget(top_bar_);

  auto* body = new QWidget(root_);
  body->setObjectName("shot-annotate-body");
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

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

  canvas_ = new canvas::CanvasView(
      state_, palette_, [this] { sync(); }, body);
  canvas_->on_layers_changed([this] { layers_changed(); });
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
    overlay_panel_->setFixedWidth(props_->width());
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

  presets_ = new ChipButton(
      [this] {
        // Opening the preset menu drops a size being typed, unapplied.
        if (state_.output_size_input) {
          state_.output_size_input.reset();
          background::refresh_background_tab(props_->tab_content(props::kTabBackground));
        }
        background::PresetMenuHost menu;
        menu.state = &state_;
        menu.palette = palette_;
        menu.changed = [this] {
          if (state_.preview_dirty) refresh_picture();
          background::refresh_background_tab(props_->tab_content(props::kTabBackground));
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
  row->addWidget(presets_);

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
  zoom_label_->setFont(small);
  chip_row->addWidget(zoom_label_);
  widgets::install_chip_tip(
      zoom_chip_, [] { return i18n::manager::t("shot-annotate-zoom-reset"); }, std::nullopt,
      palette_);
  row->addWidget(zoom_chip_);
}

void ShotAnnotateView::apply_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  if (props_ != nullptr) props_->set_palette(palette_);
  if (layer_list_ != nullptr) layer_list_->set_palette(palette_);
  if (color_readout_ != nullptr) color_readout_->set_palette(palette_);
  theme::tint_named_window(windowTitle(), palette_[Role::WindowBackground]);
  root_->setStyleSheet(
      QString("#window-root { background: %1; color: %2; }"
              "#shot-annotate-top-bar { border-bottom: 1px solid %3; }"
              "#shot-layer-panel { background: %1; border-right: 1px solid %3; }"
              "#shot-layer-header { border-bottom: 1px solid %3; }"
              "#shot-bg-preset { background: %4; border: 1px solid %3;"
              " border-radius: 6px; }"
              "QLabel { color: %2; }"
              "#shot-annotate-status { color: %5; }")
          .arg(css(colour(palette_, Role::WindowBackground)), css(colour(palette_, Role::Text)),
               css(colour(palette_, Role::Divider)), css(colour(palette_, Role::FillSubtle)),
               css(colour(palette_, Role::TextMuted))));
  top_bar_->setAttribute(Qt::WA_StyledBackground);
  for (kit::BarButton* b :
       {pin_, menu_, ocr_, undo_, redo_, overlay_add_, add_overlay_, add_capture_})
    b->set_palette(palette_);
  overlay_panel_->setStyleSheet(
      QString("#shot-overlay-panel { background: %1; border-left: 1px solid %2; }")
          .arg(css(colour(palette_, Role::WindowBackground)),
               css(colour(palette_, Role::Divider))));
  tool_bar_->set_palette(palette_);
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
  tool_bar_->sync();
  const BarButtons buttons = bar_buttons(state_);
  pin_->set_on(buttons.pin);
  ocr_->set_on(buttons.ocr);
  undo_->set_on(buttons.undo);
  redo_->set_on(buttons.redo);
  menu_->set_active(state_.popover == 8);

  const PresetsLabel label = presets_label(state_);
  presets_label_->setText(label.is_key ? i18n::manager::t(label.text)
                                       : QString::fromStdString(label.text));
  presets_->setStyleSheet(
      QString("#shot-bg-preset { border-color: %1; }")
          .arg(css(colour(palette_, state_.open_menu ? Role::Accent : Role::Divider))));

  const ZoomChip chip = zoom_chip(state_.zoom, state_.pan);
  zoom_label_->setText(chip.fit ? i18n::manager::t("shot-annotate-zoom-fit")
                                : QString::fromStdString(chip.percent));
  zoom_chip_->setStyleSheet(
      QString("#shot-zoom-chip { background: %1; border: 1px solid %2;"
              " border-radius: 6px; }")
          .arg(css(colour(palette_, Role::FillSubtle)),
               css(colour(palette_, chip.accent ? Role::Accent : Role::Divider))));

  layer_panel_->setVisible(layer_panel_shown(state_));
  if (layer_panel_->isVisible()) layer_list_->sync();
  const bool overlay_shown = state_.selected_overlay.has_value();
  overlay_panel_->setVisible(overlay_shown);
  props_->setVisible(!overlay_shown);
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

  const auto status = status_key(state_);
  status_->setVisible(status.has_value());
  if (status) {
    status_->setText(state_.notice_n && status == state_.notice
                         ? i18n::manager::t_arg(*status, "n", *state_.notice_n)
                         : i18n::manager::t(*status));
    status_->adjustSize();
    status_->move(16, root_->height() - 14 - status_->height());
    status_->raise();
  }
  canvas_->update();
}

void ShotAnnotateView::refresh_picture() {
  if (composing_) {
    compose_again_ = true;
    return;
  }
  composing_ = true;
  picture::StageJob job = picture::stage_job(state_);
  job.picture.layers = canvas::live_layers(state_);
  QPointer<ShotAnnotateView> self(this);
  shell::in_background(
      [job = std::move(job), self, cache = stage_cache_]() -> std::function<void()> {
        picture::StageResult staged = picture::compose_stage(job, *cache);
        auto result = std::make_shared<picture::PictureResult>(std::move(staged.picture));
        return [result, self, layers = job.picture.layers, card = staged.card, quad = staged.quad] {
          if (self.isNull()) return;
          self->composing_ = false;
          if (self->compose_again_) {
            self->compose_again_ = false;
            self->refresh_picture();
          }
          AnnotateState& s = self->state_;
          if (result->failed && result->generation == s.working_generation) {
            shell::dlog::log_line("shot annotate: picture: err=allocation failed");
            open_shot_toast(i18n::manager::t("shot-failed"));
            return;
          }
          const Pixels picture = result->picture;
          const Size size = result->picture_size;
          if (!picture::install_picture(s, std::move(*result))) return;
          if (picture) {
            s.preview_card =
                card ? std::optional<Rect>(picture::card_fractions(*card, size)) : std::nullopt;
            s.preview_quad = quad;
            self->canvas_->set_picture(picture, size);
            self->shown_layers_ = layers;
            self->shown_picture_ = picture;
            self->shown_size_ = size;
            self->shown_card_ = card;
            // A drag drawn live meanwhile paints the whole canvas next, not only where its layers
            // were: this picture may show them elsewhere.
            self->live_dirty_ = QRect();
          }
          self->composed_ = true;
          self->sync();
        };
      });
}

void ShotAnnotateView::layers_changed() {
  state_.preview_dirty = false;
  if (draw_live()) return;
  refresh_picture();
}

QRect ShotAnnotateView::live_bounds(
    std::span<const vexil_app::shot_annotate::ShotLayer> layers) const {
  QRect out;
  for (const auto& entry : layers) {
    const Rect box = canvas::layer_view_bounds(state_, entry);
    out = out.united(QRectF(box.x, box.y, box.width, box.height).toAlignedRect());
  }
  return out.adjusted(-12, -12, 12, 12);
}

bool ShotAnnotateView::draw_live() {
  if (!state_.drag) {
    base_layers_.reset();
    base_pixels_.reset();
    live_dirty_ = QRect();
    return false;
  }
  // A tilted card is composed anew for every change: nothing can be drawn over it in place.
  if (!composed_ || state_.shot3d || !canvas::can_drag_live(state_)) return false;
  auto split = canvas::live_split(state_);
  if (!split) return false;
  if (!base_layers_ || base_layers_.get() != split->key) {
    live_dirty_ = QRect();
    base_layers_ = state_.drag->layers_at_press;
    base_pixels_.reset();
    const bool shown =
        shown_layers_ && shown_picture_ &&
        (shown_layers_ == split->static_layers || *shown_layers_ == *split->static_layers);
    if (shown) {
      base_pixels_ = shown_picture_;
      base_size_ = shown_size_;
      base_card_ = shown_card_;
    } else {
      start_base(split->static_layers);
    }
  }
  if (!base_pixels_) return false;
  Pixels pixels = base_card_ ? picture::layers_on_card(base_pixels_, base_size_, *base_card_,
                                                       split->moving, state_.transform,
                                                       state_.image.width, state_.image.height)
                             : picture::compose_over(base_pixels_, base_size_, split->moving,
                                                     state_.image.width, state_.image.height);
  if (!pixels) return false;
  // Only where the dragged layers were and are now is painted again (a spotlight dims everything).
  const bool dims = std::any_of(split->moving.begin(), split->moving.end(), [](const auto& l) {
    return l.mode == vexil_app::overlay::OverlayMode::highlight;
  });
  const QRect now = dims ? canvas_->rect() : live_bounds(split->moving);
  const QRect dirty = live_dirty_.isNull() ? canvas_->rect() : now.united(live_dirty_);
  live_dirty_ = now;
  canvas_->set_live_picture(std::move(pixels), base_size_, dirty);
  return true;
}

void ShotAnnotateView::start_base(vexil_app::shot_annotate::LayerSnapshot layers) {
  picture::StageJob job = picture::stage_job(state_);
  job.picture.layers = std::move(layers);
  QPointer<ShotAnnotateView> self(this);
  const void* key = base_layers_.get();
  shell::in_background(
      [job = std::move(job), self, key, cache = stage_cache_]() -> std::function<void()> {
        auto result = std::make_shared<picture::StageResult>(picture::compose_stage(job, *cache));
        return [result, self, key] {
          if (self.isNull() || self->base_layers_.get() != key || !result->picture.picture) return;
          // The card must be where the shown picture has it, or the drag would draw elsewhere.
          if (result->card != self->shown_card_ ||
              (result->card && result->picture.picture_size != self->shown_size_))
            return;
          self->base_pixels_ = result->picture.picture;
          self->base_size_ = result->picture.picture_size;
          self->base_card_ = result->card;
          self->draw_live();
        };
      });
}

void ShotAnnotateView::after_text_change() {
  layers_changed();
  if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImQueryAll);
  sync();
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
  if (effects.remember_watermark && app_ && app_->settings.screenshot.remember_annotate_style &&
      app_->settings.screenshot.annotate_style_memory.watermark != state_.watermark) {
    app_->settings.screenshot.annotate_style_memory.watermark = state_.watermark;
    app_->write_settings();
  }
  if (effects.remember_look) background::remember_look(state_);
  if (effects.start_flash) schedule_flash(state_.overlay_play_generation);
  if (effects.start_append) {
    layers::commit_text(state_);
    state_.open_menu = false;
    state_.popover = 9;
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
  background::refresh_background_tab(props_->tab_content(props::kTabBackground));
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

namespace {

// One clipboard entry, the PNG, and the toast saying so.
void put_png_on_clipboard(const std::vector<uint8_t>& png) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/png"),
                QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
  QGuiApplication::clipboard()->setMimeData(data);
  open_shot_toast(i18n::manager::t("shot-copied"));
}

}  // namespace

void ShotAnnotateView::copy_picture() {
  if (state_.saving) return;
  end_edits();
  state_.open_menu = false;
  state_.saving = true;
  if (app_ && app_->settings.screenshot.annotate_done_action !=
                  vexil_app::settings::AnnotateDoneAction::Copy) {
    app_->settings.screenshot.annotate_done_action = vexil_app::settings::AnnotateDoneAction::Copy;
    app_->write_settings();
  }
  QPointer<ShotAnnotateView> self(this);
  auto failed = [self](const std::string&) {
    if (self.isNull()) return;
    self->state_.saving = false;
    open_shot_toast(i18n::manager::t("shot-failed"));
  };
  shell::in_background(
      [job = output::output_job(state_), self]() -> std::function<void()> {
        auto png = output::render_output_png(job);
        return [self, png = std::move(png)] {
          if (self.isNull()) return;
          self->state_.saving = false;
          if (!png) {
            shell::dlog::log_line("shot annotate: copy: err=composition failed");
            open_shot_toast(i18n::manager::t("shot-failed"));
            return;
          }
          put_png_on_clipboard(*png);
        };
      },
      failed);
  sync();
}

void ShotAnnotateView::save_package() {
  if (state_.saving) return;
  end_edits();
  state_.open_menu = false;
  if (state_.package_path) return save_package_to(*state_.package_path, true);
  const std::filesystem::path shots =
      app_ ? app_->settings.screenshot.screenshot_dir() : std::filesystem::path();
  const std::filesystem::path folder = output::default_save_dir(state_, shots);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  state_.saving = true;
  choosers::Request request;
  request.kind = choosers::Kind::SavePackage;
  request.title = i18n::manager::t("shot-save");
  request.file_name = QString::fromStdString(output::suggested_package_name(state_, folder));
  QPointer<ShotAnnotateView> self(this);
  choosers::choose(request, folder, [self](std::optional<std::filesystem::path> chosen) {
    if (self.isNull()) return;
    self->state_.saving = false;
    if (!chosen || chosen->empty()) return self->sync();
    // A name the user chose replaces its file; an extension the save changes never does.
    const bool replace = vexil_app::shot_package::is_shot_package_path(*chosen);
    self->save_package_to(*chosen, replace);
  });
}

void ShotAnnotateView::save_package_to(const std::filesystem::path& path, bool replace) {
  if (state_.saving) return;
  state_.saving = true;
  const uint64_t now = output::package_clock()();
  vexil_app::settings::Settings settings = app_ ? app_->settings : vexil_app::settings::Settings{};
  QPointer<ShotAnnotateView> self(this);
  auto failed = [self](const std::string&) {
    if (self.isNull()) return;
    self->state_.saving = false;
    open_shot_toast(i18n::manager::t("shot-failed"));
  };
  shell::in_background(
      [input = output::package_input(state_), path, replace, now, settings = std::move(settings),
       self]() -> std::function<void()> {
        auto saved = vexil_app::shot_package::save_shot_package_at(path, input, replace, now);
        std::string error;
        std::optional<std::filesystem::path> written;
        if (saved) {
          written = saved.value();
          // The history entry is a convenience: the package on disk is what counts.
          auto recorded = vexil_app::screenshot::ScreenshotPipeline::record_saved(
              *written, input.width, input.height, input.mode, input.capture_rect, settings);
          if (!recorded)
            shell::dlog::log_line("shot annotate: history of " + written->string() + " failed");
        } else {
          error = saved.error();
        }
        return [self, written, error, now] {
          if (self.isNull()) return;
          auto& st = self->state_;
          st.saving = false;
          if (!written) {
            shell::dlog::log_line("shot annotate: save package: err=" + error);
            open_shot_toast(i18n::manager::t("shot-failed"));
            return self->sync();
          }
          if (st.created_at == 0) st.created_at = now;
          st.package_path = *written;
          open_shot_toast(i18n::manager::t("shot-package-saved"));
          self->sync();
        };
      },
      failed);
}

void ShotAnnotateView::open_file() {
  end_edits();
  state_.open_menu = false;
  if (app_.isNull()) return;
  choosers::Request request;
  request.kind = choosers::Kind::OpenImage;
  request.title = i18n::manager::t("shot-open");
  QPointer<ShotAnnotateView> self(this);
  choosers::choose(request, app_->settings.screenshot.screenshot_dir(),
                   [self](std::optional<std::filesystem::path> chosen) {
                     if (self.isNull() || !chosen || chosen->empty() || !self->on_open_file_)
                       return;
                     self->on_open_file_(*chosen);
                   });
}

void ShotAnnotateView::open_file_menu() {
  if (state_.popover == 8) return;
  state_.popover = 8;
  // Every command runs after the menu closed.
  QPointer<ShotAnnotateView> self(this);
  auto later = [self](void (ShotAnnotateView::*command)()) {
    return [self, command] {
      QTimer::singleShot(0, self, [self, command] {
        if (!self.isNull()) (self.data()->*command)();
      });
    };
  };
  QMenu* menu = output::make_file_menu(
      palette_,
      {later(&ShotAnnotateView::open_file), later(&ShotAnnotateView::open_export),
       later(&ShotAnnotateView::save_package), later(&ShotAnnotateView::copy_picture),
       later(&ShotAnnotateView::share),
       [self] {
         QTimer::singleShot(0, self, [self] {
           if (!self.isNull()) self->close();
         });
       }},
      this);
  connect(menu, &QMenu::aboutToHide, this, [this] {
    if (state_.popover == 8) state_.popover = 9;
    sync();
  });
  menu->popup(menu_->mapToGlobal(QPoint(0, 36)));
  sync();
}

void ShotAnnotateView::share() {
  if (state_.saving || app_.isNull()) return;
  end_edits();
  state_.open_menu = false;
  state_.saving = true;
  const std::string stem = state_.image.path
                               ? state_.image.path->stem().string()
                               : vexil_app::screenshot::next_shot_path({}).stem().string();
  QPointer<ShotAnnotateView> self(this);
  auto done = [self](std::optional<std::filesystem::path> path) {
    if (self.isNull()) return;
    self->state_.saving = false;
    self->sync();
    if (!path) {
      open_shot_toast(i18n::manager::t("shot-share-failed"));
      return;
    }
    QMenu* menu = output::make_share_menu(self->palette_, *path, self);
    menu->popup(self->menu_->mapToGlobal(QPoint(0, 36)));
  };
  shell::in_background(
      [job = output::output_job(state_), name = output::share_file_name(stem),
       done]() -> std::function<void()> {
        std::optional<std::filesystem::path> path;
        const std::filesystem::path root = output::share_root();
        output::remove_old_shares(root, std::filesystem::file_time_type::clock::now());
        if (auto png = output::render_output_png(job)) {
          auto written = output::write_share_file(root, name, *png);
          if (written)
            path = std::move(*written);
          else
            shell::dlog::log_line("shot annotate: share: err=" + written.error());
        } else {
          shell::dlog::log_line("shot annotate: share: err=composition failed");
        }
        return [done, path = std::move(path)] { done(path); };
      },
      [done](const std::string& why) {
        shell::dlog::log_line("shot annotate: share: err=" + why);
        done(std::nullopt);
      });
  sync();
}

ShotAnnotateView::Recognizer& ShotAnnotateView::recognizer() {
  static Recognizer engine = [](std::span<const uint8_t> bgra, uint32_t width, uint32_t height) {
    return vexil_capture::recognize_layout(bgra, width, height);
  };
  return engine;
}

void ShotAnnotateView::recognize_text() {
  if (state_.saving || app_.isNull()) return;
  // Text being typed stays out: the bare shot is what is read.
  state_.saving = true;
  state_.notice = "shot-annotate-working";
  QPointer<ShotAnnotateView> self(this);
  QPointer<state::AppState> app(app_.data());
  auto finish = [self] {
    if (self.isNull()) return;
    self->state_.saving = false;
    self->state_.notice.reset();
    self->sync();
  };
  Shot source = state_.image;
  if (source.rect.width < 1 || source.rect.height < 1) {
    // A shot opened from a file has no place on the screen: the text window lies over the
    // picture where the editor shows it.
    if (const auto shown = canvas::image_rect(state_)) {
      const QPoint at = mapToGlobal(QPoint(int(std::lround(shown->x)), int(std::lround(shown->y))));
      source.rect.x = at.x();
      source.rect.y = at.y();
      source.rect.width = shown->width;
      source.rect.height = shown->height;
    }
  }
  shell::in_background(
      [source = std::move(source), engine = recognizer(), app, finish]() -> std::function<void()> {
        const std::span<const uint8_t> bgra =
            source.pixels ? std::span<const uint8_t>(*source.pixels) : std::span<const uint8_t>();
        auto result = engine(bgra, source.width, source.height);
        return [app, finish, source, result = std::move(result)]() mutable {
          finish();
          if (!result) {
            shell::dlog::log_line("annotate ocr: capture failed: " + result.error().message());
            open_shot_toast(i18n::manager::t("shot-failed"));
            return;
          }
          if (result->is_blank()) {
            open_shot_toast(i18n::manager::t("shot-ocr-empty"));
            return;
          }
          // The window opens even when the editor was closed meanwhile.
          if (!app.isNull()) screenshots::ocr::open_shot_ocr(*app, source, std::move(*result));
        };
      },
      [finish](const std::string& why) {
        finish();
        shell::dlog::log_line("annotate ocr: " + why);
        open_shot_toast(i18n::manager::t("shot-failed"));
      });
  sync();
}

void ShotAnnotateView::pin() {
  if (state_.saving || app_.isNull()) return;
  end_edits();
  state_.open_menu = false;
  state_.saving = true;
  QPointer<ShotAnnotateView> self(this);
  QPointer<state::AppState> app(app_.data());
  auto failed = [self](const std::string&) {
    if (!self.isNull()) self->state_.saving = false;
    open_shot_toast(i18n::manager::t("shot-failed"));
  };
  shell::in_background(
      [job = output::output_job(state_), source = state_.image, self,
       app]() -> std::function<void()> {
        auto picture = output::compose_output(job);
        std::optional<Shot> shot;
        if (picture) shot = output::pin_shot(source, std::move(*picture));
        return [self, app, shot = std::move(shot)]() mutable {
          if (!self.isNull()) self->state_.saving = false;
          if (!shot) {
            shell::dlog::log_line("shot annotate: pin: err=composition failed");
            open_shot_toast(i18n::manager::t("shot-failed"));
            return;
          }
          if (app.isNull()) return;
          flow::ShotImage image;
          image.bgra = *shot->pixels;
          image.width = shot->width;
          image.height = shot->height;
          image.rect = vexil_capture::CaptureTarget::Area{
              int32_t(std::lround(shot->rect.x)), int32_t(std::lround(shot->rect.y)),
              uint32_t(std::lround(shot->rect.width)), uint32_t(std::lround(shot->rect.height))};
          image.mode = shot->mode;
          image.baked = true;
          flow::open_shot_pin_with(*app, std::move(image));
          if (self.isNull()) return;
          self->state_.close_copy_done = true;
          self->close();
        };
      },
      failed);
  sync();
}

void ShotAnnotateView::open_export() {
  if (state_.saving || !export_sheet_.isNull()) return;
  end_edits();
  state_.open_menu = false;
  const vexil_app::settings::ScreenshotSettings remembered =
      app_ ? app_->settings.screenshot : vexil_app::settings::ScreenshotSettings{};
  auto* sheet = new output::ExportSheet(output::prime_export(remembered, !state_.overlays.empty()),
                                        output::output_size_of(state_), palette_, this);
  if (!state_.overlays.empty()) sheet->offer_gif(overlays::flash_interval(state_));
  export_sheet_ = sheet;
  sheet->setGeometry(rect());
  sheet->on_cancel([this] { close_export(); });
  sheet->on_export([this](output::ExportChoices choices) {
    close_export();
    start_export(choices);
  });
  sheet->show();
  sheet->raise();
  sheet->setFocus();
  sync();
}

output::ExportSheet* ShotAnnotateView::export_sheet() const { return export_sheet_.data(); }

void ShotAnnotateView::close_export() {
  if (export_sheet_.isNull()) return;
  export_sheet_->hide();
  export_sheet_->deleteLater();
  export_sheet_ = nullptr;
  setFocus();
}

void ShotAnnotateView::start_export(const output::ExportChoices& choices) {
  if (state_.saving) return;
  const std::filesystem::path shots =
      app_ ? app_->settings.screenshot.screenshot_dir() : std::filesystem::path();
  if (app_) {
    output::store_export(app_->settings.screenshot, choices);
    app_->write_settings();
  }
  const std::filesystem::path folder = output::default_save_dir(state_, shots);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path name = state_.image.path && !state_.image.path->stem().empty()
                                   ? state_.image.path->filename()
                                   : vexil_app::screenshot::next_shot_path(folder).filename();
  if (name.empty()) name = "screenshot";
  name.replace_extension(output::export_extension(choices.format));
  state_.saving = true;
  choosers::Request request;
  request.kind = choosers::Kind::ExportShot;
  request.title = i18n::manager::t("shot-export");
  request.file_name = QString::fromStdString(name.string());
  QPointer<ShotAnnotateView> self(this);
  choosers::choose(request, folder, [self, choices](std::optional<std::filesystem::path> chosen) {
    if (self.isNull()) return;
    auto& st = self->state_;
    if (!chosen || chosen->empty()) {
      st.saving = false;
      return self->sync();
    }
    vexil_app::settings::Settings settings =
        self->app_ ? self->app_->settings : vexil_app::settings::Settings{};
    std::optional<vexil_app::screenshot::CaptureRect> rect;
    if (st.image.rect.width > 0 && st.image.rect.height > 0) rect = st.image.rect;
    auto failed = [self](const std::string&) {
      if (self.isNull()) return;
      self->state_.saving = false;
      open_shot_toast(i18n::manager::t("shot-failed"));
    };
    shell::in_background(
        [job = output::output_job(st), choices, path = *chosen, settings = std::move(settings),
         mode = st.image.mode, rect, self]() -> std::function<void()> {
          auto written = output::run_export(job, choices, path, settings, mode, rect);
          return [self, ok = written.ok(), error = written.ok() ? std::string() : written.error()] {
            if (self.isNull()) return;
            self->state_.saving = false;
            if (!ok) shell::dlog::log_line("shot annotate: export: err=" + error);
            open_shot_toast(i18n::manager::t(ok ? "shot-exported" : "shot-failed"));
            self->sync();
          };
        },
        failed);
  });
}

void ShotAnnotateView::add_capture() {
  if (export_sheet_) return;
  apply_effects(captures::add_capture(state_));
}

QWidget* ShotAnnotateView::overlay_panel() const { return overlay_panel_; }

void ShotAnnotateView::remove_selected_picture() {
  Effects effects;
  if (state_.selected_overlay) {
    effects = overlays::remove_overlay(state_, *state_.selected_overlay);
  } else if (state_.selected_capture) {
    if (!captures::remove_capture(state_, *state_.selected_capture)) return sync();
    layers_changed();
    effects.refresh = true;
  }
  apply_effects(effects);
  sync();
}

void ShotAnnotateView::schedule_flash(uint64_t generation) {
  QPointer<ShotAnnotateView> self(this);
  QTimer::singleShot(int(overlays::flash_interval(state_)), this, [self, generation] {
    if (self.isNull() || !overlays::flash_tick(self->state_, generation)) return;
    self->refresh_picture();
    self->sync();
    self->schedule_flash(generation);
  });
}

void ShotAnnotateView::take_picture(Pixels pixels, uint32_t width, uint32_t height,
                                    std::string name, bool replace) {
  apply_effects(
      replace ? overlays::replace_overlay(state_, std::move(pixels), width, height)
              : overlays::add_overlay(state_, std::move(pixels), width, height, std::move(name)));
  sync();
}

void ShotAnnotateView::choose_overlay(bool replace) {
  if (state_.saving) return;
  if (replace ? !state_.selected_overlay : !overlays::may_add_overlay(state_)) return sync();
  choosers::Request request;
  request.kind = choosers::Kind::OpenImage;
  request.title = i18n::manager::t("shot-pick-image");
  const std::filesystem::path folder =
      app_ ? app_->settings.screenshot.screenshot_dir() : std::filesystem::path();
  QPointer<ShotAnnotateView> self(this);
  choosers::choose(request, folder, [self, replace](std::optional<std::filesystem::path> chosen) {
    if (self.isNull() || !chosen || chosen->empty()) return;
    const std::string path = chosen->string();
    shell::in_lane(
        shell::Lane::Decode,
        [self, path, replace]() -> std::function<void()> {
          auto picture =
              std::make_shared<overlays::DecodedPicture>(overlays::decode_overlay_file(path));
          return [self, picture, name = overlays::overlay_name_for_path(path), replace] {
            if (!self.isNull())
              self->take_decoded(std::move(picture->image), picture->refusal, name, replace);
          };
        },
        [self](const std::string&) {
          if (self.isNull()) return;
          self->take_decoded({}, "shot-overlay-bad-image", {}, false);
        });
  });
}

bool ShotAnnotateView::paste_overlay() {
  const QClipboard* clip = QGuiApplication::clipboard();
  const QMimeData* data = clip != nullptr ? clip->mimeData() : nullptr;
  if (data == nullptr) return false;
  std::vector<std::vector<uint8_t>> entries;
  for (const QString& format : data->formats()) {
    if (!format.startsWith(QStringLiteral("image/"))) continue;
    const QByteArray bytes = data->data(format);
    if (!bytes.isEmpty()) entries.emplace_back(bytes.begin(), bytes.end());
  }
  if (entries.empty()) return false;
  // The paste is the overlay's even when it is refused: the limit says so.
  if (state_.saving || !overlays::may_add_overlay(state_)) {
    sync();
    return true;
  }
  QPointer<ShotAnnotateView> self(this);
  shell::in_lane(
      shell::Lane::Decode,
      [self, entries = std::move(entries)]() -> std::function<void()> {
        auto decoded = overlays::decode_first_picture(entries);
        auto picture = std::make_shared<overlays::DecodedPicture>(
            decoded ? std::move(*decoded) : overlays::DecodedPicture{{}, "shot-overlay-bad-image"});
        return [self, picture] {
          if (!self.isNull())
            self->take_decoded(std::move(picture->image), picture->refusal, "overlay", false);
        };
      },
      [self](const std::string&) {
        if (!self.isNull()) self->take_decoded({}, "shot-overlay-bad-image", {}, false);
      });
  return true;
}

void ShotAnnotateView::take_decoded(vexil_app::bgra::Image image, const std::string& refusal,
                                    std::string name, bool replace) {
  if (!refusal.empty()) {
    state_.notice = refusal;
    state_.notice_n.reset();
    return sync();
  }
  const uint32_t w = image.width, h = image.height;
  take_picture(std::make_shared<const std::vector<uint8_t>>(std::move(image.pixels)), w, h,
               std::move(name), replace);
}

bool ShotAnnotateView::copy_picked_color() {
  if (!canvas::copy_picked_color(state_, canvas::ReadoutClock::now())) return false;
  QGuiApplication::clipboard()->setText(QString::fromStdString(*state_.picked_color));
  color_readout_->show_readout(state_);
  // The note goes once it has shown long enough; a newer copy keeps its own.
  QPointer<ShotAnnotateView> self(this);
  QTimer::singleShot(canvas::kCopiedFeedback + std::chrono::milliseconds(20), this, [self] {
    if (self && canvas::expire_copied_feedback(self->state_, canvas::ReadoutClock::now()))
      self->color_readout_->show_readout(self->state_);
  });
  return true;
}

bool ShotAnnotateView::focusNextPrevChild(bool next) {
  // Tab over the canvas copies the colour under the pointer; in a text box it moves on.
  if (next && !state_.text_edit && !qobject_cast<QLineEdit*>(QApplication::focusWidget()) &&
      copy_picked_color())
    return true;
  return QWidget::focusNextPrevChild(next);
}

bool ShotAnnotateView::event(QEvent* event) {
  // While a text layer is typed its keys are the edit's, not the application's shortcuts.
  if (event->type() == QEvent::ShortcutOverride && state_.text_edit) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void ShotAnnotateView::keyPressEvent(QKeyEvent* event) {
  const auto mods = event->modifiers();
  state_.alt_held = mods.testAnyFlags(Qt::ShiftModifier | Qt::AltModifier);
  state_.control_held = mods.testAnyFlags(Qt::ControlModifier | Qt::MetaModifier);
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && !state_.text_edit) {
    state_.space_held = true;
    return;
  }
  KeyInput key;
  key.name = text::key_name(*event);
  key.text = event->text().toStdString();
  key.ctrl = mods.testFlag(Qt::ControlModifier);
  key.alt = mods.testFlag(Qt::AltModifier);
  key.shift = mods.testFlag(Qt::ShiftModifier);
  key.meta = mods.testFlag(Qt::MetaModifier);
  const KeyOutcome out = key_action(state_, key);
  switch (out.action) {
    case KeyAction::None:
      return QWidget::keyPressEvent(event);
    case KeyAction::TextCommit:
      layers::commit_text(state_);
      return after_text_change();
    case KeyAction::TextCancel:
      layers::cancel_text(state_);
      return after_text_change();
    case KeyAction::TextBackspace:
      layers::text_backspace(state_);
      return after_text_change();
    case KeyAction::TextDelete:
      if (state_.text_edit) {
        text::textinput::delete_forward(state_.text_edit->buffer, state_.text_edit->sel);
        state_.text_edit->marked.reset();
      }
      return after_text_change();
    case KeyAction::TextNewline:
      layers::ime_replace(state_, std::nullopt, "\n", false);
      return after_text_change();
    case KeyAction::TextInsert:
      layers::ime_replace(state_, std::nullopt, key.text, false);
      return after_text_change();
    case KeyAction::TextPaste: {
      const QClipboard* clip = QGuiApplication::clipboard();
      const std::string text = clip != nullptr ? clip->text().toStdString() : std::string();
      if (!text.empty()) layers::ime_replace(state_, std::nullopt, text, false);
      return after_text_change();
    }
    case KeyAction::TextLeft:
    case KeyAction::TextRight:
      if (state_.text_edit)
        text::input_move_caret(state_.text_edit->buffer, state_.text_edit->sel,
                               out.action == KeyAction::TextLeft, key.shift);
      return after_text_change();
    case KeyAction::TextSwallow:
      return;
    case KeyAction::Undo:
      return run_undo(false);
    case KeyAction::Redo:
      return run_undo(true);
    case KeyAction::CopyLayers:
      layers::copy_layers(state_);
      return;
    case KeyAction::PasteLayers:
      if (paste_overlay()) return;
      if (layers::paste_layers(state_)) layers_changed();
      sync();
      return;
    case KeyAction::CloseVariantRow:
      state_.variant_row = uint8_t(AnnotateTool::none);
      sync();
      return;
    case KeyAction::ClosePopup:
      state_.open_menu = false;
      state_.popover = 9;
      state_.preset_name_open = false;
      state_.default_chooser_open = false;
      sync();
      return;
    case KeyAction::ClearSelection:
      cancel_interaction(state_);
      sync();
      return;
    case KeyAction::EditText:
      if (state_.selected_layer) layers::begin_text_edit(state_, *state_.selected_layer, false);
      return after_text_change();
    case KeyAction::Delete:
      switch (delete_selection(state_)) {
        case Deleted::Overlay:
        case Deleted::Capture:
          remove_selected_picture();
          break;
        case Deleted::Layers:
          layers_changed();
          break;
        case Deleted::Nothing:
          break;
      }
      sync();
      return;
    case KeyAction::SelectTool:
      return choose_tool(out.tool);
    case KeyAction::Close:
      close();
      return;
    case KeyAction::CopyPicture:
      return copy_picture();
    case KeyAction::SavePackage:
      return save_package();
    case KeyAction::OpenFile:
      return open_file();
    case KeyAction::Export:
      return open_export();
    case KeyAction::AddCapture:
      return add_capture();
    case KeyAction::NudgeOverlay: {
      const overlays::Nudge nudge = overlays::nudge_overlay(state_, key.name, key.shift);
      if (!nudge.handled) return QWidget::keyPressEvent(event);
      return apply_effects(nudge.effects);
    }
    case KeyAction::CancelCrop:
      crop::cancel_crop(state_);
      sync();
      return;
    case KeyAction::CancelSlice:
      crop::cancel_slice(state_);
      sync();
      return;
    case KeyAction::CommitCrop:
      apply_effects(crop::commit_crop(state_));
      return sync();
    case KeyAction::CommitSlice:
      apply_effects(crop::commit_slice(state_));
      return sync();
  }
}

void ShotAnnotateView::inputMethodEvent(QInputMethodEvent* event) {
  if (!state_.text_edit) return QWidget::inputMethodEvent(event);
  std::optional<text::ime::Range> range;
  if (event->replacementLength() > 0 || event->replacementStart() != 0) {
    // The replacement is relative to the caret, in UTF-16 units.
    const auto& edit = *state_.text_edit;
    const size_t caret_byte = text::textinput::byte_of_char(edit.buffer, edit.sel.caret);
    const int caret16 = text::ime::utf16_of_byte(edit.buffer, caret_byte);
    const int from = std::max(0, caret16 + event->replacementStart());
    range = text::ime::Range{size_t(from), size_t(from + event->replacementLength())};
  }
  const std::string commit = event->commitString().toStdString();
  const std::string preedit = event->preeditString().toStdString();
  if (!commit.empty() || range || preedit.empty())
    layers::ime_replace(state_, range, commit, false);
  if (!preedit.empty()) layers::ime_replace(state_, std::nullopt, preedit, true);
  event->accept();
  after_text_change();
}

QVariant ShotAnnotateView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (!state_.text_edit) return QWidget::inputMethodQuery(query);
  const auto& edit = *state_.text_edit;
  const size_t caret_byte = text::textinput::byte_of_char(edit.buffer, edit.sel.caret);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle: {
      const auto box = canvas::text_input_box(state_);
      if (!box || canvas_ == nullptr) return QRect();
      const QPoint at = canvas_->mapTo(this, QPoint(int(box->x), int(box->y)));
      return QRect(at, QSize(std::max(2, int(box->width)), std::max(2, int(box->height))));
    }
    case Qt::ImSurroundingText:
      return QString::fromStdString(edit.buffer);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
      return text::ime::utf16_of_byte(edit.buffer, caret_byte);
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void ShotAnnotateView::keyReleaseEvent(QKeyEvent* event) {
  const auto mods = event->modifiers();
  state_.alt_held = mods.testAnyFlags(Qt::ShiftModifier | Qt::AltModifier);
  state_.control_held = mods.testAnyFlags(Qt::ControlModifier | Qt::MetaModifier);
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) state_.space_held = false;
  QWidget::keyReleaseEvent(event);
}

void ShotAnnotateView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
    if (state_.drag) {
      canvas::drop_drag(state_);
      layers_changed();
    }
    state_.space_held = false;
    if (state_.open_menu) {
      state_.open_menu = false;
      state_.preset_name_open = false;
      state_.default_chooser_open = false;
    }
    sync();
  }
}

void ShotAnnotateView::closeEvent(QCloseEvent* event) {
  // The settings may ask for the finished picture on the clipboard; a shot nothing changed is
  // left alone, and a close while another file command runs does not wait for it.
  const bool auto_copy = app_ && app_->settings.screenshot.auto_copy_on_annotate_close;
  if (!state_.closed && !state_.close_copy_done && !state_.saving && auto_copy &&
      output::needs_flatten(state_)) {
    shell::in_background([job = output::output_job(state_)]() -> std::function<void()> {
      auto png = output::render_output_png(job);
      if (!png) return {};
      return [png = std::move(*png)] { put_png_on_clipboard(png); };
    });
  }
  state_.closed = true;
  if (on_closed_) {
    const uint64_t seq = state_.annotate_seq;
    shell::defer([fn = on_closed_, seq] { fn(seq); });
  }
  QWidget::closeEvent(event);
}

void ShotAnnotateView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!export_sheet_.isNull()) export_sheet_->setGeometry(rect());
  sync();
}

}  // namespace vexil_ui::windows::screenshots::editor
