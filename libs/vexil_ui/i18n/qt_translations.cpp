#include "vexil_ui/i18n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>
#include <memory>

namespace vexil_ui::i18n::qt_translations {

namespace {

// The one installed translator; owned here so a language switch replaces it.
std::unique_ptr<QTranslator>& installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

bool follow(const std::string& tag) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) return false;
  std::unique_ptr<QTranslator>& current = installed();
  if (current) {
    QCoreApplication::removeTranslator(current.get());
    current.reset();
  }
  const QLocale locale(QString::fromStdString(tag).replace(QLatin1Char('-'), QLatin1Char('_')));
  if (locale.language() == QLocale::English) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  QCoreApplication::installTranslator(translator.get());
  current = std::move(translator);
  return true;
}

}  // namespace vexil_ui::i18n::qt_translations
