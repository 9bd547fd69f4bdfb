// Carrying out the glimmet: URL commands and file: URLs that other programs, the command line and
// a second start send. Everything runs on the main thread; reading, decoding and recognising
// files run on the worker pool and come back to it. Every outcome is an action, a toast or a
// log line.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_app/url_scheme.h"
#include "vexil_ui/flow/flow.h"

namespace vexil_ui::run::url_commands {

// What the handler asks of the desktop; tests replace any of them.
struct UrlServices {
  // The displays' frames in global points, in display order.
  std::function<std::vector<QRect>()> displays;
  std::function<QPoint()> pointer;
  // The file-open panel for one image file: answers later with the file, nothing when cancelled.
  std::function<void(const QString& prompt, std::function<void(std::optional<std::string>)> answer)>
      choose_file;
  // Shows the toast with the catalogue text of `key`.
  std::function<void(const char* key)> toast;

  static UrlServices system();
};
// The services in use (the system's unless replaced); null puts the system's back.
void set_services(std::optional<UrlServices> services);

// Carries out one URL text.
void handle(std::string_view url);

// The command's debug form: the variant and its fields ("CaptureArea { region: Some(...) }").
std::string describe(const vexil_app::url_scheme::UrlCommand& command);

// Display-relative to global points: the display numbered `display` (from 1; 0 counts as 1), or
// the one under the pointer, else the first; origin (0, 0) when there is none. Saturating.
vexil_capture::CaptureTarget::Area make_global(const vexil_app::url_scheme::UrlRegion& region,
                                               std::optional<uint32_t> display,
                                               const UrlServices& services);

// Reads and decodes an image file on the calling thread: regular files only, within the
// decoder's file and pixel caps (checked from the file's size and the picture's header before
// anything is decoded). With `lease` the decoded bytes are first reserved from its budget
// (waiting for room) and the image holds the lease. The error says why the picture was refused.
vexil_core::Result<flow::ShotImage, std::string> load_image_file(
    const std::string& path,
    std::shared_ptr<vexil_app::shot_image_overlay::DecodeBudget::Lease> lease = nullptr);

// The budget of pictures users bring in through commands: requests admitted at once and
// decoded bytes waiting for their next step.
vexil_app::shot_image_overlay::DecodeBudget& picture_budget();

// "a\tb\n c" → "a b c": runs of Unicode white space become one space, none at the ends.
QString single_spaced(const QString& text);

// Control characters of `text` written as \n, \r, \t or \xNN, so a URL cannot forge log lines.
std::string escape_controls(std::string_view text);

}  // namespace vexil_ui::run::url_commands
