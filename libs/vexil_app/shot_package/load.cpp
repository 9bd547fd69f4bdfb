// Loading a package: strict about project.json and the base image, lenient about the pictures of
// captures and overlays. Every name project.json gives is looked up in the archive only, and an
// embedded wallpaper is extracted into a folder private to the user.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <set>

#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_app/shot_package/json.h"
#include "vexil_app/shot_package/zip_archive.h"
#include "vexil_core/app_dirs.h"
#include "vexil_core/diag.h"
#include "vexil_core/fs.h"
#include "vexil_core/log_text.h"
#include "vexil_core/utf8.h"

namespace vexil_app::shot_package {

namespace stdfs = std::filesystem;
using shot_image_overlay::PictureError;
using vexil_core::Err;
using vexil_core::Result;

namespace {

constexpr auto kWallpaperMaxAge = std::chrono::hours(24 * 7);

std::span<const uint8_t> bytes_of(const std::vector<uint8_t>& v) { return v; }

uint32_t id_at(size_t i) {
  return i + 1 > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(i + 1);
}

float stored_scale(float scale) { return scale > 0.05f && std::isfinite(scale) ? scale : 1.0f; }

// Reserves a package's decoded bytes so far (a running total) in the picture budget.
using Reserve = std::function<Result<void, std::string>(uint64_t total)>;

// Extracted wallpapers in use, by file: two open packages of one name share one file.
std::mutex g_wallpapers_mu;
std::map<stdfs::path, size_t> g_wallpapers_in_use;

// What a loaded package holds while it is used (LoadedShotPackage::in_use).
struct PackageUse {
  std::optional<shot_image_overlay::DecodeBudget::Lease> lease;
  std::optional<stdfs::path> wallpaper;

  void use_wallpaper(const stdfs::path& file) {
    std::lock_guard lock(g_wallpapers_mu);
    ++g_wallpapers_in_use[file];
    wallpaper = file;
  }
  ~PackageUse() {
    if (!wallpaper) return;
    {
      std::lock_guard lock(g_wallpapers_mu);
      auto it = g_wallpapers_in_use.find(*wallpaper);
      if (it != g_wallpapers_in_use.end() && --it->second > 0) return;
      if (it != g_wallpapers_in_use.end()) g_wallpapers_in_use.erase(it);
    }
    release_extracted_wallpaper(*wallpaper);
  }
};

// The decoded size a picture's header claims, in BGRA bytes; 0 when it does not tell. A claim its
// data cannot hold is an error before any room is waited for.
Result<uint64_t, shot_image_overlay::PictureError> claimed_bytes(std::span<const uint8_t> bytes) {
  auto size = shot_image_overlay::claimed_image_size(bytes);
  if (!size.ok()) return Err{size.error()};
  return *size ? uint64_t{(*size)->width} * (*size)->height * 4 : 0;
}

// A decoded picture entry, shared by every layer that names it.
struct Picture {
  std::shared_ptr<const std::vector<uint8_t>> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The picture entries of one package, each read and decoded once, under one budget of decoded
// bytes. A broken or missing entry is remembered as such; running over the budget or out of
// memory is an error of the whole load.
class Pictures {
 public:
  Pictures(const ZipArchiveReader& zip, uint64_t budget, uint64_t used, Reserve reserve)
      : zip_(zip), budget_(budget), used_(used), reserve_(std::move(reserve)) {}

  // The entry's picture, or nothing when it is missing or does not decode.
  Result<std::optional<Picture>, std::string> get(const std::string& name) {
    if (auto it = done_.find(name); it != done_.end()) return it->second;
    VEXIL_TRY_ASSIGN(std::optional<Picture> picture, decode(name));
    done_.emplace(name, picture);
    return picture;
  }

  // An entry under its own name, else (when that cannot be read) under the name of its
  // position.
  Result<std::optional<Picture>, std::string> get(const std::string& src,
                                                  const std::string& positional) {
    VEXIL_TRY_ASSIGN(std::optional<Picture> picture, get(src));
    if (picture || !unread_.contains(src)) return picture;
    return get(positional);
  }

 private:
  Result<std::optional<Picture>, std::string> decode(const std::string& name) {
    bool over = false;
    // The header tells the picture's size before the rest of the entry inflates.
    auto head = [&](std::span<const uint8_t> bytes) -> Result<void, std::string> {
      auto size = shot_image_overlay::image_header_size(bytes);
      if (!size.ok()) return Err{size.error().text};
      if (*size && !fits(uint64_t{(*size)->width} * (*size)->height * 4)) {
        over = true;
        return Err{std::string("over budget")};
      }
      return {};
    };
    auto bytes = zip_.read(name, kMaxImageEntryBytes, head);
    if (over) return too_large();
    if (!bytes.ok()) {
      unread_.insert(name);
      return std::optional<Picture>();
    }
    auto claimed = claimed_bytes(bytes_of(*bytes));
    if (claimed.ok() && *claimed > 0) VEXIL_TRY(reserve_(used_ + *claimed));
    auto image = claimed.ok() ? decode_bgra(bytes_of(*bytes))
                              : Result<bgra::Image, PictureError>(Err{claimed.error()});
    bytes = std::vector<uint8_t>();
    if (!image.ok()) {
      if (image.error().fault == shot_image_overlay::PictureFault::OutOfMemory)
        return Err{vexil_core::escape_controls(name) + ": " + image.error().text};
      vexil_core::diag::SINK.warn("package: " + vexil_core::escape_controls(name) +
                                  " left out: " + image.error().text);
      return std::optional<Picture>();
    }
    if (!fits(image->pixels.size())) return too_large();
    VEXIL_TRY(reserve_(used_ + image->pixels.size()));
    used_ += image->pixels.size();
    try {
      return std::optional<Picture>(
          Picture{std::make_shared<const std::vector<uint8_t>>(std::move(image->pixels)),
                  image->width, image->height});
    } catch (const std::bad_alloc&) {
      return Err{vexil_core::escape_controls(name) + ": out of memory"};
    }
  }

  bool fits(uint64_t bytes) const { return used_ <= budget_ && bytes <= budget_ - used_; }

  Result<std::optional<Picture>, std::string> too_large() const {
    return Err{"package too large: its pictures need more than " + std::to_string(budget_ >> 20) +
               " MiB"};
  }

  const ZipArchiveReader& zip_;
  const uint64_t budget_;
  uint64_t used_;
  Reserve reserve_;
  std::map<std::string, std::optional<Picture>> done_;
  // Entries that could not be read (missing, damaged, too long): a layer then tries its
  // positional name.
  std::set<std::string> unread_;
};

// Creates the wallpaper folder private to the user, or checks that the one there is: a real
// folder (no link), owned by this user, 0700.
bool private_folder(const stdfs::path& folder) {
  std::error_code ec;
  stdfs::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

// Removes extracted wallpapers older than a week, and the oldest beyond the newest `keep`.
void prune_old_wallpapers(const stdfs::path& folder, size_t keep) {
  std::error_code ec;
  const auto now = stdfs::file_time_type::clock::now();
  std::vector<std::pair<stdfs::file_time_type, stdfs::path>> kept;
  for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec)) continue;
    const auto written = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    if (now - written > kWallpaperMaxAge)
      stdfs::remove(it->path(), entry_ec);
    else
      kept.emplace_back(written, it->path());
  }
  if (kept.size() <= keep) return;
  std::sort(kept.begin(), kept.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = keep; i < kept.size(); ++i) stdfs::remove(kept[i].second, ec);
}

std::optional<stdfs::path> extract_wallpaper(const stdfs::path& package, const std::string& entry,
                                             std::span<const uint8_t> bytes) {
  const stdfs::path folder = wallpaper_dir();
  if (!private_folder(folder)) return std::nullopt;
  // Room for this one among the newest.
  prune_old_wallpapers(folder, kMaxExtractedWallpapers - 1);
  std::string stem = package.stem().string();
  if (stem.empty() || !vexil_core::utf8::valid(stem)) stem = "shot";
  // Only the last component of the entry name: "../../w.png" stays inside the folder.
  const size_t slash = entry.find_last_of("/\\");
  std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || !vexil_core::utf8::valid(name))
    name = "wallpaper.png";
  const stdfs::path file = folder / (stem + "-" + name);
  // Only the picture: whatever a package carries after it stays out of the cache.
  bytes = bytes.first(shot_image_overlay::encoded_length(bytes));
  if (!vexil_core::fs::write_file_atomic(file, bytes, 0600).ok()) return std::nullopt;
  return file;
}

}  // namespace

Result<bgra::Image, PictureError> decode_bgra(std::span<const uint8_t> bytes) {
  return shot_image_overlay::decode_image_bgra(bytes);
}

stdfs::path wallpaper_dir() { return vexil_core::app_dirs::cache() / "wallpapers"; }

void release_extracted_wallpaper(const stdfs::path& file) {
  std::error_code ec;
  const stdfs::path folder = stdfs::weakly_canonical(wallpaper_dir(), ec);
  if (ec || file.filename().empty()) return;
  const stdfs::path parent = stdfs::weakly_canonical(file.parent_path(), ec);
  if (ec || parent != folder) return;
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(file.c_str());
}

namespace {

// The steps of `load`, in the order it takes them.
namespace load_steps {

// 4. The base image, decoded whole within the pixel budget; any fault refuses the package.
Result<bgra::Image, std::string> read_base_image(const ZipArchiveReader& zip,
                                                 const std::string& src, uint64_t pixel_budget,
                                                 const Reserve& reserve) {
  const auto too_large = [&] {
    return Err{"package too large: its pictures need more than " +
               std::to_string(pixel_budget >> 20) + " MiB"};
  };
  bool over = false, refused_head = false;
  auto head = [&](std::span<const uint8_t> bytes) -> Result<void, std::string> {
    auto size = shot_image_overlay::image_header_size(bytes);
    refused_head = !size.ok();
    if (refused_head) return Err{size.error().text};
    over = *size && uint64_t{(*size)->width} * (*size)->height * 4 > pixel_budget;
    if (over) return Err{std::string("over budget")};
    return {};
  };
  auto background_bytes = zip.read(src, kMaxImageEntryBytes, head);
  if (over) return too_large();
  // The archive's errors name the entry; the decoder's do not.
  if (!background_bytes.ok())
    return Err{refused_head ? vexil_core::escape_controls(src) + ": " + background_bytes.error()
                            : background_bytes.error()};
  auto claimed = claimed_bytes(*background_bytes);
  if (!claimed.ok()) return Err{vexil_core::escape_controls(src) + ": " + claimed.error().text};
  if (*claimed > 0) VEXIL_TRY(reserve(*claimed));
  auto decoded = decode_bgra(*background_bytes);
  background_bytes = std::vector<uint8_t>();
  if (!decoded.ok()) return Err{vexil_core::escape_controls(src) + ": " + decoded.error().text};
  if (decoded->pixels.size() > pixel_budget) return too_large();
  VEXIL_TRY(reserve(decoded->pixels.size()));
  return std::move(*decoded);
}

// 5. A canvas side of 0 takes the base image's; so does a canvas over the decoder's limit.
void settle_canvas(ShotPackageCanvas& canvas, uint32_t width, uint32_t height) {
  if (canvas.width == 0) canvas.width = width;
  if (canvas.height == 0) canvas.height = height;
  if (uint64_t{canvas.width} * canvas.height > shot_image_overlay::kMaxDecodePixels) {
    canvas.width = width;
    canvas.height = height;
  }
}

// 6. The wallpaper: only an entry of the archive, extracted to a file the package uses; a
// wallpaper that cannot be is dropped (logged), the package still loads.
void extract_named_wallpaper(const ZipArchiveReader& zip, const stdfs::path& path,
                             std::optional<std::string>& wallpaper, PackageUse& use) {
  // Only a picture is written out: its header is checked before the entry inflates, the whole
  // of it before the file is written.
  auto picture_head = [](std::span<const uint8_t> head) -> Result<void, std::string> {
    auto header = shot_image_overlay::image_header_size(head);
    if (!header.ok()) return Err{header.error().text};
    const auto& size = *header;
    if (size && uint64_t{size->width} * size->height > kMaxWallpaperPixels)
      return Err{"wallpaper too large: " + std::to_string(size->width) + " x " +
                 std::to_string(size->height) + " pixels"};
    return {};
  };
  auto bytes = zip.read(*wallpaper, kMaxWallpaperBytes, picture_head);
  if (bytes.ok())
    if (auto checked = shot_image_overlay::check_image_bytes(bytes_of(*bytes)); !checked.ok())
      bytes = Err{checked.error().text};
  std::optional<stdfs::path> file;
  if (bytes.ok()) file = extract_wallpaper(path, *wallpaper, bytes_of(*bytes));
  if (file) {
    use.use_wallpaper(*file);
    wallpaper = vexil_core::utf8::lossy(file->native());
  } else {
    vexil_core::diag::SINK.warn(
        "package: wallpaper " + vexil_core::escape_controls(*wallpaper) +
        " dropped: " + (bytes.ok() ? std::string("cannot be extracted") : bytes.error()));
    wallpaper.reset();
  }
}

// 7. The stacked captures whose pictures decode; when none does, the base image stands for them.
Result<void, std::string> add_captures(const ShotPackageProject& project, Pictures& pictures,
                                       LoadedShotPackage& out) {
  for (size_t i = 0; i < project.captures.size(); ++i) {
    const ShotCaptureDesc& d = project.captures[i];
    VEXIL_TRY_ASSIGN(std::optional<Picture> image,
                     pictures.get(d.src, "capture-" + std::to_string(i) + ".png"));
    if (!image) continue;
    shot_canvas::ShotCapture c;
    c.width = image->width;
    c.height = image->height;
    c.image = image->pixels;
    c.rect = d.capture_rect.value_or(
        screenshot::CaptureRect{0, 0, static_cast<double>(std::max(c.width, 1u)),
                                static_cast<double>(std::max(c.height, 1u))});
    c.id = id_at(i);
    c.x = d.x;
    c.y = d.y;
    c.scale = stored_scale(d.scale);
    c.rotation = d.rotation;
    c.locked = d.locked;
    out.captures.push_back(std::move(c));
  }
  if (!project.captures.empty() && out.captures.empty() && out.width > 0 && out.height > 0) {
    shot_canvas::ShotCapture c;
    c.image = std::make_shared<const std::vector<uint8_t>>(out.background);
    c.width = out.width;
    c.height = out.height;
    c.rect = project.meta.capture_rect.value_or(screenshot::CaptureRect{
        0, 0, static_cast<double>(out.width), static_cast<double>(out.height)});
    c.id = 1;
    out.captures.push_back(std::move(c));
  }
  return {};
}

// 8. The image overlays whose pictures decode.
Result<void, std::string> add_overlays(const ShotPackageProject& project, Pictures& pictures,
                                       LoadedShotPackage& out) {
  for (size_t i = 0; i < project.overlays.size(); ++i) {
    const shot_image_overlay::ShotImageOverlayDesc& d = project.overlays[i];
    VEXIL_TRY_ASSIGN(std::optional<Picture> image,
                     pictures.get(d.src, "overlay-" + std::to_string(i) + ".png"));
    if (!image) continue;
    shot_image_overlay::ShotImageOverlay o;
    o.name = vexil_core::utf8::trim(d.name).empty() ? std::to_string(i + 1) : d.name;
    o.width = image->width;
    o.height = image->height;
    o.image = image->pixels;
    o.id = id_at(i);
    o.x = d.x;
    o.y = d.y;
    o.scale = stored_scale(d.scale);
    o.rotation = d.rotation;
    o.opacity = std::isfinite(d.opacity) ? std::clamp(d.opacity, 0.0f, 1.0f) : 0.5f;
    o.blend = d.blend;
    o.visible = d.visible;
    o.locked = d.locked;
    out.overlays.push_back(std::move(o));
  }
  return {};
}

}  // namespace load_steps

// `busy` is set when the budget refused room for now, not for good; `io` when the file itself
// could not be opened.
Result<LoadedShotPackage, std::string> load(const stdfs::path& path, uint64_t pixel_budget,
                                            shot_image_overlay::DecodeBudget* budget, bool& busy,
                                            std::error_code& io) {
  using namespace load_steps;
  auto use = std::make_shared<PackageUse>();
  if (budget) {
    auto admitted = budget->admit();
    if (!admitted) {
      busy = true;
      return Err{shot_image_overlay::too_many_requests().text};
    }
    use->lease.emplace(std::move(*admitted));
  }
  const Reserve reserve = [lease = &use->lease,
                           &busy](uint64_t total) -> Result<void, std::string> {
    if (!*lease || total <= (*lease)->bytes()) return {};
    auto room = (*lease)->reserve(total);
    if (room.ok()) return {};
    busy = room.error().fault == shot_image_overlay::PictureFault::Busy ||
           room.error().fault == shot_image_overlay::PictureFault::Crowded;
    return Err{room.error().text};
  };
  // 1-3. The archive and its document.
  VEXIL_TRY_ASSIGN(ZipArchiveReader zip, ZipArchiveReader::open(path, &io));
  VEXIL_TRY_ASSIGN(std::vector<uint8_t> text, zip.read("project.json", kMaxProjectBytes));
  VEXIL_TRY_ASSIGN(
      ShotPackageProject project,
      read_project_json(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));

  // 4. The base image.
  std::string src(vexil_core::utf8::trim(project.background.src));
  if (src.empty()) src = "background.png";
  VEXIL_TRY_ASSIGN(bgra::Image decoded, read_base_image(zip, src, pixel_budget, reserve));
  LoadedShotPackage out;
  out.path = path;
  out.in_use = use;
  out.width = decoded.width;
  out.height = decoded.height;
  out.background = std::move(decoded.pixels);

  // 5. The canvas.
  settle_canvas(project.meta.canvas, out.width, out.height);

  // 6. The wallpaper.
  if (project.background.style && project.background.style->wallpaper)
    extract_named_wallpaper(zip, path, project.background.style->wallpaper, *use);

  // 7-8. The stacked captures and the image overlays, under one budget with the base image.
  Pictures pictures(zip, pixel_budget, out.background.size(), reserve);
  VEXIL_TRY(add_captures(project, pictures, out));
  VEXIL_TRY(add_overlays(project, pictures, out));
  out.project = std::move(project);
  return out;
}

}  // namespace

Result<LoadedShotPackage, PackageError> load_shot_package(
    const stdfs::path& path, uint64_t pixel_budget, shot_image_overlay::DecodeBudget* budget) {
  // Every picture buffer is allocated with its failure reported; this catches the rest (lists,
  // copies, an entry that cannot be inflated), so running out of memory refuses the package
  // instead of ending the program.
  bool busy = false;
  std::error_code io;
  try {
    auto loaded = load(path, pixel_budget, budget, busy, io);
    if (loaded.ok()) return std::move(*loaded);
    return Err{PackageError{busy ? PackageFault::Busy : PackageFault::Refused,
                            std::move(loaded).error(), io}};
  } catch (const std::bad_alloc&) {
    return Err{PackageError{PackageFault::Refused, "out of memory", {}}};
  }
}

std::optional<bgra::Image> load_shot_package_preview(const stdfs::path& path) try {
  auto zip = ZipArchiveReader::open(path);
  if (!zip.ok()) return std::nullopt;
  auto lease = shot_image_overlay::picture_budget().admit();
  if (!lease) return std::nullopt;
  auto bytes = zip->read("background.png", kMaxImageEntryBytes);
  if (!bytes.ok()) return std::nullopt;
  const auto claimed = claimed_bytes(bytes_of(*bytes));
  if (!claimed.ok() || (*claimed > 0 && !lease->reserve(*claimed).ok())) return std::nullopt;
  auto image = decode_bgra(*bytes);
  if (!image.ok()) return std::nullopt;
  for (size_t i = 0; i + 3 < image->pixels.size(); i += 4)
    std::swap(image->pixels[i], image->pixels[i + 2]);
  return std::move(*image);
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

}  // namespace vexil_app::shot_package
