#include "vexil_capture/x11/screen_stream.h"

#include <time.h>
#include <xcb/composite.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "vexil_capture/pulse/system_stream.h"
#include "vexil_capture/sources.h"
#include "vexil_capture/x11/composite.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/displays.h"
#include "vexil_capture/x11/grab.h"
#include "vexil_capture/x11/paint_out.h"
#include "vexil_capture/x11/window_list.h"

namespace vexil_capture::x11 {

struct X11ScreenCapturer::StreamState {
  std::mutex mu;
  StreamConfiguration config;  // the tracker changes it, the grab thread reads it every tick
};

namespace {

using namespace std::chrono_literals;
using clock::monotonic_now_ns;

constexpr auto kTrackerPeriod = 200ms;
// How long a window that had to be redirected gets to repaint what was hidden until then.
constexpr auto kRepaintWait = 100ms;

CaptureError start_failed(const std::string& text) {
  return CaptureError::encoder("failed to start screen capture: " + text);
}

// An empty sink drops the events.
EventSink or_drop(EventSink sink) {
  if (sink) return sink;
  return [](CaptureEvent) {};
}

// Sleeps until `deadline_ns` on the monotonic clock (again after a signal).
void sleep_until(int64_t deadline_ns) {
  timespec ts{static_cast<time_t>(deadline_ns / 1'000'000'000),
              static_cast<long>(deadline_ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// The deadline of the next tick: one period after `previous`. A tick whose slot has passed (the
// deadline of the tick after it has come too) is skipped, with every other passed tick: ticks are
// never run in a burst. A tick that is late within its own slot (scheduling jitter) runs at once.
int64_t next_deadline(int64_t previous, int64_t period, int64_t now) {
  int64_t next = previous + period;
  if (now - next >= period) next += ((now - next) / period + 1) * period;
  return next;
}

// Draws a premultiplied ARGB image (the XFixes cursor) over BGRA pixels with its top-left corner
// at (left, top); what lies outside the frame is cut off.
void composite_cursor(uint8_t* bgra, uint32_t width, uint32_t height, const uint32_t* argb,
                      uint32_t cw, uint32_t ch, int64_t left, int64_t top) {
  for (uint32_t cy = 0; cy < ch; ++cy) {
    const int64_t y = top + cy;
    if (y < 0 || y >= height) continue;
    for (uint32_t cx = 0; cx < cw; ++cx) {
      const int64_t x = left + cx;
      if (x < 0 || x >= width) continue;
      const uint32_t p = argb[size_t(cy) * cw + cx];
      const uint32_t a = p >> 24;
      if (a == 0) continue;
      uint8_t* d = bgra + (uint64_t(y) * width + uint64_t(x)) * 4;
      const uint32_t src[3] = {p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff};  // B, G, R
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = src[k] + (d[k] * (255 - a) + 127) / 255;
        d[k] = static_cast<uint8_t>(std::min(v, 255u));
      }
    }
  }
}

size_t frame_bytes(uint32_t width, uint32_t height) { return size_t(width) * height * 4; }

void run_grab_loop(StreamReader& reader, X11ScreenCapturer::StreamState& state, VideoOutput& output,
                   const std::atomic<bool>& stop) {
  int64_t deadline = monotonic_now_ns();
  while (!stop.load()) {
    StreamConfiguration config;
    {
      std::lock_guard lock(state.mu);
      config = state.config;
    }
    if (std::optional<BgraImage> image = reader.read(config)) {
      // The frame is stamped when its pixels are in hand: its presentation time and its time on
      // the recording clock. (Stamping before the read would count the first frame's setup of
      // the shared segment in.)
      const int64_t grabbed_at = monotonic_now_ns();
      output.deliver(std::move(image->pixels), image->width, image->height, grabbed_at / 1e9,
                     grabbed_at);
    }
    const int64_t period = 1'000'000'000 / std::clamp<uint32_t>(config.frames_per_second, 1, 60);
    deadline = next_deadline(deadline, period, monotonic_now_ns());
    sleep_until(deadline);
  }
  // The buffers the sink gave back are of no use once the stream ends.
  spare_pixels::clear();
}

// The window-size tracker: moves update the rectangle, resizes the stream's size.
void run_size_tracker(ContentProvider& provider, uint64_t window, double scale,
                      std::shared_ptr<X11ScreenCapturer::RectSlot> rect,
                      std::shared_ptr<X11ScreenCapturer::StreamState> state,
                      std::pair<uint32_t, uint32_t> applied, const std::atomic<bool>& stop) {
  if (stop.load()) return;
  Rect last{};
  while (true) {
    std::this_thread::sleep_for(kTrackerPeriod);
    if (stop.load()) return;
    auto bounds = sources::window_bounds(provider, window);
    if (!bounds) continue;
    auto side = [&](double points) {
      return std::max<uint32_t>(static_cast<uint32_t>(std::round(scale * points)), 2);
    };
    const std::pair<uint32_t, uint32_t> size{side(bounds->width), side(bounds->height)};
    const bool moved = std::abs(bounds->x - last.x) > 0.5 || std::abs(bounds->y - last.y) > 0.5 ||
                       std::abs(bounds->width - last.width) > 0.5 ||
                       std::abs(bounds->height - last.height) > 0.5;
    const bool resized = size != applied;
    if (!moved && !resized) continue;
    if (resized) {
      // The grab thread takes the new size at its next tick.
      std::lock_guard lock(state->mu);
      const StreamConfiguration next =
          stream_configuration(size.first, size.second, state->config.captures_audio);
      state->config.width = next.width;
      state->config.height = next.height;
      applied = size;
    }
    {
      std::lock_guard lock(rect->mu);
      rect->rect = *bounds;
    }
    last = *bounds;
    if (stop.load()) return;
  }
}

}  // namespace

struct StreamReader::Impl {
  Impl(std::unique_ptr<Connection> conn, Source source)
      : conn_(std::move(conn)), grabber_(std::make_unique<ImageGrabber>(*conn_)), source_(source) {
    const xcb_screen_t& screen = conn_->screen();
    root_format_ = pixel_format(*conn_, screen.root_depth, screen.root_visual);
    if (conn_->has_extension(&xcb_xfixes_id)) {
      auto v = reply(xcb_xfixes_query_version_reply, conn_->raw(),
                     xcb_xfixes_query_version(conn_->raw(), 4, 0));
      xfixes_ = v && v->major_version >= 1;
    }
    // A window stream reads the window alone; the screen has our windows to leave out.
    if (!source_.window) paint_out_ = std::make_unique<OwnWindowsPaintOut>(*conn_, *grabber_);
  }

  ~Impl() {
    xcb_connection_t* c = conn_->raw();
    if (pixmap_) xcb_free_pixmap(c, *pixmap_);
    if (redirected_)
      xcb_composite_unredirect_window(c, redirected_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
    paint_out_.reset();
    grabber_.reset();  // its segment is detached on the connection
  }

  // One frame of `config`'s size; none when nothing can be read now (the tick is skipped).
  std::optional<BgraImage> read(const StreamConfiguration& config) {
    int64_t origin_x = source_.x, origin_y = source_.y;
    std::optional<BgraImage> image =
        source_.window ? read_window(config, origin_x, origin_y) : read_root(config);
    if (image && config.shows_cursor) draw_cursor(*image, origin_x, origin_y);
    return image;
  }

  std::optional<BgraImage> read_root(const StreamConfiguration& config) {
    if (!root_format_) return std::nullopt;
    auto image =
        grabber_->grab(conn_->root(), *root_format_, source_.x, source_.y, config.width,
                       config.height, spare_pixels::take(frame_bytes(config.width, config.height)));
    if (!image.ok()) return std::nullopt;
    BgraImage frame = std::move(image).value();
    if (paint_out_) paint_out_->apply(frame, source_.x, source_.y);
    return frame;
  }

  std::optional<BgraImage> read_window(const StreamConfiguration& config, int64_t& origin_x,
                                       int64_t& origin_y) {
    xcb_connection_t* c = conn_->raw();
    const xcb_window_t w = source_.id;
    auto top = top_level_of(*conn_, w);
    if (!top) return std::nullopt;  // closed: no frames, the last rectangle stays
    auto geo_cookie = xcb_get_geometry(c, w);
    auto top_geo_cookie = xcb_get_geometry(c, *top);
    auto in_top_cookie = xcb_translate_coordinates(c, w, *top, 0, 0);
    auto in_root_cookie = xcb_translate_coordinates(c, w, conn_->root(), 0, 0);
    auto geo = reply(xcb_get_geometry_reply, c, geo_cookie);
    auto top_geo = reply(xcb_get_geometry_reply, c, top_geo_cookie);
    auto in_top = reply(xcb_translate_coordinates_reply, c, in_top_cookie);
    auto in_root = reply(xcb_translate_coordinates_reply, c, in_root_cookie);
    if (!geo || !top_geo || !in_top || !in_root) return std::nullopt;
    origin_x = in_root->dst_x;
    origin_y = in_root->dst_y;

    if (*top != top_ || top_geo->width != pixmap_w_ || top_geo->height != pixmap_h_ || !pixmap_) {
      if (!name_pixmap(*top, top_geo->depth)) return std::nullopt;
      pixmap_w_ = top_geo->width;
      pixmap_h_ = top_geo->height;
    }
    if (!window_format_) return std::nullopt;
    const uint32_t gw = std::min<uint32_t>(config.width, geo->width);
    const uint32_t gh = std::min<uint32_t>(config.height, geo->height);
    // The pixmap includes the top-level window's border.
    auto grabbed = grabber_->grab(*pixmap_, *window_format_, in_top->dst_x + top_geo->border_width,
                                  in_top->dst_y + top_geo->border_width, gw, gh,
                                  spare_pixels::take(frame_bytes(gw, gh)));
    if (!grabbed.ok()) {
      // The pixmap may belong to an earlier size of the window: name it again next time.
      forget_pixmap();
      return std::nullopt;
    }
    BgraImage image = std::move(grabbed).value();
    if (image.width == config.width && image.height == config.height) return image;
    // The window shrank before the tracker saw it: keep the stream's size, black beyond.
    BgraImage padded;
    padded.width = config.width;
    padded.height = config.height;
    padded.pixels.assign(size_t(config.width) * config.height * 4, 0);
    for (size_t i = 3; i < padded.pixels.size(); i += 4) padded.pixels[i] = 0xff;
    for (uint32_t y = 0; y < image.height; ++y) {
      std::memcpy(&padded.pixels[size_t(y) * config.width * 4],
                  &image.pixels[size_t(y) * image.width * 4], size_t(image.width) * 4);
    }
    return padded;
  }

  bool name_pixmap(xcb_window_t top, uint8_t depth) {
    xcb_connection_t* c = conn_->raw();
    forget_pixmap();
    if (top != top_ && redirected_) {
      xcb_composite_unredirect_window(c, redirected_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
      redirected_ = 0;
    }
    top_ = top;
    auto attr = reply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, top));
    if (!attr) return false;
    window_format_ = pixel_format(*conn_, depth, attr->visual);
    pixmap_ = name_window_pixmap(*conn_, top);  // a compositor may have redirected it already
    if (!pixmap_ && !redirected_) {
      Reply<xcb_generic_error_t> error(xcb_request_check(
          c, xcb_composite_redirect_window_checked(c, top, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
      if (error) return false;
      redirected_ = top;
      std::this_thread::sleep_for(kRepaintWait);
      pixmap_ = name_window_pixmap(*conn_, top);
    }
    return pixmap_.has_value();
  }

  void forget_pixmap() {
    if (pixmap_) xcb_free_pixmap(conn_->raw(), *pixmap_);
    pixmap_.reset();
  }

  void draw_cursor(BgraImage& image, int64_t origin_x, int64_t origin_y) {
    if (!xfixes_) return;
    xcb_connection_t* c = conn_->raw();
    auto cursor = reply(xcb_xfixes_get_cursor_image_reply, c, xcb_xfixes_get_cursor_image(c));
    if (!cursor) return;
    const uint32_t cw = cursor->width, ch = cursor->height;
    if (uint64_t(xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get())) <
        uint64_t(cw) * ch) {
      return;
    }
    composite_cursor(image.pixels.data(), image.width, image.height,
                     xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), cw, ch,
                     int64_t(cursor->x) - cursor->xhot - origin_x,
                     int64_t(cursor->y) - cursor->yhot - origin_y);
  }

  std::unique_ptr<Connection> conn_;
  std::unique_ptr<ImageGrabber> grabber_;          // destroyed before the connection
  std::unique_ptr<OwnWindowsPaintOut> paint_out_;  // display and area streams
  Source source_;
  std::optional<PixelFormat> root_format_;
  bool xfixes_ = false;
  // Window streams.
  xcb_window_t top_ = 0;
  xcb_window_t redirected_ = 0;  // redirected by us, undone at the end
  std::optional<xcb_pixmap_t> pixmap_;
  std::optional<PixelFormat> window_format_;
  uint32_t pixmap_w_ = 0, pixmap_h_ = 0;
};

StreamReader::StreamReader(std::unique_ptr<Connection> conn, Source source)
    : impl_(std::make_unique<Impl>(std::move(conn), source)) {}

StreamReader::~StreamReader() = default;

std::optional<BgraImage> StreamReader::read(const StreamConfiguration& config) {
  return impl_->read(config);
}

X11ScreenCapturer::X11ScreenCapturer(CaptureBackend backend, clock::SessionClock clock,
                                     CaptureFilterOptions options, std::optional<int32_t> owner_pid,
                                     std::string display_name)
    : backend_(backend),
      clock_(clock),
      options_(options),
      owner_pid_(owner_pid),
      display_name_(std::move(display_name)) {}

X11ScreenCapturer::~X11ScreenCapturer() {
  (void)stop();
  if (monitor_) monitor_->stop();
}

vexil_core::Result<void, std::string> X11ScreenCapturer::halt(std::optional<Worker>& worker) {
  if (!worker) return {};
  worker->stop->store(true);
  auto joined = worker->thread.join();
  worker.reset();
  return joined;
}

CaptureStatus X11ScreenCapturer::warmup() {
  auto content = backend_.cache.cached_shareable_content();
  if (!content.ok()) return vexil_core::Err{std::move(content).error()};
  return {};
}

CaptureStatus X11ScreenCapturer::attach_events(EventSink sink) {
  if (monitor_) return {};
  monitor_ = InputMonitor::start(clock_.start_ns(), or_drop(std::move(sink)), owner_pid_);
  return {};
}

CaptureStatus X11ScreenCapturer::start(const CaptureTarget& target, FrameSink frames,
                                       EventSink events) {
  // A stream already running is stopped and joined first: two grab threads never run at once.
  (void)halt(size_tracker_);
  stop_audio();
  (void)halt(stream_);
  stream_state_.reset();

  // 1. What may be captured. A window that opened after the cache was filled is looked up afresh.
  ContentHandle content;
  if (auto* w = std::get_if<CaptureTarget::Window>(&target.value)) {
    auto cached = backend_.cache.cached_shareable_content();
    auto lists = [&](const ContentHandle& c) {
      return std::any_of(c->windows.begin(), c->windows.end(),
                         [&](const ContentWindow& cw) { return cw.id == w->id; });
    };
    if (cached.ok() && lists(cached.value())) {
      content = std::move(cached).value();
    } else {
      auto fresh = backend_.provider.shareable_content(/*on_screen_only=*/false);
      if (!fresh.ok()) {
        return vexil_core::Err{CaptureError::permission_denied(kScreenRecordingPermission)};
      }
      backend_.cache.store_shareable_content(fresh.value());
      content = std::make_shared<const ShareableContent>(std::move(fresh).value());
    }
  } else {
    auto cached = backend_.cache.cached_shareable_content();
    if (!cached.ok()) return vexil_core::Err{std::move(cached).error()};
    content = std::move(cached).value();
  }

  // 2. to 4. The plan, its rectangle and the stream's size.
  auto planned = build_filter(target, *content, options_, backend_.provider);
  if (!planned.ok()) return vexil_core::Err{std::move(planned).error()};
  const CapturePlan& plan = planned.value();
  {
    std::lock_guard lock(rect_->mu);
    rect_->rect = plan.rect;
  }
  StreamConfiguration config =
      stream_configuration(plan.pixel_width, plan.pixel_height, stream_carries_audio());
  config.frames_per_second = std::clamp<uint32_t>(tuning_.frames_per_second, 1, 60);
  config.shows_cursor = tuning_.shows_cursor;

  StreamReader::Source source;
  const bool window_target = plan.filter.kind == ContentFilter::Kind::Window;
  if (window_target) {
    source.window = true;
    source.id = static_cast<xcb_window_t>(plan.filter.window);
  } else {
    // The stream reads root pixels: the plan's global points are mapped through their display.
    const Point origin = points_to_pixels(content->displays, Point{plan.rect.x, plan.rect.y});
    source.x = static_cast<int32_t>(std::floor(origin.x + 1e-6));
    source.y = static_cast<int32_t>(std::floor(origin.y + 1e-6));
  }

  // 5. to 9. The grab thread on its own connection.
  auto conn = Connection::open(display_name_);
  if (!conn.ok()) return vexil_core::Err{start_failed(conn.error())};
  auto state = std::make_shared<StreamState>();
  state->config = config;
  auto output = std::make_shared<VideoOutput>(std::move(frames), clock_.start_ns());
  auto reader = std::make_shared<StreamReader>(std::move(conn).value(), source);
  auto stop_flag = std::make_shared<std::atomic<bool>>(false);
  auto spawned = vexil_core::spawn_named("vexil-screen-stream", [reader, state, output, stop_flag] {
    run_grab_loop(*reader, *state, *output, *stop_flag);
  });
  reader.reset();  // the thread owns the reader (and its connection) now
  if (!spawned.ok()) return vexil_core::Err{start_failed(spawned.error())};
  stream_ = Worker{stop_flag, std::move(spawned).value()};
  stream_state_ = state;

  // 10. System audio beside the video.
  if (auto audio = start_audio(content); !audio.ok()) {
    (void)halt(stream_);
    stream_state_.reset();
    return audio;
  }

  // 11. The input-event monitor, unless attach_events started one.
  if (!monitor_) {
    monitor_ = InputMonitor::start(clock_.start_ns(), or_drop(std::move(events)), owner_pid_);
  }

  // 12. A recorded window is followed as it moves and resizes.
  if (window_target) {
    const ContentDisplay& display = content->displays[plan.filter.display];
    double scale = display.pixel_width / std::max(display.bounds.width, 1.0);
    if (!std::isfinite(scale) || scale < 1.0) scale = 2.0;
    auto tracker_stop = std::make_shared<std::atomic<bool>>(false);
    auto tracker = vexil_core::spawn_named(
        "vexil-win-size",
        [&provider = backend_.provider, window = plan.filter.window, scale, rect = rect_, state,
         applied = std::pair{plan.pixel_width, plan.pixel_height}, tracker_stop] {
          run_size_tracker(provider, window, scale, rect, state, applied, *tracker_stop);
        });
    // Without a tracker the recording goes on at the first size.
    if (tracker.ok()) size_tracker_ = Worker{tracker_stop, std::move(tracker).value()};
  }
  return {};
}

CaptureStatus X11ScreenCapturer::stop() {
  (void)halt(size_tracker_);
  stop_audio();
  if (stream_) {
    auto joined = halt(stream_);
    stream_state_.reset();
    if (!joined.ok()) {
      return vexil_core::Err{
          CaptureError::encoder("failed to stop screen capture: " + joined.error())};
    }
  }
  if (monitor_) {
    monitor_->stop();
    monitor_.reset();
  }
  return {};
}

std::optional<Rect> X11ScreenCapturer::capture_rect() const {
  std::lock_guard lock(rect_->mu);
  return rect_->rect;
}

std::optional<std::string_view> X11ScreenCapturer::input_warning() const {
  if (!monitor_) return std::nullopt;
  return monitor_->warning();
}

std::optional<StreamConfiguration> X11ScreenCapturer::configuration() const {
  if (!stream_state_) return std::nullopt;
  std::lock_guard lock(stream_state_->mu);
  return stream_state_->config;
}

void X11ScreenCapturer::set_frame_rate(uint32_t fps) {
  if (!stream_state_) return;
  std::lock_guard lock(stream_state_->mu);
  stream_state_->config.frames_per_second = std::clamp<uint32_t>(fps, 1, 60);
}

void X11ScreenCapturer::set_audio_sink(AudioSink sink) {
  audio_sink_ = std::make_shared<AudioSinkSlot>(std::move(sink));
}

void X11ScreenCapturer::set_audio_app(std::optional<std::string> bundle_id) {
  if (bundle_id && bundle_id->empty()) bundle_id.reset();
  audio_app_ = std::move(bundle_id);
}

void X11ScreenCapturer::prime_audio() {
  auto content = backend_.cache.cached_shareable_content();
  if (content.ok())
    pulse::prime_audio_stream(*content.value(), audio_app_, *pulse::server_backend());
}

CaptureStatus X11ScreenCapturer::start_audio_only(const CaptureTarget& target) {
  auto content = backend_.cache.cached_shareable_content();
  if (!content.ok()) return vexil_core::Err{std::move(content).error()};
  auto planned = build_filter(target, *content.value(), options_, backend_.provider);
  if (!planned.ok()) return vexil_core::Err{std::move(planned).error()};
  {
    std::lock_guard lock(rect_->mu);
    rect_->rect = planned.value().rect;
  }
  return start_audio(content.value());
}

CaptureStatus X11ScreenCapturer::start_audio(const ContentHandle& content) {
  if (!audio_sink_) return {};
  stop_audio();  // a stream already there goes first
  auto stream = pulse::start_audio_stream_or_all_apps(*content, audio_app_, audio_sink_, clock_,
                                                      *pulse::server_backend());
  if (!stream.ok()) return vexil_core::Err{std::move(stream).error()};
  audio_stream_ = std::move(stream).value();
  return {};
}

void X11ScreenCapturer::stop_audio() { audio_stream_.reset(); }

}  // namespace vexil_capture::x11
