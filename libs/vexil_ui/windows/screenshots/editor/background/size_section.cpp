#include "vexil_ui/windows/screenshots/editor/background/size_section.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/widgets/flow_layout.h"
#include "vexil_ui/windows/screenshots/editor/background/kit.h"
#include "vexil_ui/windows/screenshots/editor/kit/field_box.h"
#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"
#include "vexil_ui/windows/screenshots/editor/output/size.h"

namespace vexil_ui::windows::screenshots::editor::background {

namespace {

using theme::Role;

// The output-size operations answer in the editor's terms; the tab needs only a redraw and the
// look remembered.
Effect effect_of(const Effects& e) { return Effect{e.redraw || e.refresh, e.remember_look}; }

// The row of device groups; the shown group's presets are offered below it.
void add_group_tabs(QVBoxLayout* outer, AnnotateState& state, const theme::ThemePalette& palette,
                    const std::function<void(Effect)>& apply, qreal pixel_ratio) {
  const uint8_t shown = state.output_size_tab;
  auto* tabs = new QHBoxLayout;
  tabs->setSpacing(4);
  const icons::Icon glyphs[output::kOutputGroups] = {
      icons::Icon::Monitor, icons::Icon::DeviceMobile, icons::Icon::DeviceTablet,
      icons::Icon::AndroidLogo, icons::Icon::Laptop};
  for (uint8_t g = 0; g < output::kOutputGroups; ++g) {
    const bool on = g == shown;
    auto* tab = chip(palette, QStringLiteral("shot-out-tab-%1").arg(int(g)), QString(), on,
                     [&state, apply, g] {
                       output::choose_output_group(state, g);
                       apply(Effect{true, false});
                     });
    tab->setFixedHeight(28);
    tab->setMinimumWidth(36);
    tab->setIcon(QIcon(icons::icon_pixmap(
        glyphs[g], on ? colour(palette[Role::Accent]) : colour(palette[Role::Text], 0.7f), 14,
        pixel_ratio)));
    tab->setIconSize(QSize(14, 14));
    tab->setToolTip(i18n::manager::t(output::output_group_label(g)));
    tabs->addWidget(tab);
  }
  tabs->addStretch();
  outer->addLayout(tabs);
}

// One preset chip: its name, and under it the size it sets (none for "auto").
QPushButton* preset_chip(const output::OutputPreset& preset, AnnotateState& state,
                         const theme::ThemePalette& palette,
                         const std::function<void(Effect)>& apply) {
  const bool on = output::output_preset_selected(state, preset);
  const std::optional<output::OutSize> size = preset.size;
  auto* b =
      chip(palette, QStringLiteral("chip-%1").arg(preset.key), QString(), on,
           [&state, apply, size] { apply(effect_of(output::choose_output_preset(state, size))); });
  b->setMinimumHeight(size ? 38 : 28);
  b->setMaximumHeight(size ? 38 : 28);
  b->setMinimumWidth(68);
  auto* lines = new QVBoxLayout(b);
  lines->setContentsMargins(8, 4, 8, 4);
  lines->setSpacing(0);
  auto add_line = [&](const QString& text, QFont font, const QColor& c) {
    auto* l = new QLabel(text, b);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
    lines->addWidget(l);
    return l->sizeHint().width();
  };
  QFont label_font = b->font();
  label_font.setPixelSize(11);
  int wide = add_line(i18n::manager::t(preset.key), label_font,
                      on ? colour(palette[Role::Accent]) : colour(palette[Role::Text], 0.7f));
  if (size) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(9);
    wide = std::max(
        wide, add_line(QStringLiteral("%1 \u00D7 %2").arg((*size)[0]).arg((*size)[1]), mono,
                       on ? colour(palette[Role::Accent]) : colour(palette[Role::Text], 0.45f)));
  }
  b->setMinimumWidth(std::max(68, wide + 16));
  return b;
}

// What an output side takes: digits.
std::string digits(std::string_view typed) {
  std::string kept;
  for (char c : typed)
    if (c >= '0' && c <= '9') kept.push_back(c);
  return kept;
}

// The width or height box (`axis` true for the height): typing starts the side's edit (a box
// only focused or clicked changes nothing); Return, leaving the box and the editor's other
// commands apply it; Escape drops it.
kit::FieldBox* size_box(bool axis, AnnotateState& state, const theme::ThemePalette& palette,
                        const std::function<void(Effect)>& apply) {
  kit::FieldLook look = kit::field_look(palette, colour(palette[Role::Text], 0.06f),
                                        colour(palette[Role::Text], 0.15f));
  look.font_px = 11;
  auto* box =
      new kit::FieldBox(axis ? "shot-out-h" : "shot-out-w", output::kOutputInputMax, digits, look);
  box->setMinimumWidth(52);
  box->setFixedHeight(26);
  const bool typing = state.output_size_input && state.output_size_axis == axis;
  box->show_text(output::output_field_text(state, axis).value_or(std::string()));
  box->line()->set_placeholder(i18n::manager::t("shot-value-auto").toStdString());
  QPointer<kit::FieldBox> guard(box);
  box->on_edited = [&state, guard, axis](const std::string& typed) {
    if (!guard) return;
    output::begin_output_size_input(state, axis);
    state.output_size_input = std::string();
    output::type_output_size(state, typed);
    guard->show_text(*state.output_size_input);
  };
  // Return and Escape hand the keys back to the editor first: the box is about to be built anew.
  box->on_return = [&state, apply, guard] {
    guard->leave();
    apply(effect_of(output::commit_output_size(state)));
  };
  box->on_focus_out = [&state, apply, axis] {
    if (state.output_size_input && state.output_size_axis == axis)
      apply(effect_of(output::commit_output_size(state)));
  };
  box->on_escape = [&state, apply, guard] {
    state.output_size_input.reset();
    guard->leave();
    apply(Effect{true, false});
  };
  if (typing)
    QMetaObject::invokeMethod(
        box,
        [guard] {
          if (guard) guard->line()->setFocus();
        },
        Qt::QueuedConnection);
  return box;
}

// The swap button: trades width and height, dimmed and off while the size is automatic.
QPushButton* swap_button(AnnotateState& state, const theme::ThemePalette& palette,
                         const std::function<void(Effect)>& apply, qreal pixel_ratio) {
  const auto& size = state.output_size;
  auto* swap = chip(palette, "shot-out-swap", QString(), false,
                    [&state, apply] { apply(swap_output_size(state)); });
  swap->setFixedSize(26, 26);
  swap->setStyleSheet(swap->styleSheet() + QStringLiteral("QPushButton { padding: 0; }"));
  swap->setIcon(QIcon(icons::icon_pixmap(icons::Icon::ArrowClockwise,
                                         colour(palette[Role::Text], 0.75f), 12, pixel_ratio)));
  swap->setIconSize(QSize(12, 12));
  if (!size) {
    auto* dim = new QGraphicsOpacityEffect(swap);
    dim->setOpacity(0.4);
    swap->setGraphicsEffect(dim);
  }
  swap->setToolTip(i18n::manager::t("shot-bg-size-swap"));
  swap->setEnabled(size.has_value());
  return swap;
}

}  // namespace

void add_output_size(QVBoxLayout* outer, AnnotateState& state, const theme::ThemePalette& palette,
                     const std::function<void(Effect)>& apply, qreal pixel_ratio) {
  outer->addWidget(section(palette, "shot-bg-output-size"));
  add_group_tabs(outer, state, palette, apply, pixel_ratio);

  auto* chips = new widgets::FlowLayout(6);
  for (const output::OutputPreset& preset : output::output_presets(state.output_size_tab))
    chips->addWidget(preset_chip(preset, state, palette, apply));
  outer->addLayout(chips);

  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  for (int i = 0; i < 2; ++i) {
    row->addWidget(size_box(i == 1, state, palette, apply), 1);
    if (i == 0) row->addWidget(new QLabel(QStringLiteral("\u00D7")));
  }
  row->addWidget(swap_button(state, palette, apply, pixel_ratio));
  outer->addLayout(row);

  auto* hint = new QLabel(i18n::manager::t("shot-bg-output-auto"));
  hint->setObjectName("shot-bg-output-auto");
  QFont small = hint->font();
  small.setPixelSize(10);
  hint->setFont(small);
  hint->setStyleSheet(
      QStringLiteral("color: %1;").arg(colour(palette[Role::Text], 0.5f).name(QColor::HexArgb)));
  outer->addWidget(hint);
}

}  // namespace vexil_ui::windows::screenshots::editor::background
