// Frames of an area recording as JPEG images (libturbojpeg): quality 80, 4:4:4, baseline with
// the standard Huffman tables, a JFIF header and nothing else.
#include <turbojpeg.h>

#include <memory>

#include "vexil_app/region_record/region_record.h"

namespace vexil_app::region_record {
namespace {

using vexil_core::Err;
using vexil_core::Result;

struct TjFree {
  void operator()(void* h) const { tjDestroy(h); }
};

std::string tj_text(void* h) { return tjGetErrorStr2(h); }

}  // namespace

std::vector<uint8_t> rgba_to_bgra(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out(bytes.size() / 4 * 4);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    out[i] = bytes[i + 2];
    out[i + 1] = bytes[i + 1];
    out[i + 2] = bytes[i];
    out[i + 3] = bytes[i + 3];
  }
  return out;
}

Result<RegionFrame, std::string> RegionFrame::from_bgra(uint64_t t_ms,
                                                        std::span<const uint8_t> bgra,
                                                        uint32_t width, uint32_t height) {
  std::unique_ptr<void, TjFree> tj(tjInitCompress());
  if (!tj) return Err{std::string(tjGetErrorStr2(nullptr))};
  if (uint64_t{width} * height * 4 > bgra.size()) {
    return Err{std::string("frame holds fewer bytes than its size")};
  }
  // The library takes int sides; anything past 65535 is refused by the format anyway.
  const int w = width > 65536 ? 65536 : static_cast<int>(width);
  const int h = height > 65536 ? 65536 : static_cast<int>(height);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  const int rc = tjCompress2(tj.get(), bgra.data(), w, w * 4, h, TJPF_BGRA, &out, &out_size,
                             TJSAMP_444, 80, 0);
  if (rc != 0 || width == 0 || height == 0 || width > 65535 || height > 65535) {
    std::string text = rc != 0 ? tj_text(tj.get()) : "JPEG image dimensions are out of range";
    tjFree(out);
    return Err{std::move(text)};
  }
  RegionFrame frame;
  frame.jpeg.assign(out, out + out_size);
  tjFree(out);
  frame.t_ms = t_ms;
  frame.width = width;
  frame.height = height;
  return frame;
}

Result<std::vector<uint8_t>, std::string> RegionFrame::decode_bgra(const RegionFrame& f) {
  std::unique_ptr<void, TjFree> tj(tjInitDecompress());
  if (!tj) return Err{std::string(tjGetErrorStr2(nullptr))};
  int w = 0;
  int h = 0;
  int subsamp = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(tj.get(), f.jpeg.data(), static_cast<unsigned long>(f.jpeg.size()), &w,
                          &h, &subsamp, &colorspace) != 0) {
    return Err{tj_text(tj.get())};
  }
  std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (tjDecompress2(tj.get(), f.jpeg.data(), static_cast<unsigned long>(f.jpeg.size()), out.data(),
                    w, w * 4, h, TJPF_BGRA, 0) != 0) {
    return Err{tj_text(tj.get())};
  }
  return out;
}

}  // namespace vexil_app::region_record
