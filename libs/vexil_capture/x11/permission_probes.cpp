#include "vexil_capture/x11/permission_probes.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <chrono>
#include <string>
#include <string_view>

#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

ServerAnswer probe_x_server() {
  ServerAnswer out;
  auto conn = Connection::open();
  if (!conn.ok()) return out;
  const Connection& c = *conn.value();
  out.answers = true;
  if (c.has_extension(&xcb_input_id)) {
    auto v =
        reply(xcb_input_xi_query_version_reply, c.raw(), xcb_input_xi_query_version(c.raw(), 2, 0));
    out.xinput2 = v && v->major_version >= 2;
  }
  return out;
}

namespace {

struct SourceScan {
  bool done = false;
  bool has_input = false;
};

void on_source(pa_context*, const pa_source_info* info, int eol, void* user) {
  auto* scan = static_cast<SourceScan*>(user);
  if (eol != 0) {
    scan->done = true;
    return;
  }
  // A monitor source carries what a sink plays, not a microphone.
  if (info && info->monitor_of_sink == PA_INVALID_INDEX) scan->has_input = true;
}

// One short-lived connection to the PulseAudio server (never starting one), stepped until a
// query is answered or half a second has passed.
class PulseSession {
 public:
  using Clock = std::chrono::steady_clock;

  PulseSession() : deadline_(Clock::now() + std::chrono::milliseconds(500)) {
    loop_ = pa_mainloop_new();
    if (loop_) ctx_ = pa_context_new(pa_mainloop_get_api(loop_), "vexil-permission-probe");
    if (ctx_ && pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
      state_ = pa_context_get_state(ctx_);
      while (PA_CONTEXT_IS_GOOD(state_) && state_ != PA_CONTEXT_READY && step())
        state_ = pa_context_get_state(ctx_);
    }
  }
  ~PulseSession() {
    if (ctx_) {
      pa_context_disconnect(ctx_);
      pa_context_unref(ctx_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  bool ready() const { return state_ == PA_CONTEXT_READY; }
  bool access_denied() const {
    return state_ == PA_CONTEXT_FAILED && pa_context_errno(ctx_) == PA_ERR_ACCESS;
  }
  pa_context* context() { return ctx_; }

  // Runs the loop until `done` holds or time is up; cancels and releases `op`. True when done.
  template <class Done>
  bool wait(pa_operation* op, Done done) {
    while (op && !done() && step()) {
    }
    bool finished = done();
    if (op) {
      if (!finished) pa_operation_cancel(op);
      pa_operation_unref(op);
    }
    return finished;
  }

 private:
  bool step() {
    auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) return false;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left)) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
  }

  Clock::time_point deadline_;
  pa_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  pa_context_state_t state_ = PA_CONTEXT_UNCONNECTED;
};

struct DefaultSource {
  bool named = false;
  std::string name;
  bool done = false;
  bool bluetooth = false;
};

}  // namespace

permissions::PulseAnswer probe_pulse() {
  using permissions::PulseAnswer;
  PulseSession session;
  if (session.access_denied()) return PulseAnswer::AccessDenied;
  if (!session.ready()) return PulseAnswer::NoServer;
  SourceScan scan;
  if (!session.wait(pa_context_get_source_info_list(session.context(), on_source, &scan),
                    [&] { return scan.done; }))
    return PulseAnswer::NoServer;
  return scan.has_input ? PulseAnswer::HasInputSource : PulseAnswer::NoInputSource;
}

bool default_source_is_bluetooth() {
  PulseSession session;
  if (!session.ready()) return false;
  DefaultSource source;
  auto on_server = [](pa_context*, const pa_server_info* info, void* user) {
    auto* s = static_cast<DefaultSource*>(user);
    if (info && info->default_source_name) s->name = info->default_source_name;
    s->named = true;
  };
  if (!session.wait(pa_context_get_server_info(session.context(), on_server, &source),
                    [&] { return source.named; }) ||
      source.name.empty())
    return false;
  auto on_info = [](pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* s = static_cast<DefaultSource*>(user);
    if (eol != 0) {
      s->done = true;
      return;
    }
    const char* bus = info ? pa_proplist_gets(info->proplist, PA_PROP_DEVICE_BUS) : nullptr;
    s->bluetooth = bus != nullptr && std::string_view(bus) == "bluetooth";
  };
  session.wait(
      pa_context_get_source_info_by_name(session.context(), source.name.c_str(), on_info, &source),
      [&] { return source.done; });
  return source.bluetooth;
}

std::vector<bool> video_device_access(const std::filesystem::path& dev) {
  std::vector<bool> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dev, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) != 0) continue;
    out.push_back(access(entry.path().c_str(), R_OK | W_OK) == 0);
  }
  return out;
}

}  // namespace vexil_capture::x11
