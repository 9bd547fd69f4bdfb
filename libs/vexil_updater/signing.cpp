#include "vexil_updater/signing.h"

#include <sodium.h>

#include <mutex>

#include "vexil_core/utf8.h"
#include "vexil_updater/manifest.h"
#include "vexil_updater/services.h"

namespace vexil_updater::signing {

namespace {

void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();
  });
}

std::string_view trim(std::string_view s) { return vexil_core::utf8::trim(s); }

bool has_line_break(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string signing_payload(const UpdateManifest& m) {
  std::string p;
  p += "app=" + m.app + "\n";
  p += "platform=" + m.platform + "\n";
  p += "channel=" + m.channel + "\n";
  p += "version=" + m.version + "\n";
  p += "build=" + std::to_string(m.build) + "\n";
  p += "artifact_url=" + m.artifact.url + "\n";
  p += "artifact_size=" + std::to_string(m.artifact.size) + "\n";
  p += "artifact_sha256=" + m.artifact.sha256 + "\n";
  p += "min_os_version=" + m.min_os_version.value_or("") + "\n";
  return p;
}

std::optional<std::string> decode_base64(std::string_view text) {
  init_sodium();
  text = trim(text);
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

vexil_core::Result<VerifyingKey, UpdateError> parse_public_key(std::string_view text) {
  using vexil_core::Err;
  init_sodium();
  auto bytes = decode_base64(text);
  if (!bytes)
    return Err{UpdateError::manifest_parse("public key base64: not standard padded Base64")};
  if (bytes->size() != 32)
    return Err{UpdateError::manifest_parse("public key is not 32 bytes long")};
  VerifyingKey key;
  std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
  if (crypto_core_ed25519_is_valid_point(key.bytes.data()) != 1)
    return Err{
        UpdateError::manifest_parse("public key invalid: not a point of the curve's main group")};
  return key;
}

vexil_core::Result<void, UpdateError> verify_with(const VerifyingKey& key, std::string_view message,
                                                  std::string_view signature) {
  using vexil_core::Err;
  const auto bad = Err{UpdateError::of(UpdateError::Kind::BadManifestSignature)};
  auto sig = decode_base64(signature);
  if (!sig || sig->size() != crypto_sign_BYTES) return bad;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                  reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size(), key.bytes.data()) != 0)
    return bad;
  return {};
}

vexil_core::Result<void, UpdateError> verify_manifest(const UpdateManifest& manifest,
                                                      std::string_view key_text) {
  using vexil_core::Err;
  auto key = parse_public_key(key_text);
  if (!key.ok()) return Err{key.error()};
  const auto& m = manifest;
  const std::string min_os = m.min_os_version.value_or("");
  for (std::string_view v :
       {std::string_view(m.app), std::string_view(m.platform), std::string_view(m.channel),
        std::string_view(m.version), std::string_view(m.artifact.url),
        std::string_view(m.artifact.sha256), std::string_view(min_os)})
    if (has_line_break(v)) return Err{UpdateError::of(UpdateError::Kind::BadManifestSignature)};
  return verify_with(*key, signing_payload(manifest), manifest.signature);
}

vexil_core::Result<void, UpdateError> verify_manifest(const UpdateManifest& manifest) {
  return verify_manifest(manifest, services()->public_key);
}

}  // namespace vexil_updater::signing
