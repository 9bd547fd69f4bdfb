#include "vexil_capture/wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

namespace vexil_capture::wav {

struct WavWriter::Outcome {
  std::optional<vexil_core::Result<uint64_t, IoError>> result;
};

namespace {

void put_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

IoError write_zero() {
  return IoError(std::make_error_code(std::errc::io_error), "failed to write whole buffer");
}

// Writes all of `bytes` at the file offset (pwrite when `at` is given), repeating interrupted and
// partial writes.
vexil_core::Result<void, IoError> write_all(int fd, const uint8_t* bytes, size_t n,
                                            std::optional<off_t> at = std::nullopt) {
  while (n > 0) {
    ssize_t w = at ? pwrite(fd, bytes, n, *at) : write(fd, bytes, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return vexil_core::Err{IoError::last_os_error()};
    }
    if (w == 0) return vexil_core::Err{write_zero()};
    bytes += w;
    n -= static_cast<size_t>(w);
    if (at) *at += w;
  }
  return {};
}

// Writes both size fields for `data_bytes` of samples.
vexil_core::Result<void, IoError> write_sizes(int fd, uint64_t data_bytes) {
  HeaderSizes sizes = header_sizes(data_bytes);
  uint8_t riff[4], data[4];
  put_u32(riff, sizes.riff);
  put_u32(data, sizes.data);
  if (auto r = write_all(fd, riff, 4, off_t{4}); !r.ok()) return r;
  return write_all(fd, data, 4, off_t{40});
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes the descriptor now; the close error, if any, is the last word on the data.
  vexil_core::Result<void, IoError> close_now() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return vexil_core::Err{IoError::last_os_error()};
    return {};
  }

 private:
  int fd_;
};

vexil_core::Result<uint64_t, IoError> write_file(const std::filesystem::path& path,
                                                 uint32_t sample_rate, uint16_t channels,
                                                 SampleChannel::Receiver& rx) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return vexil_core::Err{IoError::last_os_error()};

  std::vector<uint8_t> buf;
  buf.reserve(kBufferBytes);
  auto head = header(sample_rate, channels, 0);
  buf.assign(head.begin(), head.end());
  uint64_t on_disk = 0;  // bytes of the file written so far, header included
  using Clock = std::chrono::steady_clock;
  auto sizes_written_at = Clock::now();

  auto flush = [&]() -> vexil_core::Result<void, IoError> {
    if (auto r = write_all(fd.get(), buf.data(), buf.size()); !r.ok()) return r;
    on_disk += buf.size();
    buf.clear();
    // Keep the header near the data on disk, so a crash leaves a file that plays.
    auto now = Clock::now();
    if (on_disk > kHeaderBytes && now - sizes_written_at >= std::chrono::seconds(1)) {
      sizes_written_at = now;
      return write_sizes(fd.get(), on_disk - kHeaderBytes);
    }
    return {};
  };

  for (;;) {
    auto block = rx.recv();
    if (!block.ok()) break;  // every sender gone and the queue empty
    for (int16_t s : block.value()) {
      auto u = static_cast<uint16_t>(s);
      buf.push_back(static_cast<uint8_t>(u));
      buf.push_back(static_cast<uint8_t>(u >> 8));
      if (buf.size() >= kBufferBytes) {
        if (auto r = flush(); !r.ok()) return vexil_core::Err{r.error()};
      }
    }
  }
  if (!buf.empty()) {
    if (auto r = write_all(fd.get(), buf.data(), buf.size()); !r.ok())
      return vexil_core::Err{r.error()};
    on_disk += buf.size();
  }
  const uint64_t data_bytes = on_disk - kHeaderBytes;
  if (auto r = write_sizes(fd.get(), data_bytes); !r.ok()) return vexil_core::Err{r.error()};
  if (auto r = fd.close_now(); !r.ok()) return vexil_core::Err{r.error()};
  return data_bytes;
}

}  // namespace

vexil_core::Result<vexil_core::JoinHandle, CaptureError> spawn_audio_thread(
    std::string name, std::function<void()> body) {
  auto thread = vexil_core::spawn_named(name, std::move(body));
  if (thread.ok()) return std::move(thread).value();
  // Keep only the system's text after the thread helper's own prefix.
  std::string text = thread.error();
  const std::string prefix = "failed to spawn thread " + name + ": ";
  if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
  return vexil_core::Err{CaptureError::encoder("failed to spawn audio thread: " + text)};
}

HeaderSizes header_sizes(uint64_t data_bytes) {
  constexpr uint64_t kMax = 0xFFFFFFFFu;
  HeaderSizes s;
  s.riff = static_cast<uint32_t>(data_bytes >= kMax - 36 ? kMax : data_bytes + 36);
  s.data = static_cast<uint32_t>(data_bytes >= kMax ? kMax : data_bytes);
  return s;
}

std::array<uint8_t, kHeaderBytes> header(uint32_t sample_rate, uint16_t channels,
                                         uint64_t data_bytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  HeaderSizes sizes = header_sizes(data_bytes);
  uint8_t* p = h.data();
  std::copy_n("RIFF", 4, p);
  put_u32(p + 4, sizes.riff);
  std::copy_n("WAVE", 4, p + 8);
  std::copy_n("fmt ", 4, p + 12);
  put_u32(p + 16, 16);
  put_u16(p + 20, 1);
  put_u16(p + 22, channels);
  put_u32(p + 24, sample_rate);
  // Computed in 32 bits, as the field holds.
  put_u32(p + 28, sample_rate * uint32_t{channels} * 2u);
  put_u16(p + 32, static_cast<uint16_t>(channels * 2u));
  put_u16(p + 34, 16);
  std::copy_n("data", 4, p + 36);
  put_u32(p + 40, sizes.data);
  return h;
}

vexil_core::Result<WavWriter, CaptureError> WavWriter::spawn(std::filesystem::path path,
                                                             uint32_t sample_rate,
                                                             uint16_t channels,
                                                             SampleChannel::Receiver rx) {
  WavWriter w;
  w.outcome_ = std::make_shared<Outcome>();
  auto shared_rx = std::make_shared<SampleChannel::Receiver>(std::move(rx));
  auto thread = spawn_audio_thread("vexil-wav", [path = std::move(path), sample_rate, channels,
                                                 shared_rx, outcome = w.outcome_] {
    auto result = write_file(path, sample_rate, channels, *shared_rx);
    // Later sends fail from here on, and their blocks are dropped by the senders.
    SampleChannel::Receiver gone = std::move(*shared_rx);
    outcome->result = std::move(result);
  });
  if (!thread.ok()) return vexil_core::Err{thread.error()};
  w.thread_ = std::move(thread).value();
  return w;
}

vexil_core::Result<uint64_t, CaptureError> WavWriter::finish() && {
  auto joined = thread_.join();
  if (!joined.ok() || !outcome_ || !outcome_->result)
    return vexil_core::Err{CaptureError::encoder("audio writer thread panicked")};
  auto& result = *outcome_->result;
  if (!result.ok()) return vexil_core::Err{CaptureError::from_os(result.error())};
  return result.value();
}

}  // namespace vexil_capture::wav
