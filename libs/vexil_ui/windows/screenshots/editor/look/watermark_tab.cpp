#include "vexil_ui/windows/screenshots/editor/look/watermark_tab.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/kit/field_box.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark.h"
#include "vexil_ui/windows/screenshots/editor/props/color_editor.h"
#include "vexil_ui/windows/screenshots/editor/props/colors.h"
#include "vexil_ui/windows/screenshots/editor/props/font_menu.h"
#include "vexil_ui/windows/screenshots/editor/props/fonts.h"

namespace vexil_ui::windows::screenshots::editor::look {

namespace {

using i18n::manager::t;

QString css(const theme::Rgba& c) { return theme::to_qcolor(c).name(QColor::HexArgb); }

struct AnchorChip {
  WatermarkAnchor anchor;
  const char* id;
  const char* long_key;
  const char* short_key;
};
constexpr std::array<AnchorChip, 5> kAnchors = {{
    {WatermarkAnchor::Tile, "shot-wm-Tile", "shot-watermark-tile", "shot-watermark-tile-short"},
    {WatermarkAnchor::TopLeft, "shot-wm-TopLeft", "shot-watermark-top-left",
     "shot-watermark-tl-short"},
    {WatermarkAnchor::TopRight, "shot-wm-TopRight", "shot-watermark-top-right",
     "shot-watermark-tr-short"},
    {WatermarkAnchor::BottomLeft, "shot-wm-BottomLeft", "shot-watermark-bottom-left",
     "shot-watermark-bl-short"},
    {WatermarkAnchor::BottomRight, "shot-wm-BottomRight", "shot-watermark-bottom-right",
     "shot-watermark-br-short"},
}};

class WatermarkTab : public kit::TabPanel {
 public:
  WatermarkTab(kit::TabHost host, QWidget* parent) : kit::TabPanel(parent), host_(std::move(host)) {
    setObjectName("shot-watermark-tab");
    const auto& pal = *host_.palette;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(12);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    QFont small = hint_->font();
    small.setPixelSize(11);
    hint_->setFont(small);
    hint_->setStyleSheet(QString("color: %1;").arg(css(pal[theme::Role::TextSecondary])));
    col->addWidget(hint_);

    col->addWidget(kit::section_label(t("shot-watermark-text"), pal, this));
    col->addWidget(make_field(pal));
    digital_chip_ = kit::section_label(t("shot-watermark-digital-on"), pal, this);
    digital_chip_->setObjectName("shot-wm-digital-chip");
    digital_chip_->setStyleSheet(
        QString("background: %1; color: %2; border-radius: 6px; padding: 3px 8px;")
            .arg(css(pal[theme::Role::AccentSoft]), css(pal[theme::Role::Accent])));
    col->addWidget(digital_chip_, 0, Qt::AlignLeft);

    col->addWidget(kit::section_label(t("shot-watermark-kind"), pal, this));
    add_kind_chips(col);
    col->addWidget(make_visible_only());
    col->addStretch(1);
    sync();
  }

  void sync() override {
    const AnnotateState& s = *host_.state;
    const ShotWatermark wm = shown_watermark(s);
    hint_->setText(t(wm.digital ? "shot-watermark-digital-hint" : "shot-watermark-hint"));
    const QString text = QString::fromStdString(wm.text);
    if (text::InputLine* line = field_->line(); !line->hasFocus() && line->text() != wm.text)
      line->set_text(wm.text);
    digital_chip_->setVisible(wm.digital && !text.trimmed().isEmpty());
    visible_->set_on(!wm.digital);
    invisible_->set_on(wm.digital);
    visible_only_->setVisible(!wm.digital);
    for (std::size_t i = 0; i < anchors_.size(); ++i)
      anchors_[i]->set_on(kAnchors[i].anchor == wm.anchor);
    for (uint8_t i = 0; i < kWmSliders.size(); ++i) {
      const float v = wm_field(wm, i);
      values_[i]->setText(QString::fromStdString(wm_value_text(i, v)));
      sliders_[i]->set_fraction(wm_fraction(i, v));
    }
    bold_->set_on(wm.bold);
    font_->setText(wm.font.empty() ? t("shot-font-system") : QString::fromStdString(wm.font));
    const auto& pal = *host_.palette;
    bool any_marked = false;
    for (const auto& [button, colour] : swatches_) {
      const bool marked = props::parse_hex_rgb(colour) == props::parse_hex_rgb(wm.color);
      any_marked = any_marked || marked;
      button->setStyleSheet(
          QString("QPushButton { background: %1; border-radius: 10px;"
                  " border: %2px solid %3; }")
              .arg(QString::fromStdString(colour), marked ? "2" : "1",
                   css(pal[marked ? theme::Role::Accent : theme::Role::FillActive])));
    }
    // A colour of none of the swatches fills the custom one, marked; else it shows its plus.
    const QString fill =
        any_marked ? css(pal[theme::Role::FillSubtle]) : QString::fromStdString(wm.color);
    custom_->setText(any_marked ? QStringLiteral("+") : QString());
    custom_->setStyleSheet(
        QString("QPushButton { background: %1; color: %2; border-radius: 10px;"
                " border: %3px solid %4; }")
            .arg(fill, css(pal[theme::Role::TextSecondary]), any_marked ? "1" : "2",
                 css(pal[any_marked ? theme::Role::FillActive : theme::Role::Accent])));
  }

  // The font menu under the font button, filled once per editor.
  void toggle_font_menu() {
    if (font_menu_ && font_menu_->isVisible()) return font_menu_->hide();
    props::load_fonts(host_.state->font_names, [] {
      std::vector<std::string> out;
      for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
      return out;
    });
    if (!font_menu_) {
      font_menu_ = new props::FontMenu(*host_.palette, window());
      font_menu_->on_pick([this](int, const std::string& family) {
        font_menu_->hide();
        host_.apply(set_watermark_font(*host_.state, family, remembered()));
      });
      font_menu_->on_key([this](const std::string& key) { return font_key(key); });
    }
    font_keys_ = {};
    font_menu_->set_names(host_.state->font_names);
    font_menu_->set_current(shown_watermark(*host_.state).font, -1);
    font_menu_->show_under(font_);
  }

  // The open menu's keys, as the text's font menu takes them: the arrows move the highlight,
  // letters search by name, Return applies the highlighted family and Escape closes.
  bool font_key(const std::string& key) {
    if (!props::font_menu_takes(key)) return false;
    if (key == "escape") {
      font_menu_->hide();
      return true;
    }
    if (key == "enter" || key == "return") {
      const int row = std::clamp(font_keys_.index, 0, int(host_.state->font_names.size()));
      const std::string family =
          row == 0 ? std::string() : host_.state->font_names[std::size_t(row - 1)];
      font_menu_->hide();
      host_.apply(set_watermark_font(*host_.state, family, remembered()));
      return true;
    }
    // The highlight and the search only: the text's own font stays as it is.
    AnnotateState& state = *host_.state;
    (void)props::font_menu_key(state, font_keys_, key, std::chrono::steady_clock::now());
    font_menu_->set_current(shown_watermark(state).font, font_keys_.index);
    return true;
  }
  // The field loses the focus as it is deleted with the editor, whose record is gone by then: that
  // focus-out must not commit the text.
  ~WatermarkTab() override {
    if (field_) field_->on_focus_out = nullptr;
  }
  QWidget* font_menu() const { return font_menu_; }

 private:
  // Visible or digital.
  void add_kind_chips(QVBoxLayout* col) {
    const auto& pal = *host_.palette;
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(4);
    visible_ = new kit::TabChip(
        "shot-wm-vis", t("shot-watermark-visible"), pal,
        [this] { host_.apply(click_wm_kind(*host_.state, false, remembered())); }, this, 28);
    invisible_ = new kit::TabChip(
        "shot-wm-dig", t("shot-watermark-digital"), pal,
        [this] { host_.apply(click_wm_kind(*host_.state, true, remembered())); }, this, 28);
    kinds->addWidget(visible_, 1);
    kinds->addWidget(invisible_, 1);
    col->addLayout(kinds);
  }

  // What only a visible watermark has: the position, the sliders, the font and the colour.
  QWidget* make_visible_only() {
    visible_only_ = new QWidget(this);
    auto* vcol = new QVBoxLayout(visible_only_);
    vcol->setContentsMargins(0, 0, 0, 0);
    vcol->setSpacing(12);
    vcol->addWidget(
        kit::section_label(t("shot-watermark-position"), *host_.palette, visible_only_));
    add_anchor_chips(vcol);
    for (uint8_t i = 0; i < kWmSliders.size(); ++i) add_slider_row(vcol, i);
    add_font_row(vcol);
    add_swatches(vcol);
    return visible_only_;
  }

  void add_anchor_chips(QVBoxLayout* vcol) {
    auto* anchors = new QHBoxLayout;
    anchors->setSpacing(4);
    for (const AnchorChip& a : kAnchors) {
      auto* chip = new kit::TabChip(
          a.id, t(a.short_key), *host_.palette,
          [this, anchor = a.anchor] {
            host_.apply(click_wm_anchor(*host_.state, anchor, remembered()));
          },
          visible_only_, 28);
      chip->setToolTip(t(a.long_key));
      anchors->addWidget(chip, 1);
      anchors_.push_back(chip);
    }
    vcol->addLayout(anchors);
  }

  // Font: the family button (the font menu under it) beside the bold toggle.
  void add_font_row(QVBoxLayout* vcol) {
    const auto& pal = *host_.palette;
    auto* font_row = new QHBoxLayout;
    font_row->setSpacing(8);
    auto* font_box = new QVBoxLayout;
    font_box->setSpacing(6);
    font_box->addWidget(kit::section_label(t("shot-props-font"), pal, visible_only_));
    font_ = new kit::TabChip(
        "shot-wm-font", QString(), pal, [this] { toggle_font_menu(); }, visible_only_, 32);
    font_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    font_box->addWidget(font_);
    font_row->addLayout(font_box, 1);
    bold_ = new kit::TabChip(
        "shot-wm-bold", "B", pal,
        [this] { host_.apply(click_wm_bold(*host_.state, remembered())); }, visible_only_, 32);
    bold_->setFixedWidth(32);
    QFont bf = bold_->font();
    bf.setPixelSize(12);
    bf.setBold(true);
    bold_->setFont(bf);
    bold_->setToolTip(t("shot-props-text-bold"));
    font_row->addWidget(bold_, 0, Qt::AlignBottom);
    vcol->addLayout(font_row);
  }

  // Colour: the sixteen swatches of the watermark's colour slot.
  void add_swatches(QVBoxLayout* vcol) {
    vcol->addWidget(kit::section_label(t("shot-props-color"), *host_.palette, visible_only_));
    auto* grid = new QGridLayout;
    // Nine columns (the custom swatch last) within the panel's width.
    grid->setSpacing(4);
    int n = 0;
    for (const auto* row : {&props::kSwatchRow1, &props::kSwatchRow2})
      for (const char* hex : *row) {
        auto* sw = new QPushButton(visible_only_);
        sw->setObjectName(QString::fromStdString(props::swatch_id(3, 0, hex)));
        sw->setFixedSize(20, 20);
        sw->setCursor(Qt::PointingHandCursor);
        sw->setFocusPolicy(Qt::NoFocus);
        const std::string colour = hex;
        connect(sw, &QPushButton::clicked, sw, [this, colour] {
          host_.apply(set_watermark_color(*host_.state, colour, remembered()));
        });
        grid->addWidget(sw, n / 8, n % 8);
        swatches_.push_back({sw, colour});
        ++n;
      }
    // A colour of the user's own, as on every other colour slot.
    custom_ = new QPushButton(QStringLiteral("+"), visible_only_);
    custom_->setObjectName(QString::fromStdString(props::custom_swatch_id(3, 0)));
    custom_->setFixedSize(20, 20);
    custom_->setCursor(Qt::PointingHandCursor);
    custom_->setFocusPolicy(Qt::NoFocus);
    connect(custom_, &QPushButton::clicked, custom_, [this] { open_color_editor(); });
    grid->addWidget(custom_, 1, 8);
    vcol->addLayout(grid);
  }

  // The custom colour editor: its first pick is one undo step, the later ones change within it.
  void open_color_editor() {
    if (color_editor_) color_editor_->close();
    const AnnotateState& state = *host_.state;
    auto* editor = new props::ColorEditor(state.watermark ? state.watermark->color : "#FFFFFF",
                                          *host_.palette, window());
    auto first = std::make_shared<bool>(true);
    editor->on_pick([this, first](const std::string& hex) {
      host_.apply(*first ? set_watermark_color(*host_.state, hex, remembered())
                         : repick_watermark_color(*host_.state, hex));
      *first = false;
    });
    color_editor_ = editor;
    editor->show_beside(this);
  }

  // The text: one line of at most 80 characters, typed through the record's own editing. Return,
  // Escape and leaving the field end the typing and hand the keys back to the editor.
  QWidget* make_field(const theme::ThemePalette& pal) {
    kit::FieldLook look = kit::field_look(pal, theme::to_qcolor(pal[theme::Role::FillSubtle]),
                                          theme::to_qcolor(pal[theme::Role::Border]));
    look.focus_border = look.border;
    look.padding = 10;
    look.font_px = 11;
    look.radius = 8;
    look.centered = false;
    look.snug = true;
    const auto one_line = [](std::string_view typed) {
      std::string line(typed);
      std::replace(line.begin(), line.end(), '\n', ' ');
      std::replace(line.begin(), line.end(), '\r', ' ');
      return line;
    };
    field_ = new kit::FieldBox("shot-watermark-field", kWatermarkMaxChars, one_line, look, this);
    field_->setObjectName("shot-watermark-box");
    field_->setFixedHeight(32);
    field_->line()->set_placeholder(i18n::manager::lookup_message("shot-watermark-placeholder"));
    field_->set_double_click_all(true);
    field_->on_press = [this](int clicks) {
      host_.apply(click_wm_field(*host_.state, std::min(clicks, 2), remembered()));
    };
    field_->on_edited = [this](const std::string& typed) {
      AnnotateState& s = *host_.state;
      if (!s.watermark_editing) host_.apply(click_wm_field(s, 1, remembered()));
      s.wm_sel = text::textinput::InputSel::all(s.watermark ? s.watermark->text : std::string());
      host_.apply(ime_replace_watermark(s, std::nullopt, typed, false));
    };
    const auto done = [this] {
      host_.apply(commit_watermark_text(*host_.state));
      field_->leave();
    };
    field_->on_return = done;
    field_->on_escape = done;
    field_->on_focus_out = [this] { host_.apply(commit_watermark_text(*host_.state)); };
    return field_;
  }

  std::optional<ShotWatermark> remembered() const {
    return host_.remembered_watermark ? host_.remembered_watermark() : std::nullopt;
  }

  void add_slider_row(QVBoxLayout* col, uint8_t i) {
    const kit::SliderRow row = kit::add_slider_row(
        col, visible_only_, t(kWmSliders[i].label_key), QString("shot-wm-value-%1").arg(i),
        QString("shot-wm-slider-%1").arg(i), *host_.palette, 20);
    row.slider->on_drag([this, i](float x, float left, float width) {
      host_.apply(drag_wm_slider(*host_.state, i, x, left, width, remembered()));
    });
    row.slider->on_release([this] { host_.apply(release_wm_slider(*host_.state, remembered())); });
    row.slider->on_cancel = [this] { host_.apply(cancel_wm_slider(*host_.state)); };
    values_[i] = row.value;
    sliders_[i] = row.slider;
  }

  kit::TabHost host_;
  QLabel* hint_ = nullptr;
  kit::FieldBox* field_ = nullptr;
  QLabel* digital_chip_ = nullptr;
  kit::TabChip* visible_ = nullptr;
  kit::TabChip* invisible_ = nullptr;
  QWidget* visible_only_ = nullptr;
  std::vector<kit::TabChip*> anchors_;
  std::array<QLabel*, 4> values_{};
  std::array<kit::TabSlider*, 4> sliders_{};
  kit::TabChip* bold_ = nullptr;
  kit::TabChip* font_ = nullptr;
  QPointer<props::FontMenu> font_menu_;
  props::FontKeys font_keys_;
  std::vector<std::pair<QPushButton*, std::string>> swatches_;
  QPushButton* custom_ = nullptr;
  QPointer<props::ColorEditor> color_editor_;
};

}  // namespace

kit::TabPanel* make_watermark_tab(kit::TabHost host, QWidget* parent) {
  return new WatermarkTab(std::move(host), parent);
}

}  // namespace vexil_ui::windows::screenshots::editor::look
