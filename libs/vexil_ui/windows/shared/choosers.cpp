#include "vexil_ui/windows/shared/choosers.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStringList>
#include <array>
#include <cstdlib>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/shared/dialog_hold.h"

namespace vexil_ui::windows::choosers {

namespace {

namespace stdfs = std::filesystem;

std::array<std::optional<stdfs::path>, 4>& chosen_folders() {
  static std::array<std::optional<stdfs::path>, 4> folders;
  return folders;
}

std::optional<Chooser>& replaced() {
  static std::optional<Chooser> chooser;
  return chooser;
}

bool is_folder(const stdfs::path& path) {
  std::error_code ec;
  return !path.empty() && stdfs::is_directory(path, ec);
}

// A chooser window of its own: not modal to anything, deleted when closed, answering from
// `finished` (never `exec`, whose nested loop would block every picker opened meanwhile).
void show_dialog(const Request& request, Answer answer) {
  const bool package = request.kind == Kind::SavePackage;
  const bool exported = request.kind == Kind::ExportShot;
  const bool save = request.kind == Kind::SaveShot || package || exported;
  auto* dialog = new QFileDialog(nullptr, request.title, QString::fromStdString(request.folder),
                                 file_filter(request.kind));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::NonModal);
  if (save) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!exported)
      dialog->setDefaultSuffix(package ? QStringLiteral("glim") : QStringLiteral("png"));
    dialog->selectFile(request.file_name);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  }
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, answer = std::move(answer)](int result) {
                     const QStringList files = dialog->selectedFiles();
                     if (result != QDialog::Accepted || files.isEmpty())
                       return answer(std::nullopt);
                     answer(stdfs::path(files.front().toStdString()));
                   });
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

// The pictures the decoder reads first, then any file (a picture under another name).
QString open_image_filter() {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
  patterns.removeDuplicates();
  return i18n::manager::t("shot-export-filter-images") + QStringLiteral(" (") +
         patterns.join(QLatin1Char(' ')) + QStringLiteral(");;") +
         i18n::manager::t("shot-filter-all-files") + QStringLiteral(" (*)");
}

}  // namespace

QString file_filter(Kind kind) {
  switch (kind) {
    case Kind::SavePackage:
      return QStringLiteral("Glimmet (*.glim *.annot)");
    case Kind::ExportShot:
      return i18n::manager::t("shot-export-filter-images") +
             QStringLiteral(" (*.png *.webp *.jpg *.jpeg *.gif)");
    case Kind::SaveShot:
      return QStringLiteral("PNG (*.png)");
    case Kind::OpenImage:
      return open_image_filter();
  }
  return {};
}

stdfs::path start_folder(Kind kind, const stdfs::path& screenshot_folder) {
  if (const auto& last = chosen_folders()[size_t(kind)]; last && is_folder(*last)) return *last;
  if (is_folder(screenshot_folder)) return screenshot_folder;
  const stdfs::path pictures = vexil_app::settings::default_screenshot_dir().parent_path();
  if (is_folder(pictures)) return pictures;
  const char* home = std::getenv("HOME");
  return home != nullptr ? stdfs::path(home) : stdfs::path();
}

void remember_choice(Kind kind, const stdfs::path& chosen) {
  if (chosen.has_parent_path()) chosen_folders()[size_t(kind)] = chosen.parent_path();
}

void forget_choices() { chosen_folders() = {}; }

void set_chooser(std::optional<Chooser> chooser) { replaced() = std::move(chooser); }

void choose(Request request, const stdfs::path& screenshot_folder, Answer answer) {
  picker_hold::when_no_picker(
      [request = std::move(request), screenshot_folder, answer = std::move(answer)]() mutable {
        request.folder = start_folder(request.kind, screenshot_folder);
        const Kind kind = request.kind;
        Answer remembering = [kind, answer = std::move(answer)](std::optional<stdfs::path> chosen) {
          if (chosen) remember_choice(kind, *chosen);
          answer(std::move(chosen));
        };
        if (replaced()) return (*replaced())(request, std::move(remembering));
        show_dialog(request, std::move(remembering));
      });
}

}  // namespace vexil_ui::windows::choosers
