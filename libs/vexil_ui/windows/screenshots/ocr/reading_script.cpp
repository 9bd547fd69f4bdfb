#include "vexil_ui/windows/screenshots/ocr/reading_script.h"

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::screenshots::ocr {

namespace ocr_engine = vexil_capture::ocr_engine;

ocr_engine::ChineseScript interface_script() {
  auto tag = i18n::manager::language_setting();
  if (!tag) tag = i18n::locale::system_tag();
  return ocr_engine::script_for_language(tag.value_or(""));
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
