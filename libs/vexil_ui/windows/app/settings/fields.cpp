#include "vexil_ui/windows/app/settings/fields.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <system_error>

#include "vexil_core/utf8.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {

namespace {

using vexil_app::settings::Settings;

template <class S>
auto* text_of(S& s, Field field) {
  using Ptr = decltype(&s.advanced.proxy.host);
  switch (field) {
    case Field::TranscriptionKey:
      return &s.transcription.elevenlabs_api_key;
    case Field::AiKey:
      return &s.ai_chat.api_key;
    case Field::AiModel:
      return &s.ai_chat.model;
    case Field::AiBaseUrl:
      return &s.ai_chat.base_url;
    case Field::ProxyHost:
      return &s.advanced.proxy.host;
    case Field::ProxyUsername:
      return &s.advanced.proxy.username;
    case Field::ProxyPassword:
      return &s.advanced.proxy.password;
    case Field::UnsplashKey:
      return &s.advanced.unsplash_access_key;
    case Field::ProxyPort:
      break;
  }
  return Ptr{nullptr};
}

}  // namespace

std::string field_value(const Settings& settings, Field field) {
  if (field == Field::ProxyPort) {
    const uint16_t port = settings.advanced.proxy.port;
    return port == 0 ? std::string() : std::to_string(port);
  }
  return *text_of(settings, field);
}

void store_field(Settings& settings, Field field, std::string_view text) {
  if (field == Field::ProxyPort) {
    settings.advanced.proxy.port = parse_port(text);
    return;
  }
  *text_of(settings, field) = trim_field(text);
}

QWidget* folder_control(SettingsView& view, const QString& path_id, const QString& button_id,
                        std::function<std::filesystem::path(const state::AppState&)> current,
                        std::function<void(SettingsView&, const std::string&)> chosen,
                        std::function<void()> refused) {
  const state::AppState& app = view.app();
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  // The whole path, clipped at the label's width: a selection copies the folder as it is, and
  // the tooltip shows it all.
  constexpr int kPathWidth = 160;
  auto cell = std::make_shared<QPointer<Label>>();
  auto* path = new Label(
      [&app, current, cell] {
        const QString full = QString::fromStdString(vexil_core::utf8::lossy(current(app).string()));
        if (*cell) (*cell)->setToolTip(full);
        return full;
      },
      Role::TextSecondary, 11);
  *cell = path;
  path->setObjectName(path_id);
  QFont mono = path->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  path->setFont(mono);
  path->setMaximumWidth(kPathWidth);
  line->addWidget(path);
  auto* button = new SmallButton(button_id, message("settings-choose"), Role::Text, 28);
  QObject::connect(button, &QAbstractButton::clicked, box, [&view, chosen, refused, current] {
    QPointer<SettingsView> weak(&view);
    SettingsView::folder_chooser()(
        &view, i18n::manager::t("common-choose"),
        QString::fromStdString(vexil_core::utf8::lossy(current(view.app()).string())),
        [weak, chosen, refused](std::optional<QByteArray> picked) {
          if (!picked || picked->isEmpty() || !weak) return;
          const std::string bytes = picked->toStdString();
          // A name that is not UTF-8 cannot be stored as it is, and one the prompt already
          // decoded with replacement characters names no folder: either would send files
          // nowhere, so the folder is refused.
          std::error_code ec;
          if (vexil_core::utf8::lossy(bytes) != bytes ||
              !std::filesystem::is_directory(std::filesystem::path(bytes), ec)) {
            if (refused) refused();
            return;
          }
          chosen(*weak, bytes);
        });
  });
  line->addWidget(button);
  return box;
}

QWidget* secret_control(SettingsView& view, InputBox* box, const QString& eye_id, bool& flag) {
  box->set_secret([&flag] { return flag; });
  auto* eye = new RevealButton(eye_id, [&flag] { return flag; });
  QObject::connect(eye, &QAbstractButton::clicked, eye, [&view, &flag] {
    flag = !flag;
    view.resync();
  });
  auto* control = new QWidget;
  auto* line = new QHBoxLayout(control);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  line->addWidget(box);
  line->addWidget(eye);
  return control;
}

InputBox::InputBox(SettingsView& view, const QString& id, Field field, Text placeholder)
    : view_(view),
      field_(field),
      placeholder_(std::move(placeholder)),
      line_(new text::InputLine(this, field_limit(field))) {
  setObjectName(id);
  setFixedSize(220, 32);
  setCursor(Qt::IBeamCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->addWidget(line_, 1, Qt::AlignVCenter);
  line_->setObjectName(id + QStringLiteral("-text"));
  line_->set_filter([field](std::string_view t) { return filter_field_text(field, t); });
  line_->set_text(field_value(view_.app().settings, field_));
  line_->installEventFilter(this);
  connect(line_, &text::InputLine::edited, this, [this] {
    if (!line_->marked()) commit();  // a composition waits for its commit
  });
  connect(line_, &text::InputLine::committed, this, [this] { commit(); });
  // Escape leaves the field; its text was written by the last edit already.
  connect(line_, &text::InputLine::cancelled, this, [this] { line_->clearFocus(); });
  connect(&view_, &SettingsView::closing, this, [this] {
    if (line_->hasFocus()) commit();
  });
}

void InputBox::commit() {
  state::AppState& app = view_.app();
  store_field(app.settings, field_, line_->text());
  app.write_settings();
}

void InputBox::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  // A field that is not being edited shows the stored value.
  if (!line_->hasFocus()) {
    // A secret shows as stored but trimmed: a key of spaces only is no key.
    const std::string value = field_value(view_.app().settings, field_);
    line_->set_text(revealed_ ? trim_field(value) : value);
  }
  if (revealed_) line_->set_masked(!revealed_());
  line_->set_placeholder(placeholder_ ? placeholder_().toStdString() : std::string());
  QPalette pal = line_->palette();
  const bool placeholder = line_->text().empty() && !line_->hasFocus();
  pal.setColor(QPalette::Text,
               theme::to_qcolor(palette[placeholder ? Role::TextMuted : Role::Text]));
  line_->setPalette(pal);
  line_->set_colors(theme::to_qcolor(palette[Role::Accent]),
                    theme::to_qcolor(palette[Role::AccentSoft]));
  update();
}

void InputBox::paintEvent(QPaintEvent*) {
  if (!palette_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = palette_ == &theme::dark_palette();
  const QColor fill = dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 15);
  const QColor border = line_->hasFocus()
                            ? theme::to_qcolor((*palette_)[Role::Accent])
                            : (dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 36));
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

bool InputBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == line_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    // A label's selection the keyboard left in place (Tab from the label to here) is what Ctrl+C
    // copies; the field's own selection comes second.
    if (auto label = text::selectable::selected_label()) {
      QApplication::clipboard()->setText(QString::fromStdString(*label));
      return true;
    }
  }
  if (watched == line_) {
    if (event->type() == QEvent::FocusOut) {
      commit();
      // Once the line has let go: the box shows what was stored (a port past 65535 is stored
      // as 65535), in the text colour.
      QTimer::singleShot(0, this, [this] {
        if (palette_) sync(*palette_);
      });
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vexil_ui::windows::app::settings
