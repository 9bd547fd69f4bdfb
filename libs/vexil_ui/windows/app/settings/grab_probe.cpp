#include "vexil_ui/windows/app/settings/grab_probe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "vexil_capture/hotkeys.h"
#include "vexil_capture/x11/keymap.h"

namespace vexil_ui::windows::app::settings {

namespace hotkeys = vexil_capture::hotkeys;
namespace keymap = vexil_capture::x11::keymap;

bool chord_grabbed_elsewhere(std::string_view binding) {
  const auto chord = hotkeys::parse_chord(binding);
  if (!chord || chord->double_tap) return false;
  const auto code = hotkeys::key_code_for_name(chord->key);
  if (!code) return false;
  int screen_number = 0;
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(
      xcb_connect(nullptr, &screen_number), xcb_disconnect);
  if (!c || xcb_connection_has_error(c.get())) return false;
  const xcb_setup_t* setup = xcb_get_setup(c.get());
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return false;
  const xcb_window_t root = screens.data->root;

  const uint8_t min = setup->min_keycode, max = setup->max_keycode;
  auto* mapping = xcb_get_keyboard_mapping_reply(
      c.get(), xcb_get_keyboard_mapping(c.get(), min, uint8_t(max - min + 1)), nullptr);
  if (mapping == nullptr) return false;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
  const int per = mapping->keysyms_per_keycode;
  const auto table = keymap::build_keycode_table(min, max, [&](uint8_t keycode, int level) {
    return level < per ? uint32_t(syms[(keycode - min) * per + level]) : 0u;
  });
  std::free(mapping);

  const uint16_t mods = (chord->shift ? XCB_MOD_MASK_SHIFT : 0) |
                        (chord->ctrl ? XCB_MOD_MASK_CONTROL : 0) |
                        (chord->alt ? XCB_MOD_MASK_1 : 0) | (chord->cmd ? XCB_MOD_MASK_4 : 0);
  const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                            XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
  // Under a server grab, so our short grab never makes another client's grab request fail.
  xcb_grab_server(c.get());
  bool refused = false;
  for (uint8_t keycode : keymap::keycodes_for(table, *code)) {
    for (uint16_t lock : locks) {
      const xcb_void_cookie_t cookie =
          xcb_grab_key_checked(c.get(), 1, root, uint16_t(mods | lock), keycode,
                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(c.get(), cookie)) {
        refused |= error->error_code == 10;  // BadAccess: another client holds it
        std::free(error);
      } else {
        xcb_ungrab_key(c.get(), keycode, root, uint16_t(mods | lock));
      }
    }
  }
  xcb_ungrab_server(c.get());
  xcb_flush(c.get());
  return refused;
}

}  // namespace vexil_ui::windows::app::settings
