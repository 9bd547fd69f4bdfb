// The GIF core shared by every GIF the program writes: one palette per frame from libimagequant,
// the file from giflib (screen, NETSCAPE2.0 loop, a graphics control block per frame). The
// headers of both libraries stay inside gif_encode.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_native::gif {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

// How hard the quantiser works: libimagequant quality range, speed 1 (best) .. 10 (fastest), and
// the dithering level 0..1.
struct QuantiseOptions {
  int min_quality = 0;
  int max_quality = 100;
  int speed = 1;
  float dithering = 1.0f;
  // Set from another thread to stop a quantisation under way (it then fails "aborted").
  const std::atomic<bool>* stop = nullptr;
};

// A frame reduced to its palette, placed at (x, y) on the screen.
struct IndexedFrame {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> indices;
  std::vector<Rgb> colors;
  int transparent = -1;  // palette entry of the transparent pixels, -1 for none
};

// Straight RGBA of width x height (rows packed): alpha 0 is transparent, every other pixel is
// taken as opaque. Errors are the quantiser's texts; sides above 65535 or 0 fail.
vexil_core::Result<IndexedFrame, std::string> quantise_rgba(const uint8_t* rgba, uint32_t width,
                                                            uint32_t height,
                                                            const QuantiseOptions& options);

enum class Disposal : uint8_t { keep = 1, background = 2 };

// A GIF being written, to memory or to a file. The first call is screen(); frames follow;
// close() ends the file. The destructor closes a file that is still open (its outcome dropped).
class Writer {
 public:
  static vexil_core::Result<Writer, std::string> to_memory();
  static vexil_core::Result<Writer, std::string> to_file(const char* path);
  Writer(Writer&&) noexcept;
  Writer& operator=(Writer&&) noexcept;
  ~Writer();

  // The logical screen and the loop-forever extension.
  vexil_core::Result<void, std::string> screen(uint32_t width, uint32_t height);
  vexil_core::Result<void, std::string> frame(const IndexedFrame& f, int delay_cs,
                                              Disposal disposal);
  vexil_core::Result<void, std::string> close();
  // The bytes of a memory writer (after close()).
  std::vector<uint8_t> take_bytes();

  struct Impl;  // giflib's state; public only for its write callback

 private:
  explicit Writer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexil_native::gif
