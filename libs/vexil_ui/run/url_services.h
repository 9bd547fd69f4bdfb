// What the URL commands ask of the desktop (the displays, the pointer, a file chooser and the
// toast), replaceable by tests, and a region given relative to a display placed in global points.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/url_scheme.h"
#include "vexil_capture/target.h"
#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::run::url_commands {

// A display as the commands name it: the session's number of it, from 0 (a link's display=N
// names number N - 1), and its frame in global points.
struct UrlDisplay {
  uint32_t id = 0;
  QRect frame;
};

// What the handler asks of the desktop; tests replace any of them.
struct UrlServices {
  // The displays in list order.
  std::function<std::vector<UrlDisplay>()> displays;
  std::function<QPoint()> pointer;
  // The file-open panel for one image file, opened in `folder`: answers later with the file,
  // nothing when cancelled.
  std::function<void(const QString& prompt, const std::filesystem::path& folder,
                     std::function<void(std::optional<std::string>)> answer)>
      choose_file;
  // Shows the toast with the catalogue text of `key`, formatted with `args`.
  std::function<void(const char* key, const i18n::Args& args)> toast;

  static UrlServices system();
};
// The services in use: the system's unless replaced; null puts the system's back.
void set_services(std::optional<UrlServices> services);
const UrlServices& services();

// Display-relative to global points: the display numbered `display` (from 1; 0 counts as 1), or
// the one under the pointer, else the first; origin (0, 0) when there is none. Saturating.
vexil_capture::CaptureTarget::Area make_global(const vexil_app::url_scheme::UrlRegion& region,
                                               std::optional<uint32_t> display,
                                               const UrlServices& services);

}  // namespace vexil_ui::run::url_commands
