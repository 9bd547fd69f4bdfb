// What the user reads when an annotation file (a package) could not be opened or saved: the file
// by its name, and why.
#pragma once

#include <QString>
#include <filesystem>
#include <string>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows {

// A catalogue message and what it is formatted with.
struct PackageMessage {
  std::string id;
  i18n::Args args;
  QString text() const;
};

// The toast for `file` that did not open with `error`: it does not exist, is not a regular file,
// may not be read, or is damaged (or is no package); "shot-picture-busy" when the pictures being
// opened fill their memory for now. The file is named by its name alone, as pictures are.
PackageMessage package_open_failure(const vexil_app::shot_package::PackageError& error,
                                    const std::filesystem::path& file);

// The toast for `file` that was not saved with `error`: its name and, for a fault of the file
// system, the folder it was to go to with the cause (the disk is full, the folder cannot be
// written, is missing, something not a regular file is in the way, or the system's own words).
PackageMessage package_save_failure(const vexil_app::shot_package::PackageError& error,
                                    const std::filesystem::path& file);

}  // namespace vexil_ui::windows
