#include "vexil_ui/windows/screenshots/editor/props/step_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <initializer_list>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"
#include "vexil_ui/windows/screenshots/editor/props/controls.h"
#include "vexil_ui/windows/screenshots/editor/props/step_label_field.h"
#include "vexil_ui/windows/screenshots/editor/props/steps.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using vexil_app::overlay::OverlayMode;

QString t(const char* key) { return i18n::manager::t(key); }

}  // namespace

StepSection::StepSection(AnnotateState& state, const theme::ThemePalette& palette,
                         std::function<void(Effect)> run,
                         const std::function<QWidget*(QWidget* parent)>& marker, QWidget* parent)
    : QWidget(parent), state_(state), run_(std::move(run)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  const auto row_of = [&](std::initializer_list<QWidget*> items) {
    auto* h = new QHBoxLayout();
    h->setSpacing(6);
    for (QWidget* w : items) h->addWidget(w);
    h->addStretch(1);
    v->addLayout(h);
  };
  const auto chip = [&](const char* id, const QString& text, std::function<Effect()> op) {
    return new Chip(
        id, text, palette, [this, op] { run_(op()); }, this);
  };
  v->addWidget(section_label(t("shot-props-step-style"), palette, this));
  QWidget* shape = marker(this);
  fill_ = chip("shot-step-fill", t("shot-props-fill"), [this] { return toggle_step_fill(state_); });
  auto* style_row = new QHBoxLayout();
  style_row->setSpacing(6);
  style_row->addWidget(shape, 1);
  style_row->addWidget(fill_);
  v->addLayout(style_row);
  if (subject_of(state_).mode == OverlayMode::step) {
    v->addWidget(section_label(t("shot-props-step-number"), palette, this));
    label_ = new StepLabelField(state_, palette, run_, this);
    row_of(
        {chip("chip-step-num-dec", QString::fromUtf8("\u2212"),
              [this] {
                return layers::step_number_delta(state_, -1) ? Effect{true, true, false} : Effect{};
              }),
         label_, chip("chip-step-num-inc", "+", [this] {
           return layers::step_number_delta(state_, 1) ? Effect{true, true, false} : Effect{};
         })});
  }
  const Subject subject = subject_of(state_);
  if (subject.mode == OverlayMode::step || (!subject.selected && subject.tool == Tool::step)) {
    v->addWidget(section_label(t("shot-props-size"), palette, this));
    const char* keys[] = {"shot-size-s", "shot-size-m", "shot-size-l"};
    std::vector<QWidget*> sizes;
    for (int i = 0; i < 3; ++i) {
      auto* c = new Chip(
          QString("chip-") + keys[i], t(keys[i]), palette,
          [this, i] { run_(pick_step_size(state_, kStepSizes[i])); }, this);
      sizes_.emplace_back(c, i);
      sizes.push_back(c);
    }
    row_of({sizes[0], sizes[1], sizes[2]});
  }
  v->addWidget(section_label(t("shot-props-step-format"), palette, this));
  struct Fmt {
    const char* key;
    const char* text;
    const char* tip;
  };
  static constexpr Fmt kFormats[] = {{"step-fmt-dec", "1", "shot-step-format-decimal"},
                                     {"step-fmt-ua", "A", "shot-step-format-upper-alpha"},
                                     {"step-fmt-la", "a", "shot-step-format-lower-alpha"},
                                     {"step-fmt-ur", "I", "shot-step-format-upper-roman"},
                                     {"step-fmt-lr", "i", "shot-step-format-lower-roman"}};
  std::vector<QWidget*> formats;
  for (int i = 0; i < 5; ++i) {
    auto* c = new Chip(
        QString("chip-") + kFormats[i].key, kFormats[i].text, palette,
        [this, i] { run_(pick_step_format(state_, vexil_app::overlay::StepNumberFormat(i))); },
        this);
    c->setToolTip(t(kFormats[i].tip));
    c->setMinimumWidth(28);
    formats_.emplace_back(c, i);
    formats.push_back(c);
  }
  row_of({formats[0], formats[1], formats[2], formats[3], formats[4]});
  v->addWidget(section_label(t("shot-props-step-start"), palette, this));
  start_ = section_label(QString(), palette, this);
  start_->setObjectName("shot-step-start");
  start_->setMinimumWidth(28);
  start_->setAlignment(Qt::AlignCenter);
  row_of({chip("chip-step-start-dec", QString::fromUtf8("\u2212"),
               [this] { return step_start_delta(state_, -1); }),
          start_,
          chip("chip-step-start-inc", "+", [this] { return step_start_delta(state_, 1); })});
}

void StepSection::sync() {
  const uint8_t style = uint8_t(current_step_style(state_));
  fill_->set_active(style % 2 == 0);
  const int size_chip = step_size_chip(current_step_size(state_));
  for (auto [chip, i] : sizes_) chip->set_active(i == size_chip);
  for (auto [chip, i] : formats_) chip->set_active(int(state_.doc.step_format) == i);
  start_->setText(QString::fromStdString(step_start_text(state_)));
  if (label_ != nullptr) label_->sync();
}

}  // namespace vexil_ui::windows::screenshots::editor::props
