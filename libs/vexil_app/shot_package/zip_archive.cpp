#include "vexil_app/shot_package/zip_archive.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <new>
#include <unordered_set>

#include "vexil_core/fs.h"
#include "vexil_core/log_text.h"

namespace vexil_app::shot_package {

using vexil_core::Err;
using vexil_core::Result;

namespace {

std::string error_text(zip_error_t* error) {
  const char* s = zip_error_strerror(error);
  return std::string("archive: ") + (s ? s : "unknown error");
}

std::string code_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = error_text(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

ZipArchiveWriter::ZipArchiveWriter() {
  zip_error_t error;
  zip_error_init(&error);
  source_ = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!source_) {
    setup_error_ = error_text(&error);
    zip_error_fini(&error);
    return;
  }
  archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
  if (!archive_) {
    setup_error_ = error_text(&error);
    zip_source_free(source_);
    source_ = nullptr;
  }
  zip_error_fini(&error);
}

ZipArchiveWriter::~ZipArchiveWriter() {
  if (archive_) zip_discard(archive_);  // also frees the source it owns
}

Result<void, std::string> ZipArchiveWriter::ok_or_error() const {
  if (!archive_) return Err{setup_error_.empty() ? std::string("archive: closed") : setup_error_};
  return {};
}

Result<void, std::string> ZipArchiveWriter::add(std::string_view name, std::vector<uint8_t> bytes) {
  kept_.push_back(std::move(bytes));
  return add_buffer(name, kept_.back().data(), kept_.back().size());
}

Result<void, std::string> ZipArchiveWriter::add(std::string_view name, std::string_view bytes) {
  kept_.emplace_back(bytes.begin(), bytes.end());
  return add_buffer(name, kept_.back().data(), kept_.back().size());
}

Result<void, std::string> ZipArchiveWriter::add_stored(
    std::string_view name, std::shared_ptr<const std::vector<uint8_t>> bytes) {
  static const std::vector<uint8_t> none;
  const std::vector<uint8_t>& held = bytes ? *bytes : none;
  shared_.push_back(std::move(bytes));
  return add_buffer(name, held.data(), held.size(), false);
}

Result<void, std::string> ZipArchiveWriter::add_buffer(std::string_view name, const uint8_t* data,
                                                       size_t size, bool deflate) {
  VEXIL_TRY(ok_or_error());
  zip_source_t* entry = zip_source_buffer(archive_, data, size, 0);
  if (!entry) return Err{error_text(zip_get_error(archive_))};
  const std::string entry_name(name);
  const zip_int64_t index = zip_file_add(archive_, entry_name.c_str(), entry, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(entry);
    return Err{error_text(zip_get_error(archive_))};
  }
  const auto i = static_cast<zip_uint64_t>(index);
  const zip_int32_t method = deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  if (zip_set_file_compression(archive_, i, method, deflate ? 6 : 0) != 0 ||
      zip_file_set_dostime(archive_, i, 0, 0x0021, 0) != 0 ||
      zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
    return Err{error_text(zip_get_error(archive_))};
  return {};
}

Result<std::vector<uint8_t>, std::string> ZipArchiveWriter::finish() {
  VEXIL_TRY(ok_or_error());
  zip_source_keep(source_);
  if (zip_close(archive_) != 0) {
    std::string text = error_text(zip_get_error(archive_));
    zip_discard(archive_);
    archive_ = nullptr;
    zip_source_free(source_);
    return Err{std::move(text)};
  }
  archive_ = nullptr;
  kept_.clear();
  shared_.clear();
  std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> source(source_, zip_source_free);
  source_ = nullptr;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      zip_source_open(source.get()) != 0)
    return Err{error_text(zip_source_error(source.get()))};
  std::vector<uint8_t> out(stat.size);
  const zip_int64_t n = zip_source_read(source.get(), out.data(), out.size());
  zip_source_close(source.get());
  if (n < 0 || static_cast<zip_uint64_t>(n) != stat.size)
    return Err{error_text(zip_source_error(source.get()))};
  return out;
}

Result<ZipArchiveReader, std::string> ZipArchiveReader::open(const std::filesystem::path& path,
                                                             std::error_code* io) {
  // Only a regular file: a pipe or device under a package's name would hold the reader.
  auto fd = vexil_core::fs::open_regular(path);
  if (!fd.ok()) {
    if (io != nullptr) *io = fd.error();
    return Err{fd.error().message()};
  }
  int code = 0;
  zip_t* archive = zip_fdopen(*fd, ZIP_RDONLY, &code);  // owns the descriptor from here on
  if (!archive) {
    ::close(*fd);
    return Err{code_text(code)};
  }
  ZipArchiveReader reader(archive);
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::unordered_set<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) return Err{error_text(zip_get_error(archive))};
    if (!names.emplace(name).second)
      return Err{"package has two entries named `" + vexil_core::escape_controls(name) + "`"};
  }
  return reader;
}

ZipArchiveReader::~ZipArchiveReader() {
  if (archive_) zip_discard(archive_);  // read only: nothing to write back
}

ZipArchiveReader::ZipArchiveReader(ZipArchiveReader&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)) {}

Result<std::vector<uint8_t>, std::string> ZipArchiveReader::read(
    std::string_view name, uint64_t max_bytes, const HeadCheck& check_head) const {
  const std::string raw(name);
  const zip_int64_t index = zip_name_locate(archive_, raw.c_str(), ZIP_FL_ENC_RAW);
  const std::string entry = vexil_core::escape_controls(name);  // for the messages
  if (index < 0) return Err{"package entry not found: " + entry};
  auto too_large = [&](uint64_t limit) {
    return Err{entry + ": entry larger than " + std::to_string(limit) + " bytes"};
  };
  // The declared size refuses a bomb before it inflates; it also caps what may inflate, so an
  // entry that lies about its size cannot run past it.
  uint64_t cap = max_bytes;
  zip_stat_t stat;
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_SIZE)) {
    if (stat.size > max_bytes) return too_large(max_bytes);
    cap = stat.size;
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
      zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0), zip_fclose);
  if (!file) return Err{entry + ": " + error_text(zip_get_error(archive_))};
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(std::min<uint64_t>(cap, 16u << 20)));
  bool head_checked = !check_head;
  uint8_t buffer[1 << 16];
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
    if (n < 0) return Err{entry + ": " + error_text(zip_file_get_error(file.get()))};
    if (n == 0) break;
    if (out.size() + static_cast<uint64_t>(n) > cap) return too_large(cap);
    out.insert(out.end(), buffer, buffer + n);
    if (!head_checked && out.size() >= kHeadBytes) {
      head_checked = true;
      VEXIL_TRY(check_head(out));
    }
  }
  if (!head_checked) VEXIL_TRY(check_head(out));
  return out;
}

}  // namespace vexil_app::shot_package
