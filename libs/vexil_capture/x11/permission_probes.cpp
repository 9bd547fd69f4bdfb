#include "vexil_capture/x11/permission_probes.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <chrono>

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

}  // namespace

permissions::PulseAnswer probe_pulse() {
  using permissions::PulseAnswer;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(500);
  auto remaining_us = [&] {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  };

  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return PulseAnswer::NoServer;
  pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "vexil-permission-probe");
  PulseAnswer answer = PulseAnswer::NoServer;
  pa_operation* op = nullptr;
  SourceScan scan;
  auto step = [&] {
    if (pa_mainloop_prepare(loop, remaining_us()) < 0) return false;
    if (pa_mainloop_poll(loop) < 0) return false;
    return pa_mainloop_dispatch(loop) >= 0;
  };
  if (ctx && pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    pa_context_state_t state = pa_context_get_state(ctx);
    while (PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY && remaining_us() > 0 && step()) {
      state = pa_context_get_state(ctx);
    }
    if (state == PA_CONTEXT_READY) {
      op = pa_context_get_source_info_list(ctx, on_source, &scan);
      while (op && !scan.done && remaining_us() > 0 && step()) {
      }
      if (scan.done)
        answer = scan.has_input ? PulseAnswer::HasInputSource : PulseAnswer::NoInputSource;
    } else if (state == PA_CONTEXT_FAILED && pa_context_errno(ctx) == PA_ERR_ACCESS) {
      answer = PulseAnswer::AccessDenied;
    }
  }
  if (op) {
    if (!scan.done) pa_operation_cancel(op);
    pa_operation_unref(op);
  }
  if (ctx) {
    pa_context_disconnect(ctx);
    pa_context_unref(ctx);
  }
  pa_mainloop_free(loop);
  return answer;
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
