// Qt's own texts (the file chooser, standard buttons, text field menus) in the program's language,
// from the translation files the system's Qt ships.
#pragma once

#include <string>

namespace vexil_ui::i18n::qt_translations {

// Installs Qt's translation for `tag` ("zh-CN") in the running application, in place of the one
// installed before; English, or a language Qt has no file for, leaves Qt's own English. Does
// nothing without an application or off its thread. Answers whether a translation is installed.
bool follow(const std::string& tag);

}  // namespace vexil_ui::i18n::qt_translations
