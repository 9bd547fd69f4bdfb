#include "native/png_stripes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "native/png_encode.h"

namespace vexil_native::png {

namespace {

// The settings libpng is given for every PNG of this program: level 2, Up filter (libpng picks
// the filtered strategy for filtered rows).
constexpr int kLevel = 2;
constexpr int kStrategy = Z_FILTERED;
constexpr uint8_t kFilterUp = 2;
// IDAT chunks of at most this many bytes.
constexpr size_t kChunkBytes = size_t{1} << 20;
constexpr unsigned kMaxThreads = 8;

// One straight-alpha RGBA row from BGRA (premultiplied or straight).
void rgba_row(const uint8_t* src, uint8_t* dst, uint32_t width, Alpha alpha) {
  for (uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
    const unsigned a = src[3];
    if (alpha == Alpha::Straight || a == 0 || a == 255) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    } else {
      dst[0] = uint8_t(std::min(255u, (src[2] * 255u + a / 2) / a));
      dst[1] = uint8_t(std::min(255u, (src[1] * 255u + a / 2) / a));
      dst[2] = uint8_t(std::min(255u, (src[0] * 255u + a / 2) / a));
    }
    dst[3] = uint8_t(a);
  }
}

struct Band {
  // Left uninitialised: deflate writes what is used, and pages never written are never touched.
  std::unique_ptr<uint8_t[]> deflated;
  size_t size = 0;
  uLong adler = 1;
  uLong length = 0;
  bool ok = false;
};

// Filters and deflates rows [first, last): the raw deflate data ends with a sync flush, or
// finishes the stream when `final`.
bool deflate_band(const uint8_t* bgra, uint32_t width, uint32_t first, uint32_t last, Alpha alpha,
                  bool final, Band& band, std::atomic<uint32_t>* rows_done) {
  const size_t stride = size_t{width} * 4;
  std::vector<uint8_t> previous(stride, 0), current(stride), filtered(stride + 1);
  if (first > 0) rgba_row(bgra + stride * (first - 1), previous.data(), width, alpha);
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, kStrategy) != Z_OK) return false;
  const uLong in_total = uLong((last - first) * (stride + 1));
  const size_t capacity = deflateBound(&z, in_total) + 64;
  band.deflated.reset(new uint8_t[capacity]);
  z.next_out = band.deflated.get();
  z.avail_out = uInt(capacity);
  bool ok = true;
  for (uint32_t y = first; y < last && ok; ++y) {
    rgba_row(bgra + stride * y, current.data(), width, alpha);
    filtered[0] = kFilterUp;
    for (size_t i = 0; i < stride; ++i) filtered[i + 1] = uint8_t(current[i] - previous[i]);
    std::swap(previous, current);
    band.adler = adler32(band.adler, filtered.data(), uInt(filtered.size()));
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    const int flush = y + 1 < last ? Z_NO_FLUSH : (final ? Z_FINISH : Z_SYNC_FLUSH);
    const int status = deflate(&z, flush);
    ok = z.avail_in == 0 && (status == Z_OK || status == Z_STREAM_END) &&
         (flush != Z_FINISH || status == Z_STREAM_END);
    if (rows_done != nullptr) rows_done->fetch_add(1, std::memory_order_relaxed);
  }
  band.size = z.total_out;
  band.length = in_total;
  deflateEnd(&z);
  band.ok = ok;
  return ok;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), bytes, bytes + 4);
}

// A chunk from its type and data; the CRC covers both.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  put_u32(out, uint32_t(size));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  put_u32(out, uint32_t(crc32(0, out.data() + at, uInt(size + 4))));
}

}  // namespace

bool encode_striped(const uint8_t* bgra, uint32_t width, uint32_t height, Alpha alpha,
                    std::vector<uint8_t>& out, std::string& error,
                    std::atomic<uint32_t>* rows_done) {
  try {
    const uint32_t count = (height + kStripeRows - 1) / kStripeRows;
    std::vector<Band> bands(count);
    std::atomic<uint32_t> next{0};
    auto work = [&] {
      for (uint32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
        const uint32_t first = i * kStripeRows;
        const uint32_t last = std::min(height, first + kStripeRows);
        try {
          deflate_band(bgra, width, first, last, alpha, i + 1 == count, bands[i], rows_done);
        } catch (const std::bad_alloc&) {
          bands[i].ok = false;
        }
      }
    };
    const unsigned threads =
        std::clamp(std::thread::hardware_concurrency(), 1u, std::min(kMaxThreads, count));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads: this one does the rest
      }
    }
    work();
    for (std::thread& t : pool) t.join();

    size_t deflated = 0;
    uLong adler = 1;
    for (const Band& band : bands) {
      if (!band.ok) {
        error = "out of memory or deflate failed";
        return false;
      }
      deflated += band.size;
      adler = adler32_combine(adler, band.adler, z_off_t(band.length));
    }
    // The zlib stream: header (deflate, 32 KiB window, the "fast" level class), the bands, the
    // Adler-32 of the filtered rows.
    std::vector<uint8_t> stream;
    stream.reserve(deflated + 6);
    stream.push_back(0x78);
    stream.push_back(0x5E);
    for (Band& band : bands) {
      stream.insert(stream.end(), band.deflated.get(), band.deflated.get() + band.size);
      band.deflated.reset();
    }
    put_u32(stream, uint32_t(adler));

    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.reserve(out.size() + stream.size() + stream.size() / kChunkBytes * 12 + 64);
    out.insert(out.end(), kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive, none
    put_chunk(out, "IHDR", header.data(), header.size());
    for (size_t at = 0; at < stream.size(); at += kChunkBytes)
      put_chunk(out, "IDAT", stream.data() + at, std::min(kChunkBytes, stream.size() - at));
    put_chunk(out, "IEND", nullptr, 0);
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
}

}  // namespace vexil_native::png
