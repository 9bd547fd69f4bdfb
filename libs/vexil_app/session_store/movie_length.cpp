#include "vexil_app/session_store/movie_length.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "vexil_core/fs.h"

namespace vexil_app::session_store {

namespace {

// A fragment's run of samples is read whole; runs longer than this are not ours.
constexpr uint32_t kMaxRunSamples = 1u << 20;

struct Box {
  uint64_t start = 0;  // where the header begins
  uint64_t body = 0;   // where the content begins
  uint64_t end = 0;    // one past the last byte (may lie past the file: a cut box)
  std::array<char, 4> type{};
  bool is(std::string_view t) const { return std::string_view(type.data(), 4) == t; }
};

class Reader {
 public:
  Reader(uint64_t size, const MovieReadAt& read) : size_(size), read_(read) {}
  uint64_t size() const { return size_; }

  bool bytes(uint64_t offset, std::span<uint8_t> out) const {
    if (offset > size_ || out.size() > size_ - offset) return false;
    return read_(offset, out);
  }
  std::optional<uint64_t> be(uint64_t offset, size_t width) const {
    std::array<uint8_t, 8> buf{};
    if (width > buf.size() || !bytes(offset, std::span(buf.data(), width))) return std::nullopt;
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v = (v << 8) | buf[i];
    return v;
  }

  // The box whose header starts at `at`, inside a parent ending at `limit`.
  std::optional<Box> box(uint64_t at, uint64_t limit) const {
    std::array<uint8_t, 8> head{};
    if (at + 8 > limit || !bytes(at, head)) return std::nullopt;
    Box b;
    b.start = at;
    uint64_t length =
        (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
    std::copy_n(head.begin() + 4, 4, reinterpret_cast<uint8_t*>(b.type.data()));
    b.body = at + 8;
    if (length == 1) {
      auto large = be(at + 8, 8);
      if (!large) return std::nullopt;
      length = *large;
      b.body = at + 16;
    } else if (length == 0) {
      length = limit - at;
    }
    if (length < b.body - at || length > UINT64_MAX - at) return std::nullopt;
    b.end = at + length;
    return b;
  }

 private:
  uint64_t size_;
  const MovieReadAt& read_;
};

// The first child of `parent` named `type`.
std::optional<Box> child(const Reader& r, const Box& parent, std::string_view type) {
  const uint64_t limit = std::min(parent.end, r.size());
  for (uint64_t at = parent.body; at < limit;) {
    auto b = r.box(at, limit);
    if (!b) return std::nullopt;
    if (b->is(type)) return b;
    if (b->end <= at) return std::nullopt;
    at = b->end;
  }
  return std::nullopt;
}

struct Header {
  uint32_t timescale = 0;
  uint64_t duration = 0;          // of the media header: 0 for a fragmented movie
  uint32_t default_duration = 0;  // per sample, from the movie's fragment defaults
};

std::optional<Header> read_header(const Reader& r, const Box& moov) {
  auto trak = child(r, moov, "trak");
  if (!trak) return std::nullopt;
  auto mdia = child(r, *trak, "mdia");
  auto mdhd = mdia ? child(r, *mdia, "mdhd") : std::nullopt;
  if (!mdhd) return std::nullopt;
  auto version = r.be(mdhd->body, 1);
  if (!version) return std::nullopt;
  Header h;
  const uint64_t at = mdhd->body + 4 + (*version == 1 ? 16 : 8);
  auto scale = r.be(at, 4);
  auto duration = r.be(at + 4, *version == 1 ? 8 : 4);
  if (!scale || *scale == 0 || !duration) return std::nullopt;
  h.timescale = static_cast<uint32_t>(*scale);
  h.duration = *duration == (*version == 1 ? UINT64_MAX : 0xFFFFFFFFu) ? 0 : *duration;
  if (auto mvex = child(r, moov, "mvex")) {
    if (auto trex = child(r, *mvex, "trex"))
      h.default_duration = static_cast<uint32_t>(r.be(trex->body + 12, 4).value_or(0));
  }
  return h;
}

// Where the fragment's first track ends on the media time line.
std::optional<uint64_t> fragment_end(const Reader& r, const Box& moof, const Header& h) {
  auto traf = child(r, moof, "traf");
  auto tfhd = traf ? child(r, *traf, "tfhd") : std::nullopt;
  if (!tfhd) return std::nullopt;
  const uint32_t tf_flags = static_cast<uint32_t>(r.be(tfhd->body, 4).value_or(0) & 0xFFFFFF);
  uint64_t at = tfhd->body + 8;
  if (tf_flags & 0x01) at += 8;
  if (tf_flags & 0x02) at += 4;
  uint64_t sample_duration = h.default_duration;
  if (tf_flags & 0x08) sample_duration = r.be(at, 4).value_or(0);

  uint64_t base = 0;
  if (auto tfdt = child(r, *traf, "tfdt")) {
    const auto version = r.be(tfdt->body, 1).value_or(0);
    base = r.be(tfdt->body + 4, version == 1 ? 8 : 4).value_or(0);
  }
  auto trun = child(r, *traf, "trun");
  if (!trun) return std::nullopt;
  const uint32_t flags = static_cast<uint32_t>(r.be(trun->body, 4).value_or(0) & 0xFFFFFF);
  const uint64_t count = r.be(trun->body + 4, 4).value_or(0);
  if (count > kMaxRunSamples) return std::nullopt;
  uint64_t entries = trun->body + 8;
  if (flags & 0x01) entries += 4;
  if (flags & 0x04) entries += 4;
  if (!(flags & 0x100)) return base + count * sample_duration;
  const uint64_t stride =
      4u * (1u + ((flags & 0x200) ? 1 : 0) + ((flags & 0x400) ? 1 : 0) + ((flags & 0x800) ? 1 : 0));
  if (entries + count * stride > std::min(trun->end, r.size())) return std::nullopt;
  std::vector<uint8_t> table(count * stride);
  if (!r.bytes(entries, table)) return std::nullopt;
  uint64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = table.data() + i * stride;
    total += (uint64_t{e[0]} << 24) | (uint64_t{e[1]} << 16) | (uint64_t{e[2]} << 8) | e[3];
  }
  return base + total;
}

}  // namespace

std::optional<uint64_t> movie_duration_ms(uint64_t size, const MovieReadAt& read) {
  const Reader r(size, read);
  std::optional<Header> header;
  std::optional<uint64_t> end;
  std::optional<Box> pending;  // a fragment whose samples have not been seen whole yet
  auto settle = [&](bool whole) {
    if (pending && whole && header) {
      if (auto e = fragment_end(r, *pending, *header)) end = std::max(end.value_or(0), *e);
    }
    pending.reset();
  };
  for (uint64_t at = 0; at < size;) {
    auto b = r.box(at, size);
    if (!b) break;
    if (b->is("moov") && b->end <= size) {
      header = read_header(r, *b);
    } else if (b->is("moof")) {
      settle(false);
      if (b->end <= size) pending = b;
    } else if (b->is("mdat")) {
      // A fragment counts once its samples are all in the file.
      settle(b->end <= size);
    }
    if (b->end <= at || b->end > size) break;
    at = b->end;
  }
  if (!header) return std::nullopt;
  const uint64_t ticks = end ? *end : header->duration;
  if (ticks == 0) return std::nullopt;
  return ticks / header->timescale * 1000 + ticks % header->timescale * 1000 / header->timescale;
}

std::optional<uint64_t> movie_duration_ms(std::span<const uint8_t> bytes) {
  return movie_duration_ms(bytes.size(), [bytes](uint64_t offset, std::span<uint8_t> out) {
    if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  });
}

namespace {

// Calls `with` with the size of the regular file open as `fd` and a reader of it.
template <class F>
auto with_file(int fd, F with) {
  struct stat st {};
  const uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return with(size, [fd](uint64_t offset, std::span<uint8_t> buf) {
    return vexil_core::fs::read_at(fd, offset, buf);
  });
}

}  // namespace

std::optional<uint64_t> movie_duration_ms_of_file(const std::filesystem::path& file) {
  auto opened = vexil_core::fs::open_regular(file);
  if (!opened.ok()) return std::nullopt;
  const int fd = *opened;
  auto out = with_file(fd, [](uint64_t size, const MovieReadAt& read) {
    return size > 0 ? movie_duration_ms(size, read) : std::nullopt;
  });
  ::close(fd);
  return out;
}

uint64_t whole_movie_bytes(uint64_t size, const MovieReadAt& read) {
  const Reader r(size, read);
  uint64_t whole = 0;
  bool in_fragment = false;  // a whole moof waits for its samples
  for (uint64_t at = 0; at < size;) {
    auto b = r.box(at, size);
    if (!b || b->end <= at || b->end > size) break;
    if (b->is("moof")) {
      in_fragment = true;
    } else if (b->is("mdat") || !in_fragment) {
      in_fragment = false;
      whole = b->end;
    }
    at = b->end;
  }
  return whole;
}

bool cut_movie_to_whole_fragments(const std::filesystem::path& file) {
  auto opened = vexil_core::fs::open_regular(file);
  if (!opened.ok()) return false;
  const int fd = *opened;
  const auto [size, whole] = with_file(fd, [](uint64_t size, const MovieReadAt& read) {
    return std::pair(size, whole_movie_bytes(size, read));
  });
  ::close(fd);
  // Without a whole header nothing plays either way: the file is left as it is.
  if (whole == 0 || whole == size) return true;
  std::error_code ec;
  std::filesystem::resize_file(file, whole, ec);
  return !ec;
}

}  // namespace vexil_app::session_store
