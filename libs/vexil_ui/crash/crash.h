// Crash reports. While crash reporting is on, a broken invariant (VEXIL_PANIC), an uncaught
// exception and the signals SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT each leave one JSON report
// in <crashes>/pending (0600, folders 0700) before the process dies as it would have; the next
// launch uploads the pending reports and moves them to <crashes>/uploaded. Everything a report
// needs that is not known only at the failure (system probes, folders) is prepared by init(), so
// the signal path runs only async-signal-safe calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexil_app::settings {
struct AdvancedSettings;
}

namespace vexil_ui::crash {

// $XDG_STATE_HOME/Glimmet/crashes (beside the log); "./Glimmet/crashes" without a home folder.
std::filesystem::path crashes_root();

// Logs "crash: disabled" and answers false when crash reporting is off; otherwise creates the
// folders, runs the probes, installs the hooks, logs "crash: signal handler installed" and
// answers true. The first call that installs wins; later calls change nothing.
bool init(const vexil_app::settings::AdvancedSettings& advanced);

// The primary display's size in points, carried by later reports.
void note_screen_size(uint32_t width, uint32_t height);
std::pair<uint32_t, uint32_t> screen_size();

// The .json files of `root`/pending, newest (greatest path) first; "notes.JSON" and ".json" are
// not reports.
std::vector<std::filesystem::path> pending_artifacts(const std::filesystem::path& root);
std::vector<std::filesystem::path> pending_artifacts();

// Starts "vexil-crash-upload" when reporting is on, an upload address is set and not blank, and
// reports are pending (one upload at a time).
void spawn_upload(const vexil_app::settings::AdvancedSettings& advanced);
// Ends the upload still under way, if any, as the process ends: its request is given up, what it
// has not sent stays pending for the next start, and its thread is joined, so no request
// outlives the process's libraries.
void end_upload();
// Posts each report (multipart field "upload_file_minidump", application/json) to `url`; a
// report that went through moves to `root`/uploaded, one that did not stays pending. Once
// `*cancel` is set, the request under way is given up and no other is made.
void upload_pending(const std::vector<std::filesystem::path>& reports, const std::string& url,
                    const std::filesystem::path& root, const std::atomic<bool>* cancel = nullptr);

// The body of every hook: writes one report for a failure with `message` at `location`. Only the
// first failure of the process writes; returns whether this call wrote.
bool write_panic_report(std::string_view message, std::string_view location);

}  // namespace vexil_ui::crash
