#include "vexil_ui/windows/screenshots/editor/background/preset_menu.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_core/diag.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/background/kit.h"
#include "vexil_ui/windows/screenshots/editor/background/presets.h"
#include "vexil_ui/x11/window_type.h"

namespace vexil_ui::windows::screenshots::editor::background {

using text::textinput::InputSel;
using theme::Role;

namespace {

namespace store = vexil_app::shot_bg_preset;

// What the store holds, read on a worker lane.
struct Stored {
  std::vector<ShotBgPreset> presets;
  std::optional<std::string> default_id;
};

Stored read_store() { return {store::list_presets(), store::load_index().default_id}; }

void log_store_error(const char* what, const std::error_code& error) {
  vexil_core::diag::SINK.warn(std::string("background preset ") + what + ": " + error.message());
}

class PresetMenu : public QFrame {
 public:
  PresetMenu(QWidget* anchor, PresetMenuHost host)
      : QFrame(anchor->window(), Qt::Popup), anchor_(anchor), host_(std::move(host)) {
    setObjectName("shot-bg-preset-menu");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(260);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour(host_.palette[Role::WindowBackground]));
    p.setColor(QPalette::WindowText, colour(host_.palette[Role::Text]));
    setPalette(p);
    setStyleSheet(
        QStringLiteral("#shot-bg-preset-menu { border: 1px solid %1; border-radius: 10px; }")
            .arg(colour(host_.palette[Role::Text], 0.15f).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    rebuild();
    reload();
  }

 protected:
  void hideEvent(QHideEvent* event) override {
    if (anchor_) {
      state().preset_name_open = false;
      state().default_chooser_open = false;
    }
    QFrame::hideEvent(event);
  }

 private:
  AnnotateState& state() { return *host_.state; }
  const theme::ThemePalette& colours() const { return host_.palette; }

  void look_changed(Effect effect) {
    if (effect.remember) remember_look(state());
    if (host_.changed) host_.changed();
  }

  // Reads the store on a worker lane; only the newest answer is shown. `then` runs after it.
  void reload(std::function<void(PresetMenu&)> then = {}) { run_then({}, std::move(then)); }

  // `work` (a store change) and a fresh read of the store on a worker lane, then back here.
  void run_then(std::function<void()> work, std::function<void(PresetMenu&)> then) {
    const uint64_t generation = ++generation_;
    QPointer<PresetMenu> self(this);
    shell::in_lane(shell::Lane::General,
                   [self, generation, work = std::move(work),
                    then = std::move(then)]() -> std::function<void()> {
                     if (work) work();
                     Stored stored = read_store();
                     return [self, generation, stored = std::move(stored), then] {
                       if (!self || !self->anchor_ || generation != self->generation_) return;
                       self->stored_ = stored;
                       self->rebuild();
                       if (then) then(*self);
                     };
                   });
  }

  const ShotBgPreset* find(const std::string& id) const {
    for (const auto& p : stored_.presets)
      if (p.id == id) return &p;
    return nullptr;
  }

  void apply(const std::string& id) {
    if (const ShotBgPreset* preset = find(id)) {
      name_text_ = preset->name;
      look_changed(apply_preset(state(), *preset));
      close();
      return;
    }
    // Gone since the menu was drawn: looked for once more in what the store holds now.
    reload([id](PresetMenu& menu) {
      if (const ShotBgPreset* preset = menu.find(id)) {
        menu.look_changed(apply_preset(menu.state(), *preset));
        menu.close();
      }
    });
  }

  void plain() {
    look_changed(reset_plain_look(state()));
    close();
  }

  void remove(const std::string& id) {
    if (state().chosen_bg_preset == id) state().chosen_bg_preset.reset();
    run_then(
        [id] {
          if (auto done = store::remove_preset(id); !done) log_store_error("remove", done.error());
        },
        [](PresetMenu& menu) {
          if (menu.host_.changed) menu.host_.changed();
        });
  }

  // The name being typed, in a box whose border takes the accent colour: Return saves, Escape
  // closes the menu; line breaks become spaces, at most 48 characters.
  QWidget* make_name_field() {
    auto* box = new QWidget;
    box->setObjectName("shot-bg-preset-name-box");
    box->setAttribute(Qt::WA_StyledBackground);
    box->setFixedHeight(26);
    box->setCursor(Qt::IBeamCursor);
    box->setStyleSheet(QString("#shot-bg-preset-name-box { background: %1; border: 1px solid %2;"
                               " border-radius: 6px; }")
                           .arg(colour(colours()[Role::Text], 0.06f).name(QColor::HexArgb),
                                colour(colours()[Role::Accent]).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 8, 0);
    name_field_ = new text::InputLine(box, kPresetNameLimit);
    name_field_->setObjectName("shot-bg-preset-name");
    QPalette text_palette = name_field_->palette();
    text_palette.setColor(QPalette::Text, colour(colours()[Role::Text]));
    name_field_->setPalette(text_palette);
    name_field_->set_colors(colour(colours()[Role::Accent]), colour(colours()[Role::Accent], 0.3f));
    name_field_->set_placeholder(i18n::manager::lookup_message("shot-bg-preset-name"));
    name_field_->set_filter([](std::string_view typed) { return preset_name_input("", typed); });
    name_field_->set_text(name_text_);
    QObject::connect(name_field_, &text::InputLine::edited, name_field_,
                     [this] { name_text_ = name_field_->text(); });
    QObject::connect(name_field_, &text::InputLine::committed, name_field_, [this] { save(); });
    QObject::connect(name_field_, &text::InputLine::cancelled, this, &QWidget::close);
    row->addWidget(name_field_, 1, Qt::AlignVCenter);
    return box;
  }

  void start_naming() {
    if (state().preset_name_open) return;
    // The proposal is a name no listed preset has.
    std::vector<std::string> taken;
    for (const auto& p : stored_.presets) taken.push_back(p.name);
    name_text_ = unique_preset_name(default_preset_name(state()), taken, store::system_millis());
    state().preset_name_open = true;
    state().default_chooser_open = false;
    rebuild();
    // The field is shown after this event; it takes the keyboard then.
    // (A rebuild before then makes a new field: the one shown then takes it.)
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!name_field_) return;
          activateWindow();
          name_field_->setFocus(Qt::PopupFocusReason);
          const auto all = InputSel::all(name_field_->text());
          name_field_->set_input_sel(all.anchor, all.caret);
        },
        Qt::QueuedConnection);
  }

  void save() {
    const std::string name = preset_save_name(state(), name_text_);
    const AnnotateState& s = state();
    const float radius = s.background ? s.background->canvas_radius : s.shot_corner_radius;
    auto result = std::make_shared<std::optional<ShotBgPreset>>();
    run_then(
        [result, name, bg = s.background, out = s.output_size, wm = s.watermark, radius,
         tf = s.transform, d3 = s.shot3d] {
          auto made = store::create_preset(name, bg, out, wm, radius, tf, d3);
          if (made)
            *result = made.value();
          else
            log_store_error("save", made.error());
        },
        [result](PresetMenu& menu) {
          if (!*result) {
            menu.state().notice = "shot-bg-preset-save-failed";
            if (menu.host_.changed) menu.host_.changed();
            return;
          }
          menu.state().chosen_bg_preset = (*result)->id;
          menu.state().chosen_bg_preset_name = (*result)->name;
          menu.name_text_ = (*result)->name;
          menu.state().preset_name_open = false;
          menu.look_changed({true, true});
          menu.close();
        });
  }

  void toggle_default() {
    state().preset_name_open = false;
    state().default_chooser_open = !state().default_chooser_open;
    rebuild();
    if (state().default_chooser_open) reload();
  }

  void choose_default(std::optional<std::string> id) {
    state().default_chooser_open = false;
    stored_.default_id = id;
    rebuild();
    run_then(
        [id] {
          auto done =
              store::set_default_preset(id ? std::optional<std::string_view>(*id) : std::nullopt);
          if (!done) log_store_error("default", done.error());
        },
        {});
  }

  // One row: swatch, text, and what follows it (a delete button, a check mark).
  QPushButton* row(const QString& id,
                   const std::optional<vexil_app::shot_package::BackgroundStyle>& bg,
                   const QString& text, bool marked, std::function<void()> click) {
    auto* r = new QPushButton;
    r->setObjectName(id);
    r->setFixedHeight(32);
    r->setCursor(Qt::PointingHandCursor);
    r->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; border: none; border-radius: 6px; text-align: left; }"
            "QPushButton:hover { background: %2; }")
            .arg(marked ? colour(colours()[Role::Accent], 0.16f).name(QColor::HexArgb)
                        : QStringLiteral("transparent"),
                 colour(colours()[Role::Text], 0.08f).name(QColor::HexArgb)));
    auto* line = new QHBoxLayout(r);
    line->setContentsMargins(6, 0, 4, 0);
    line->setSpacing(8);
    auto* swatch = new Swatch(QSize(36, 22), false, colours());
    swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    show_background(*swatch, bg);
    line->addWidget(swatch);
    auto* label = new QLabel(text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                             .arg(colour(marked ? colours()[Role::Accent] : colours()[Role::Text])
                                      .name(QColor::HexArgb)));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(label, 1);
    QObject::connect(r, &QPushButton::clicked, r, [click = std::move(click)] { click(); });
    return r;
  }

  void rebuild() {
    // A name being typed goes on in the new field, with its caret where it was.
    const bool typing = name_field_ != nullptr && name_field_->hasFocus();
    const InputSel typed_sel = typing ? name_field_->sel() : InputSel{};
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = column->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
    name_field_ = nullptr;
    auto* list = new QWidget;
    list->setObjectName("shot-bg-preset-list");
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    const bool none_marked = !state().chosen_bg_preset && is_plain_look(state());
    rows->addWidget(row("shot-bg-pre-none", std::nullopt, i18n::manager::t("shot-bg-preset-none"),
                        none_marked, [this] { plain(); }));
    for (const auto& preset : stored_.presets) {
      const std::string id = preset.id;
      auto* r = row(QString::fromStdString("shot-bg-pre-" + id), preset.bg,
                    QString::fromStdString(preset.name), state().chosen_bg_preset == id,
                    [this, id] { apply(id); });
      auto* del = new QPushButton(r);
      del->setIcon(QIcon(icons::icon_pixmap(icons::Icon::Trash, colour(colours()[Role::Text], 0.6f),
                                            12, devicePixelRatioF())));
      del->setIconSize(QSize(12, 12));
      del->setObjectName(QString::fromStdString("shot-bg-pre-del-" + id));
      del->setFixedSize(22, 22);
      del->setCursor(Qt::PointingHandCursor);
      del->setToolTip(i18n::manager::t("common-delete"));
      del->setStyleSheet(
          QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 6px;"
                         " color: %1; font-size: 11px; } QPushButton:hover { background: %2; }")
              .arg(colour(colours()[Role::Text], 0.6f).name(QColor::HexArgb),
                   colour(colours()[Role::Text], 0.14f).name(QColor::HexArgb)));
      QObject::connect(del, &QPushButton::clicked, del, [this, id] { remove(id); });
      static_cast<QHBoxLayout*>(r->layout())->addWidget(del);
      rows->addWidget(r);
    }
    column->addWidget(list);

    if (state().preset_name_open) {
      // One widget for the row, so that a rebuild while naming takes the field away with it.
      auto* naming_row = new QWidget;
      auto* naming = new QHBoxLayout(naming_row);
      naming->setContentsMargins(0, 0, 0, 0);
      naming->setSpacing(6);
      naming->addWidget(make_name_field(), 1);
      naming->addWidget(chip(colours(), "shot-bg-preset-save",
                             i18n::manager::t("shot-bg-preset-save"), true, [this] { save(); }));
      column->addWidget(naming_row);
      if (typing)
        QMetaObject::invokeMethod(
            this,
            [this, typed_sel] {
              if (!name_field_) return;
              name_field_->setFocus(Qt::PopupFocusReason);
              name_field_->set_input_sel(typed_sel.anchor, typed_sel.caret);
            },
            Qt::QueuedConnection);
    } else {
      column->addWidget(chip(colours(), "shot-bg-preset-add",
                             QStringLiteral("+ ") + i18n::manager::t("shot-bg-preset-add"), false,
                             [this] { start_naming(); }));
    }

    QString default_name = i18n::manager::t("shot-bg-preset-none");
    if (stored_.default_id)
      if (const ShotBgPreset* p = find(*stored_.default_id))
        default_name = QString::fromStdString(p->name);
    const bool open = state().default_chooser_open;
    column->addWidget(chip(colours(), "shot-bg-preset-default",
                           i18n::manager::t("shot-bg-preset-default") + QStringLiteral(": ") +
                               default_name +
                               (open ? QStringLiteral(" \u25BE") : QStringLiteral(" \u25B8")),
                           false, [this] { toggle_default(); }));
    if (open) {
      auto* chooser = new QWidget;
      chooser->setObjectName("shot-bg-preset-default-list");
      auto* lines = new QVBoxLayout(chooser);
      lines->setContentsMargins(12, 0, 0, 0);
      lines->setSpacing(2);
      const QString check = QStringLiteral("  \u2713");
      lines->addWidget(
          row("shot-bg-pre-def-none", std::nullopt,
              i18n::manager::t("shot-bg-preset-none") + (stored_.default_id ? QString() : check),
              !stored_.default_id, [this] { choose_default(std::nullopt); }));
      for (const auto& preset : stored_.presets) {
        const std::string id = preset.id;
        const bool is_default = stored_.default_id == id;
        lines->addWidget(row(QString::fromStdString("shot-bg-pre-def-" + id), preset.bg,
                             QString::fromStdString(preset.name) + (is_default ? check : QString()),
                             is_default, [this, id] { choose_default(id); }));
      }
      column->addWidget(chooser);
    }
    adjustSize();
  }

  QPointer<QWidget> anchor_;
  PresetMenuHost host_;
  Stored stored_;
  uint64_t generation_ = 0;
  std::string name_text_;
  text::InputLine* name_field_ = nullptr;
};

}  // namespace

QWidget* open_preset_menu(QWidget* anchor, PresetMenuHost host) {
  auto* menu = new PresetMenu(anchor, std::move(host));
  const QPoint below = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + 6));
  menu->move(below.x() - menu->width(), below.y());
  // The desktop knows it as a menu: its keys and pointer, held while it shows, are a menu's.
  x11::mark_dropdown_menu(menu);
  menu->show();
  menu->activateWindow();
  return menu;
}

}  // namespace vexil_ui::windows::screenshots::editor::background
