#include "vexil_capture/x11/grab.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexil_capture::x11 {

namespace {

// Position of the lowest set bit and number of bits of a channel mask.
struct Channel {
  uint32_t shift = 0;
  uint32_t bits = 0;
};
Channel channel_of(uint32_t mask) {
  if (mask == 0) return {};
  return {static_cast<uint32_t>(std::countr_zero(mask)),
          static_cast<uint32_t>(std::popcount(mask))};
}

uint8_t channel_value(uint32_t pixel, Channel ch) {
  if (ch.bits == 0) return 0;
  const uint32_t max = ch.bits >= 32 ? 0xffffffffu : (1u << ch.bits) - 1;
  const uint32_t v = (pixel >> ch.shift) & max;
  if (ch.bits >= 8) return static_cast<uint8_t>(v >> (ch.bits - 8));
  return static_cast<uint8_t>((v * 255 + max / 2) / max);  // widen 5 or 6 bits to 8
}

constexpr size_t kPageRound = 1 << 20;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

// `into` sized to hold `bytes`. A buffer too small for them is replaced by a fresh one whose pages
// the kernel maps in one call: touched page by page, a full-screen still takes thousands of page
// faults, which cost tens of milliseconds on a virtual machine. Where the kernel cannot, the pages
// come on first touch as before.
std::vector<uint8_t> sized_pixels(std::vector<uint8_t> into, size_t bytes) {
  if (into.capacity() < bytes) {
    into = {};
    into.reserve(bytes);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(into.data());
    const uintptr_t first = (start + page - 1) & ~(page - 1);
    const uintptr_t end = (start + bytes) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
  into.resize(bytes);
  return into;
}

}  // namespace

std::optional<PixelFormat> pixel_format(const Connection& conn, uint8_t depth,
                                        xcb_visualid_t visual) {
  const xcb_setup_t* setup = xcb_get_setup(conn.raw());
  PixelFormat fmt;
  fmt.depth = depth;
  fmt.lsb_first = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  bool found_format = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == depth) {
      fmt.bits_per_pixel = it.data->bits_per_pixel;
      fmt.scanline_pad = it.data->scanline_pad;
      found_format = true;
      break;
    }
  }
  if (!found_format) return std::nullopt;
  for (auto d = xcb_screen_allowed_depths_iterator(&conn.screen()); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != visual) continue;
      if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
          v.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) {
        return std::nullopt;
      }
      fmt.red_mask = v.data->red_mask;
      fmt.green_mask = v.data->green_mask;
      fmt.blue_mask = v.data->blue_mask;
      return fmt;
    }
  }
  return std::nullopt;
}

uint64_t zpixmap_stride(const PixelFormat& fmt, uint32_t width) {
  const uint64_t pad = fmt.scanline_pad ? fmt.scanline_pad : 8;
  const uint64_t bits = uint64_t(width) * fmt.bits_per_pixel;
  return (bits + pad - 1) / pad * pad / 8;
}

void copy_bgrx_opaque(const uint8_t* src, uint64_t src_stride, uint32_t width, uint32_t height,
                      uint8_t* dst) {
  uint64_t row_bytes = uint64_t(width) * 4;
  if (src_stride == row_bytes) {  // rows without padding: one run over the whole image
    row_bytes *= height;
    height = height > 0 ? 1 : 0;
  }
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + src_stride * y;
    uint8_t* d = dst + row_bytes * y;
    uint64_t i = 0;
#if defined(__SSE2__)
    // Sixteen pixels a turn: the copy and the alpha byte in one pass over the row.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 64 <= row_bytes; i += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
      const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(a, alpha));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), _mm_or_si128(b, alpha));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), _mm_or_si128(c, alpha));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), _mm_or_si128(e, alpha));
    }
#endif
    for (; i < row_bytes; i += 4) {
      uint32_t p;
      std::memcpy(&p, s + i, 4);
      p |= 0xff000000u;
      std::memcpy(d + i, &p, 4);
    }
  }
}

bool zpixmap_to_bgra(const uint8_t* src, size_t src_size, const PixelFormat& fmt, uint32_t width,
                     uint32_t height, uint8_t* dst) {
  const uint32_t bpp = fmt.bits_per_pixel;
  if (bpp != 16 && bpp != 24 && bpp != 32) return false;
  const uint64_t stride = zpixmap_stride(fmt, width);
  if (height > 0 && (stride * (height - 1) + uint64_t(width) * (bpp / 8) > src_size)) return false;

  const bool host_lsb = std::endian::native == std::endian::little;
  const bool standard = bpp == 32 && fmt.lsb_first == host_lsb && fmt.red_mask == 0xff0000 &&
                        fmt.green_mask == 0x00ff00 && fmt.blue_mask == 0x0000ff && host_lsb;
  if (standard) {
    copy_bgrx_opaque(src, stride, width, height, dst);
    return true;
  }

  const Channel r = channel_of(fmt.red_mask);
  const Channel g = channel_of(fmt.green_mask);
  const Channel b = channel_of(fmt.blue_mask);
  const uint32_t bytes = bpp / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + stride * y;
    uint8_t* d = dst + uint64_t(width) * 4 * y;
    for (uint32_t x = 0; x < width; ++x, s += bytes, d += 4) {
      uint32_t p = 0;
      for (uint32_t k = 0; k < bytes; ++k) {
        const uint32_t byte = fmt.lsb_first ? s[k] : s[bytes - 1 - k];
        p |= byte << (8 * k);
      }
      d[0] = channel_value(p, b);
      d[1] = channel_value(p, g);
      d[2] = channel_value(p, r);
      d[3] = 0xff;
    }
  }
  return true;
}

ImageGrabber::ImageGrabber(const Connection& conn, bool use_shm)
    : conn_(conn), shm_ok_(use_shm && conn.has_extension(&xcb_shm_id)) {
  if (!shm_ok_) return;
  // Segments are passed as file descriptors (MIT-SHM 1.2).
  auto version = reply(xcb_shm_query_version_reply, conn.raw(), xcb_shm_query_version(conn.raw()));
  shm_ok_ = version && (version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 2));
}

ImageGrabber::~ImageGrabber() { release_segment(); }

bool ImageGrabber::uses_shm() const {
  std::lock_guard lock(mu_);
  return shm_ok_;
}

void ImageGrabber::release_segment() {
  if (seg_ != 0) {
    xcb_shm_detach(conn_.raw(), seg_);
    xcb_flush(conn_.raw());
    seg_ = 0;
  }
  if (mem_) {
    munmap(mem_, mem_size_);
    mem_ = nullptr;
    mem_size_ = 0;
  }
}

bool ImageGrabber::ensure_segment(size_t bytes) {
  if (seg_ != 0 && mem_size_ >= bytes) return true;
  release_segment();
  const size_t size = (bytes + kPageRound - 1) / kPageRound * kPageRound;
  int fd = memfd_create("vexil-grab", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return false;
  }
  void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem == MAP_FAILED) {
    close(fd);
    return false;
  }
  const uint32_t seg = xcb_generate_id(conn_.raw());
  // xcb sends the descriptor and closes it.
  auto error = Reply<xcb_generic_error_t>(
      xcb_request_check(conn_.raw(), xcb_shm_attach_fd_checked(conn_.raw(), seg, fd, 0)));
  if (error) {
    munmap(mem, size);
    return false;
  }
  seg_ = seg;
  mem_ = static_cast<uint8_t*>(mem);
  mem_size_ = size;
  return true;
}

vexil_core::Result<BgraImage, std::string> ImageGrabber::grab(xcb_drawable_t drawable,
                                                              const PixelFormat& fmt, int32_t x,
                                                              int32_t y, uint32_t width,
                                                              uint32_t height,
                                                              std::vector<uint8_t> into) {
  if (width == 0 || height == 0 || width > 32767 || height > 32767 || x < -32768 || x > 32767 ||
      y < -32768 || y > 32767) {
    return vexil_core::Err{"cannot grab " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels at " + std::to_string(x) + ", " + std::to_string(y)};
  }
  const uint64_t bytes = zpixmap_stride(fmt, width) * height;
  std::lock_guard lock(mu_);
  if (shm_ok_) {
    if (ensure_segment(bytes)) {
      return grab_shm(drawable, fmt, int16_t(x), int16_t(y), uint16_t(width), uint16_t(height),
                      bytes, std::move(into));
    }
    shm_ok_ = false;  // a remote server, or no shared memory: stay on the plain path
  }
  return grab_plain(drawable, fmt, int16_t(x), int16_t(y), uint16_t(width), uint16_t(height),
                    std::move(into));
}

vexil_core::Result<BgraImage, std::string> ImageGrabber::grab_shm(xcb_drawable_t drawable,
                                                                  const PixelFormat& fmt, int16_t x,
                                                                  int16_t y, uint16_t width,
                                                                  uint16_t height, size_t bytes,
                                                                  std::vector<uint8_t> into) {
  Reply<xcb_generic_error_t> error;
  auto r = reply(xcb_shm_get_image_reply, conn_.raw(),
                 xcb_shm_get_image(conn_.raw(), drawable, x, y, width, height, ~0u,
                                   XCB_IMAGE_FORMAT_Z_PIXMAP, seg_, 0),
                 &error);
  if (!r) {
    return vexil_core::Err{"the X server refused the image (error " +
                           std::to_string(error ? error->error_code : 0) + ")"};
  }
  BgraImage image;
  image.width = width;
  image.height = height;
  image.pixels = sized_pixels(std::move(into), size_t(width) * height * 4);
  if (!zpixmap_to_bgra(mem_, std::min<size_t>(bytes, r->size), fmt, width, height,
                       image.pixels.data())) {
    return vexil_core::Err{std::string("cannot read the image data of the X server")};
  }
  return image;
}

vexil_core::Result<BgraImage, std::string> ImageGrabber::grab_plain(xcb_drawable_t drawable,
                                                                    const PixelFormat& fmt,
                                                                    int16_t x, int16_t y,
                                                                    uint16_t width, uint16_t height,
                                                                    std::vector<uint8_t> into) {
  Reply<xcb_generic_error_t> error;
  auto r = reply(
      xcb_get_image_reply, conn_.raw(),
      xcb_get_image(conn_.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u),
      &error);
  if (!r) {
    return vexil_core::Err{"the X server refused the image (error " +
                           std::to_string(error ? error->error_code : 0) + ")"};
  }
  BgraImage image;
  image.width = width;
  image.height = height;
  image.pixels = sized_pixels(std::move(into), size_t(width) * height * 4);
  const int len = xcb_get_image_data_length(r.get());
  if (!zpixmap_to_bgra(xcb_get_image_data(r.get()), len > 0 ? size_t(len) : 0, fmt, width, height,
                       image.pixels.data())) {
    return vexil_core::Err{std::string("cannot read the image data of the X server")};
  }
  return image;
}

}  // namespace vexil_capture::x11
