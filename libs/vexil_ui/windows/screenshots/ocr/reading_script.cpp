#include "vexil_ui/windows/screenshots/ocr/reading_script.h"

#include <cctype>
#include <optional>
#include <string>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::screenshots::ocr {

namespace ocr_engine = vexil_capture::ocr_engine;

namespace {

bool names_chinese(const std::string& tag) {
  return tag.size() >= 2 && std::tolower(static_cast<unsigned char>(tag[0])) == 'z' &&
         std::tolower(static_cast<unsigned char>(tag[1])) == 'h';
}

}  // namespace

ocr_engine::ChineseScript interface_script() {
  const std::optional<std::string> setting = i18n::manager::language_setting();
  if (setting && names_chinese(*setting)) return ocr_engine::script_for_language(*setting);
  return ocr_engine::script_for_language(i18n::locale::system_tag().value_or(""));
}

void follow_interface_language() {
  ocr_engine::set_reading_script(interface_script());
  static const bool hooked = [] {
    i18n::manager::add_after_apply_hook([](const std::optional<std::string>&) {
      ocr_engine::set_reading_script(interface_script());
    });
    return true;
  }();
  (void)hooked;
}

}  // namespace vexil_ui::windows::screenshots::ocr
