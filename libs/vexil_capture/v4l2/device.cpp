#include "vexil_capture/v4l2/device.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace vexil_capture::v4l2 {

namespace {

constexpr uint32_t kBufferCount = 4;

std::string os_text(int err) { return std::system_category().message(err); }

// Text of a fixed-size, possibly unterminated C string field.
template <size_t N>
std::string field_text(const uint8_t (&field)[N]) {
  const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, N));
  return std::string(reinterpret_cast<const char*>(field), end ? size_t(end - field) : N);
}

// The value of a stepwise range closest to `want`.
uint32_t stepped(uint32_t want, uint32_t min, uint32_t max, uint32_t step) {
  if (max < min) return min;
  const uint32_t v = std::clamp(want, min, max);
  if (step <= 1) return v;
  const uint64_t k = (uint64_t(v - min) + step / 2) / step;
  return uint32_t(std::min<uint64_t>(min + k * step, max));
}

}  // namespace

std::optional<FrameFormat> frame_format_of(uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      return FrameFormat::Mjpeg;
    case V4L2_PIX_FMT_YUYV:
      return FrameFormat::Yuyv;
    case V4L2_PIX_FMT_NV12:
      return FrameFormat::Nv12;
    case V4L2_PIX_FMT_GREY:
      return FrameFormat::Grey;
    case V4L2_PIX_FMT_RGB24:
      return FrameFormat::Rgb24;
    case V4L2_PIX_FMT_BGR24:
      return FrameFormat::Bgr24;
    default:
      return std::nullopt;
  }
}

uint32_t fourcc_of(FrameFormat format) {
  switch (format) {
    case FrameFormat::Mjpeg:
      return V4L2_PIX_FMT_MJPEG;
    case FrameFormat::Yuyv:
      return V4L2_PIX_FMT_YUYV;
    case FrameFormat::Nv12:
      return V4L2_PIX_FMT_NV12;
    case FrameFormat::Grey:
      return V4L2_PIX_FMT_GREY;
    case FrameFormat::Rgb24:
      return V4L2_PIX_FMT_RGB24;
    case FrameFormat::Bgr24:
      return V4L2_PIX_FMT_BGR24;
  }
  return 0;
}

std::optional<FormatChoice> choose_format(const std::vector<FormatOption>& options,
                                          std::optional<uint32_t> fourcc, uint32_t width,
                                          uint32_t height, uint32_t fps) {
  std::optional<FormatChoice> best;
  std::pair<int64_t, double> best_key{std::numeric_limits<int64_t>::max(), 0};
  for (const FormatOption& o : options) {
    if (fourcc ? o.fourcc != *fourcc : !frame_format_of(o.fourcc)) continue;
    const int64_t size_distance =
        std::abs(int64_t(o.width) - width) + std::abs(int64_t(o.height) - height);
    // An option whose rate is unknown ranks behind every known rate of the same size.
    std::optional<std::pair<uint32_t, uint32_t>> interval;
    double rate_distance = 1e9;
    for (const auto& [num, den] : o.intervals) {
      if (num == 0) continue;
      const double d = std::abs(double(den) / num - fps);
      if (d < rate_distance) {
        rate_distance = d;
        interval = std::pair{num, den};
      }
    }
    const std::pair<int64_t, double> key{size_distance, rate_distance};
    if (!best || key < best_key) {
      best = FormatChoice{o.fourcc, o.width, o.height, interval};
      best_key = key;
    }
  }
  return best;
}

V4l2Backend::V4l2Backend(std::unique_ptr<V4l2Io> io) : io_(std::move(io)) {}

V4l2Backend::~V4l2Backend() { stop(); }

vexil_core::Result<std::vector<CameraInfo>, std::string> V4l2Backend::list() {
  std::vector<CameraInfo> out;
  for (uint32_t n : io_->video_nodes()) {
    const int fd = io_->open_node(n);
    if (fd < 0) continue;
    v4l2_capability cap{};
    if (io_->ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
      const uint32_t caps =
          (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
      if (caps & V4L2_CAP_VIDEO_CAPTURE) out.push_back({std::to_string(n), field_text(cap.card)});
    }
    io_->close(fd);
  }
  return out;
}

std::vector<FormatOption> V4l2Backend::format_options(uint32_t want_width, uint32_t want_height) {
  std::vector<FormatOption> out;
  for (uint32_t i = 0; i < 64; ++i) {
    v4l2_fmtdesc desc{};
    desc.index = i;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_->ioctl(fd_, VIDIOC_ENUM_FMT, &desc) != 0) break;
    for (uint32_t j = 0; j < 256; ++j) {
      v4l2_frmsizeenum size{};
      size.index = j;
      size.pixel_format = desc.pixelformat;
      if (io_->ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
      FormatOption o;
      o.fourcc = desc.pixelformat;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        o.width = size.discrete.width;
        o.height = size.discrete.height;
      } else {
        // A range: the wanted size, as close as the steps allow.
        o.width = stepped(want_width, size.stepwise.min_width, size.stepwise.max_width,
                          size.stepwise.step_width);
        o.height = stepped(want_height, size.stepwise.min_height, size.stepwise.max_height,
                           size.stepwise.step_height);
      }
      for (uint32_t k = 0; k < 64; ++k) {
        v4l2_frmivalenum ival{};
        ival.index = k;
        ival.pixel_format = desc.pixelformat;
        ival.width = o.width;
        ival.height = o.height;
        if (io_->ioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &ival) != 0) break;
        if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
          o.intervals.emplace_back(ival.discrete.numerator, ival.discrete.denominator);
        } else {
          o.intervals.emplace_back(ival.stepwise.min.numerator, ival.stepwise.min.denominator);
          o.intervals.emplace_back(ival.stepwise.max.numerator, ival.stepwise.max.denominator);
          break;
        }
      }
      out.push_back(std::move(o));
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
    }
  }
  return out;
}

vexil_core::Result<void, BackendError> V4l2Backend::fail_open(std::string text) {
  io_->close(fd_);
  fd_ = -1;
  return vexil_core::Err{BackendError{false, std::move(text)}};
}

vexil_core::Result<void, BackendError> V4l2Backend::open(uint32_t index,
                                                         const FormatRequest& request) {
  stop();
  const int fd = io_->open_node(index);
  if (fd < 0) {
    return vexil_core::Err{BackendError{fd == -EACCES || fd == -EPERM, os_text(-fd)}};
  }
  fd_ = fd;
  v4l2_capability cap{};
  if (int r = io_->ioctl(fd_, VIDIOC_QUERYCAP, &cap); r != 0) return fail_open(os_text(-r));
  const uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
    return fail_open("/dev/video" + std::to_string(index) + " is not a streaming video camera");
  }

  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  std::optional<FormatChoice> choice;
  if (!request.format) {
    // The camera's own choice, when the decoder reads it.
    if (int r = io_->ioctl(fd_, VIDIOC_G_FMT, &fmt); r != 0) return fail_open(os_text(-r));
    if (!frame_format_of(fmt.fmt.pix.pixelformat)) {
      choice = choose_format(format_options(request.width, request.height), std::nullopt,
                             request.width, request.height, request.frames_per_second);
      if (!choice) return fail_open("the camera offers no format that can be decoded");
    }
  } else {
    std::vector<FormatOption> options = format_options(request.width, request.height);
    choice = choose_format(options, fourcc_of(*request.format), request.width, request.height,
                           request.frames_per_second);
    if (!choice) return fail_open("the camera does not offer the requested pixel format");
  }
  if (choice) {
    fmt = {};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.pixelformat = choice->fourcc;
    fmt.fmt.pix.width = choice->width;
    fmt.fmt.pix.height = choice->height;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (int r = io_->ioctl(fd_, VIDIOC_S_FMT, &fmt); r != 0) return fail_open(os_text(-r));
    if (choice->interval) {
      v4l2_streamparm parm{};
      parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      parm.parm.capture.timeperframe.numerator = choice->interval->first;
      parm.parm.capture.timeperframe.denominator = choice->interval->second;
      (void)io_->ioctl(fd_, VIDIOC_S_PARM, &parm);  // a camera without rate control keeps its own
    }
  }
  const auto format = frame_format_of(fmt.fmt.pix.pixelformat);
  if (!format) return fail_open("the camera switched to a format that cannot be decoded");
  format_ = *format;
  width_ = fmt.fmt.pix.width;
  height_ = fmt.fmt.pix.height;
  return {};
}

vexil_core::Result<void, BackendError> V4l2Backend::start() {
  if (fd_ < 0) return vexil_core::Err{BackendError{false, "no camera is open"}};
  auto fail = [&](int err) { return vexil_core::Err{BackendError{false, os_text(err)}}; };
  v4l2_requestbuffers req{};
  req.count = kBufferCount;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (int r = io_->ioctl(fd_, VIDIOC_REQBUFS, &req); r != 0) return fail(-r);
  if (req.count == 0) return fail(ENOMEM);
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (int r = io_->ioctl(fd_, VIDIOC_QUERYBUF, &buf); r != 0) return fail(-r);
    void* data = io_->mmap(buf.length, fd_, off_t(buf.m.offset));
    if (!data) return fail(ENOMEM);
    buffers_.push_back({data, buf.length});
    if (int r = io_->ioctl(fd_, VIDIOC_QBUF, &buf); r != 0) return fail(-r);
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (int r = io_->ioctl(fd_, VIDIOC_STREAMON, &type); r != 0) return fail(-r);
  streaming_ = true;
  return {};
}

vexil_core::Result<std::optional<CameraFrame>, std::string> V4l2Backend::read(
    std::chrono::milliseconds timeout) {
  using R = vexil_core::Result<std::optional<CameraFrame>, std::string>;
  if (!streaming_) return vexil_core::Err{std::string("the camera is not streaming")};
  const int ready = io_->poll(fd_, int(std::clamp<int64_t>(timeout.count(), 0, 1000)));
  if (ready < 0) return vexil_core::Err{os_text(-ready)};
  if (ready == 0) return R(std::optional<CameraFrame>());
  v4l2_buffer buf{};
  buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buf.memory = V4L2_MEMORY_MMAP;
  if (int r = io_->ioctl(fd_, VIDIOC_DQBUF, &buf); r != 0) {
    if (r == -EAGAIN) return R(std::optional<CameraFrame>());
    return vexil_core::Err{os_text(-r)};
  }
  std::optional<CameraFrame> frame;
  if (buf.index < buffers_.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR)) {
    const Buffer& b = buffers_[buf.index];
    const size_t used = std::min<size_t>(buf.bytesused, b.length);
    const auto* bytes = static_cast<const uint8_t*>(b.data);
    frame = CameraFrame{format_, width_, height_, std::vector<uint8_t>(bytes, bytes + used)};
  }
  if (int r = io_->ioctl(fd_, VIDIOC_QBUF, &buf); r != 0) return vexil_core::Err{os_text(-r)};
  return R(std::move(frame));
}

void V4l2Backend::stop() {
  if (fd_ < 0) return;
  if (streaming_) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    (void)io_->ioctl(fd_, VIDIOC_STREAMOFF, &type);
    streaming_ = false;
  }
  for (const Buffer& b : buffers_) io_->munmap(b.data, b.length);
  if (!buffers_.empty()) {
    v4l2_requestbuffers req{};
    req.count = 0;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    (void)io_->ioctl(fd_, VIDIOC_REQBUFS, &req);
  }
  buffers_.clear();
  io_->close(fd_);
  fd_ = -1;
}

BackendFactory v4l2_backend_factory() {
  return [] { return std::make_unique<V4l2Backend>(system_v4l2_io()); };
}

}  // namespace vexil_capture::v4l2
