#include "vexil_updater/verify.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "vexil_updater/manifest.h"
#include "vexil_updater/services.h"
#include "vexil_updater/signing.h"

namespace vexil_updater::verify {

namespace {

using vexil_core::Err;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 0x0F];
  }
  return s;
}

vexil_core::Result<std::string, UpdateError> sha256_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err{UpdateError::from_io(last_error())};
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> buf(64 * 1024);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      auto ec = last_error();
      ::close(fd);
      return Err{UpdateError::from_io(ec)};
    }
    if (n == 0) break;
    crypto_hash_sha256_update(&state, buf.data(), static_cast<unsigned long long>(n));
  }
  ::close(fd);
  uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return hex(digest);
}

vexil_core::Result<void, UpdateError> verify_download(const std::filesystem::path& path,
                                                      const Artifact& artifact) {
  const auto refuse = [&](UpdateError::Kind kind) {
    ::unlink(path.c_str());
    return vexil_core::Result<void, UpdateError>(Err{UpdateError::of(kind)});
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Err{UpdateError::from_io(last_error())};
  if (artifact.size != 0 && static_cast<uint64_t>(st.st_size) != artifact.size)
    return refuse(UpdateError::Kind::Sha256Mismatch);
  auto digest = sha256_file(path);
  if (!digest.ok()) return Err{digest.error()};
  if (!equal_ignoring_case(*digest, artifact.sha256))
    return refuse(UpdateError::Kind::Sha256Mismatch);
  auto key = signing::parse_public_key(services()->public_key);
  if (!key.ok()) return Err{key.error()};
  if (!signing::verify_with(*key, *digest, artifact.signature).ok())
    return refuse(UpdateError::Kind::BadArtifactSignature);
  return {};
}

}  // namespace vexil_updater::verify
