// Pending reports and their upload on "vexil-crash-upload".
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <system_error>

#include "vexil_app/settings/general.h"
#include "vexil_app/settings/settings.h"
#include "vexil_core/fs.h"
#include "vexil_core/thread.h"
#include "vexil_core/utf8.h"
#include "vexil_core/xdg.h"
#include "vexil_net/stream.h"
#include "vexil_ui/crash/crash.h"
#include "vexil_ui/http.h"
#include "vexil_ui/shell/dlog.h"

namespace vexil_ui::crash {

namespace stdfs = std::filesystem;

namespace {

// The upload of the process: its thread and the flag that gives it up.
struct Upload {
  std::mutex mutex;
  vexil_core::JoinHandle thread;
  std::atomic<bool> cancel{false};
};

// Never destroyed: the thread is joined by end_upload, not by a static destructor.
Upload& the_upload() {
  static Upload* const upload = new Upload;
  return *upload;
}

// The most of an upload's answer that is read.
constexpr size_t kMaxAnswerBytes = 64 * 1024;
// A report is a few kilobytes (the breadcrumbs, the facts, a backtrace); a larger file is none of
// ours and is not sent.
constexpr uint64_t kMaxReportBytes = 4 << 20;

}  // namespace

std::vector<stdfs::path> pending_artifacts(const stdfs::path& root) {
  std::vector<stdfs::path> out;
  std::error_code ec;
  stdfs::directory_iterator it(root / "pending", ec);
  if (ec) return out;
  for (; it != stdfs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const stdfs::path& path = it->path();
    // "a.json" has the extension json; ".json" is a hidden name without one.
    if (path.extension() == ".json" && path.stem() != "") out.push_back(path);
  }
  std::sort(out.begin(), out.end());
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<stdfs::path> pending_artifacts() { return pending_artifacts(crashes_root()); }

void upload_pending(const std::vector<stdfs::path>& reports, const std::string& url,
                    const stdfs::path& root, const std::atomic<bool>* cancel) {
  // Reports go out encrypted; plain http only to a test server on this machine.
  if (!vexil_net::http::allowed_address(url)) {
    if (!reports.empty())
      shell::dlog::warn("crash: upload refused: not an https address: " +
                        http::without_user_info(url));
    return;
  }
  for (const stdfs::path& path : reports) {
    if (cancel != nullptr && cancel->load()) return;
    auto bytes = vexil_core::fs::read_file(path, kMaxReportBytes);
    if (!bytes.ok()) {
      shell::dlog::warn("crash: upload " + path.string() + " failed: " + bytes.error().message());
      // Never sent, so out of the pending ones for good: kept aside, not deleted.
      if (bytes.error() == std::errc::file_too_large) {
        if (auto kept = vexil_core::fs::set_aside(path, ".refused"); kept.ok())
          shell::dlog::warn("crash: " + path.string() + " kept as " + kept->string());
      }
      continue;
    }
    std::string name = path.filename().string();
    if (name.empty()) name = "panic.json";
    if (!vexil_core::utf8::valid(name)) name = "panic.json";
    // The answer only informs: its first bytes are enough. Redirects are not followed, and
    // only a 2xx answer means the report arrived.
    auto sent =
        http::agent(30, true)
            .read_at_most(kMaxAnswerBytes)
            .cancelled_by(cancel)
            .post_file(url, {"upload_file_minidump", name, "application/json", std::move(*bytes)});
    if (!sent.ok()) {
      shell::dlog::warn("crash: upload " + path.string() + " failed: " + sent.error());
      continue;
    }
    if (sent->status < 200 || sent->status > 299) {
      shell::dlog::warn("crash: upload " + path.string() + " failed: HTTP status " +
                        std::to_string(sent->status));
      continue;
    }
    const stdfs::path uploaded = root / "uploaded";
    (void)vexil_core::xdg::create_private_folder(uploaded);
    std::error_code ec;
    stdfs::rename(path, uploaded / path.filename(), ec);
    shell::dlog::log_line("crash: uploaded " + (uploaded / path.filename()).string());
  }
}

void spawn_upload(const vexil_app::settings::AdvancedSettings& advanced) {
  if (!advanced.crash_reporting || !advanced.crash_upload_url) return;
  if (vexil_core::utf8::trim(*advanced.crash_upload_url).empty()) return;
  auto reports = pending_artifacts();
  if (reports.empty()) return;
  Upload& upload = the_upload();
  std::lock_guard lock(upload.mutex);
  if (upload.thread.joinable()) return;
  upload.cancel.store(false);
  // A failure to start the thread is ignored: the reports stay pending.
  auto started = vexil_core::spawn_named(
      "vexil-crash-upload", [reports, url = *advanced.crash_upload_url, root = crashes_root(),
                             &upload] { upload_pending(reports, url, root, &upload.cancel); });
  if (started.ok()) upload.thread = std::move(started).value();
}

void end_upload() {
  Upload& upload = the_upload();
  std::lock_guard lock(upload.mutex);
  if (!upload.thread.joinable()) return;
  upload.cancel.store(true);
  (void)upload.thread.join();
}

}  // namespace vexil_ui::crash
