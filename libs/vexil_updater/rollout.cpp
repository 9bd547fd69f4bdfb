#include "vexil_updater/rollout.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>

#include "vexil_updater/manifest.h"

namespace vexil_updater::rollout {

std::string new_installation_id() {
  unsigned char b[16];
  // No identifier is better than a guessable one.
  if (::getentropy(b, sizeof b) != 0) std::abort();
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += digits[b[i] >> 4];
    s += digits[b[i] & 0x0F];
  }
  return s;
}

bool in_rollout(std::string_view installation_id, std::string_view version,
                const std::optional<Rollout>& rollout) {
  if (!rollout || !rollout->enabled) return true;
  if (rollout->percentage >= 100) return true;
  if (installation_id.empty() || rollout->percentage == 0) return false;
  std::string text(installation_id);
  text += ':';
  text += version;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return digest[0] % 100 < rollout->percentage;
}

}  // namespace vexil_updater::rollout
