// The animated WebP writer of area-recording exports: libwebp's animation encoder, lossy, every
// frame of the first frame's size, each placed at its recording time; the file is written in one
// piece at the finish.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "native/region_writers.h"
#include "native/region_writers_internal.h"

extern "C" {
#include <webp/encode.h>
#include <webp/mux.h>
}

using vexil_native::region_writers::fail;
using vexil_native::region_writers::put_error;

namespace {
constexpr int32_t kMinFrameMs = 20;
}

struct VexilRegionWebp {
  std::string path;
  int32_t remaining = 0;
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config{};
  int32_t width = 0;
  int32_t height = 0;
  int64_t first_t_ms = 0;
  int64_t last_ms = -1;  // where the last frame added starts, from the first frame
  int32_t last_delay_ms = 20;
  bool open = true;

  ~VexilRegionWebp() {
    if (encoder) WebPAnimEncoderDelete(encoder);
  }
};

extern "C" VexilRegionWebp* vexil_region_webp_open(const char* path, int32_t frame_count, char* err,
                                                   int32_t err_len) {
  if (path == nullptr || *path == '\0' || frame_count <= 0) {
    put_error(err, err_len, "webp path or frame count is invalid");
    return nullptr;
  }
  auto* h = new (std::nothrow) VexilRegionWebp;
  if (!h) {
    put_error(err, err_len, "out of memory");
    return nullptr;
  }
  if (!WebPConfigInit(&h->config)) {
    delete h;
    put_error(err, err_len, "libwebp does not match its headers");
    return nullptr;
  }
  h->config.lossless = 0;
  h->config.quality = 72;
  h->path = path;
  h->remaining = frame_count;
  ::unlink(path);
  return h;
}

extern "C" bool vexil_region_webp_append_bgra(VexilRegionWebp* h, const uint8_t* pixels,
                                              int32_t width, int32_t height, int64_t t_ms,
                                              int32_t delay_ms, char* err, int32_t err_len) {
  if (h == nullptr || !h->open || pixels == nullptr) {
    return fail(err, err_len, "webp writer is not open");
  }
  if (width <= 0 || height <= 0 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) {
    return fail(err, err_len, "could not build WebP frame");
  }
  if (!h->encoder) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) {
      return fail(err, err_len, "libwebp does not match its headers");
    }
    options.anim_params.loop_count = 0;  // forever
    h->encoder = WebPAnimEncoderNew(width, height, &options);
    if (!h->encoder) return fail(err, err_len, "could not create the WebP encoder");
    h->width = width;
    h->height = height;
  } else if (width != h->width || height != h->height) {
    return fail(err, err_len, "webp frame size differs from the first frame");
  }
  if (h->last_ms < 0) h->first_t_ms = t_ms;
  const int64_t at = t_ms - h->first_t_ms;
  h->last_delay_ms = std::max(delay_ms, kMinFrameMs);
  // Players stretch very short frames, so one that follows its predecessor too closely is left
  // out: the frames around it keep their times and the length stays right.
  if (h->last_ms >= 0 && at < h->last_ms + kMinFrameMs) {
    --h->remaining;
    return true;
  }
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return fail(err, err_len, "could not build WebP frame");
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  if (!WebPPictureImportBGRA(&picture, pixels, width * 4)) {
    WebPPictureFree(&picture);
    return fail(err, err_len, "could not build WebP frame");
  }
  const bool added =
      WebPAnimEncoderAdd(h->encoder, &picture, static_cast<int>(at), &h->config) != 0;
  WebPPictureFree(&picture);
  if (!added) {
    const char* why = WebPAnimEncoderGetError(h->encoder);
    return fail(err, err_len, std::string("could not add WebP frame: ") + (why ? why : ""));
  }
  h->last_ms = at;
  --h->remaining;
  return true;
}

extern "C" bool vexil_region_webp_finish(VexilRegionWebp* h, char* err, int32_t err_len) {
  if (h == nullptr || !h->open || !h->encoder) return fail(err, err_len, "webp writer is not open");
  h->open = false;
  WebPData data;
  WebPDataInit(&data);
  const bool assembled =
      WebPAnimEncoderAdd(h->encoder, nullptr, static_cast<int>(h->last_ms + h->last_delay_ms),
                         nullptr) &&
      WebPAnimEncoderAssemble(h->encoder, &data);
  WebPAnimEncoderDelete(h->encoder);
  h->encoder = nullptr;
  if (!assembled) {
    WebPDataClear(&data);
    return fail(err, err_len, "could not finish the WebP");
  }
  FILE* f = std::fopen(h->path.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(data.bytes, 1, data.size, f) == data.size;
  if (f && std::fclose(f) != 0) ok = false;
  WebPDataClear(&data);
  if (!ok) {
    const std::string why = std::strerror(errno);
    ::unlink(h->path.c_str());
    return fail(err, err_len, "could not write the WebP: " + why);
  }
  return true;
}

extern "C" void vexil_region_webp_free(VexilRegionWebp* h) { delete h; }
