// The ZIP archive of a package, over libzip: built whole in memory (every entry deflated at
// level 6 with the fixed time stamp 1980-01-01 00:00 and mode 0644), and read entry by entry
// under a cap on the inflated bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_core/result.h"

struct zip;
struct zip_source;

namespace vexil_app::shot_package {

class ZipArchiveWriter {
 public:
  ZipArchiveWriter();
  ~ZipArchiveWriter();
  ZipArchiveWriter(const ZipArchiveWriter&) = delete;
  ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

  // The error of setting the archive up, if any.
  vexil_core::Result<void, std::string> ok_or_error() const;
  // Adds an entry after the ones added before; the bytes are kept until finish().
  vexil_core::Result<void, std::string> add(std::string_view name, std::vector<uint8_t> bytes);
  vexil_core::Result<void, std::string> add(std::string_view name, std::string_view bytes);
  // Adds bytes that are compressed already (a PNG) without deflating them again.
  vexil_core::Result<void, std::string> add_stored(
      std::string_view name, std::shared_ptr<const std::vector<uint8_t>> bytes);
  // The archive's bytes, central directory included. The writer cannot be used afterwards.
  vexil_core::Result<std::vector<uint8_t>, std::string> finish();

 private:
  vexil_core::Result<void, std::string> add_buffer(std::string_view name, const uint8_t* data,
                                                   size_t size, bool deflate = true);
  zip_source* source_ = nullptr;
  zip* archive_ = nullptr;
  std::string setup_error_;
  std::deque<std::vector<uint8_t>> kept_;
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> shared_;
};

class ZipArchiveReader {
 public:
  // Opens the archive and reads its directory; an archive with two entries of one name is
  // refused ("package has two entries named `NAME`"). When the file itself cannot be opened, `io`
  // (when given) gets the file system's error.
  static vexil_core::Result<ZipArchiveReader, std::string> open(const std::filesystem::path& path,
                                                                std::error_code* io = nullptr);
  ~ZipArchiveReader();
  ZipArchiveReader(ZipArchiveReader&& other) noexcept;
  ZipArchiveReader& operator=(ZipArchiveReader&&) = delete;

  // Looks at the first bytes of an entry (kHeadBytes, or the whole entry when shorter) before
  // the rest is inflated; an error stops the read with that error.
  using HeadCheck = std::function<vexil_core::Result<void, std::string>(std::span<const uint8_t>)>;
  static constexpr size_t kHeadBytes = size_t{64} << 10;

  // The entry of exactly this name, inflated. An entry whose directory declares more than
  // `max_bytes` is refused before anything is inflated; while inflating, the cap is the smaller of
  // `max_bytes` and the declared size ("NAME: entry larger than N bytes"). A missing name:
  // "package entry not found: NAME". Memory that runs out throws std::bad_alloc, for the caller
  // to refuse the whole archive.
  vexil_core::Result<std::vector<uint8_t>, std::string> read(
      std::string_view name, uint64_t max_bytes, const HeadCheck& check_head = {}) const;

 private:
  explicit ZipArchiveReader(zip* archive) : archive_(archive) {}
  zip* archive_ = nullptr;
};

}  // namespace vexil_app::shot_package
