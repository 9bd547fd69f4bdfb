#include "vexil_ui/windows/recordings/record_bar/saved_toast.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "vexil_app/library.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::record_bar {

namespace {

using theme::Role;

QPointer<QWidget>& slot() {
  static QPointer<QWidget> toast;
  return toast;
}

class SavedToast : public QWidget {
 public:
  explicit SavedToast(bool dark)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("record-saved-toast"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(i18n::manager::t("record-saved-title"));
    // A notice, not a window of its own to the user: out of the task bar.
    x11::keep_out_of_taskbar(this);
    const theme::ThemePalette& p = theme::palette_for(dark ? vexil_app::settings::ThemeMode::Dark
                                                           : vexil_app::settings::ThemeMode::Light);
    setStyleSheet(QStringLiteral("QWidget#record-saved-toast{background:%1;border-radius:10px;}"
                                 "QLabel{color:%2;font-size:13px;}"
                                 "QPushButton{color:%3;background:%4;border:none;"
                                 "border-radius:6px;padding:4px 10px;font-size:12px;}")
                      .arg(theme::css_color(p[Role::Surface]), theme::css_color(p[Role::Text]),
                           theme::css_color(p[Role::Text]), theme::css_color(p[Role::FillSubtle])));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(12);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("record-saved-text"));
    row->addWidget(label_);
    show_ = new QPushButton(i18n::manager::t("record-show-in-folder"), this);
    show_->setObjectName(QStringLiteral("record-saved-show"));
    show_->setFocusPolicy(Qt::NoFocus);
    show_->setCursor(Qt::PointingHandCursor);
    row->addWidget(show_);
    QObject::connect(show_, &QPushButton::clicked, this, [this] {
      reveal_in_file_manager(bundle_, "recording saved toast");
      close();
    });
    lifetime_.setSingleShot(true);
    QObject::connect(&lifetime_, &QTimer::timeout, this, [this] {
      // Under the pointer it waits: the user is reading it or about to click.
      if (frameGeometry().contains(QCursor::pos())) {
        lifetime_.start(kSavedToastLingerMs);
        return;
      }
      close();
    });
    // The capture bar comes back and may grow after the toast has opened.
    follow_.setInterval(100);
    QObject::connect(&follow_, &QTimer::timeout, this, [this] {
      const QPoint at = windows::notice_origin(this);
      if (at != pos()) move(at);
    });
    follow_.start();
  }

  void set_bundle(const std::filesystem::path& bundle) {
    bundle_ = bundle;
    label_->setText(
        i18n::manager::t_arg("record-saved", "name", vexil_app::library::project_title(bundle)));
    label_->setToolTip(QString::fromStdString(bundle.string()));
    adjustSize();
    lifetime_.start(kSavedToastLifetimeMs);
  }

 protected:
  void leaveEvent(QEvent* event) override {
    if (lifetime_.remainingTime() < kSavedToastLingerMs) lifetime_.start(kSavedToastLingerMs);
    QWidget::leaveEvent(event);
  }

 private:
  std::filesystem::path bundle_;
  QLabel* label_ = nullptr;
  QPushButton* show_ = nullptr;
  QTimer lifetime_;
  QTimer follow_;
};

}  // namespace

QWidget* open_saved_toast(const std::filesystem::path& bundle, bool dark) {
  auto* toast = static_cast<SavedToast*>(slot().data());
  const bool fresh = toast == nullptr;
  if (fresh) toast = new SavedToast(dark);
  toast->set_bundle(bundle);
  if (fresh) {
    toast->move(windows::notice_origin(toast));
    show_new_window(toast);
    slot() = toast;
  }
  return toast;
}

QWidget* saved_toast() { return slot().data(); }

}  // namespace vexil_ui::windows::recordings::record_bar
