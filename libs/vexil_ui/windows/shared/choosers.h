// The file choosers the program opens (the image to annotate, the picker's save): never modal to
// the application, so a picker opened over one still gets every press and key, each answering
// through its own callback. A chooser starts in the folder last chosen in it during this run,
// else in the screenshot folder, else in the pictures folder.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace vexil_ui::windows::choosers {

enum class Kind : uint8_t { OpenImage, SaveShot, SavePackage, ExportShot };

struct Request {
  Kind kind = Kind::OpenImage;
  QString title;
  std::filesystem::path folder;  // where it starts
  QString file_name;             // suggested name (save)
};

using Answer = std::function<void(std::optional<std::filesystem::path>)>;
// Shows a chooser for `request` and answers once, later (nothing when cancelled).
using Chooser = std::function<void(const Request& request, Answer answer)>;

// The folder a chooser of `kind` starts in: the folder of the file last chosen in it during this
// run, else `screenshot_folder` when it exists, else the parent of the default screenshot folder
// (the pictures folder) when it exists, else the home folder.
std::filesystem::path start_folder(Kind kind, const std::filesystem::path& screenshot_folder);
// Notes a file chosen in a chooser of `kind`.
void remember_choice(Kind kind, const std::filesystem::path& chosen);
// Forgets every chosen folder (tests).
void forget_choices();

// The type filter of a chooser of `kind`, its label in the user's language (empty: any file).
QString file_filter(Kind kind);

// Replaces the chooser that shows a dialog (tests); none puts the dialog back.
void set_chooser(std::optional<Chooser> chooser);

// Opens a chooser of `request.kind` once no picker is on screen, starting in `start_folder`;
// the folder of the file chosen is remembered for the next one.
void choose(Request request, const std::filesystem::path& screenshot_folder, Answer answer);

}  // namespace vexil_ui::windows::choosers
