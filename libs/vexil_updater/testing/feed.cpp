#include "vexil_updater/testing/feed.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>

#include "vexil_core/fs.h"

namespace vexil_updater::testing {

namespace {

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string base64(std::string_view bytes) {
  if (sodium_init() < 0) std::abort();
  const size_t n = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(n, '\0');
  sodium_bin2base64(out.data(), n, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(n - 1);
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : d) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TestKeys TestKeys::from_seed(uint8_t seed) {
  if (sodium_init() < 0) std::abort();
  TestKeys k;
  unsigned char s[crypto_sign_SEEDBYTES];
  for (auto& b : s) b = seed;
  crypto_sign_seed_keypair(k.public_key.data(), k.secret_key.data(), s);
  return k;
}

std::string TestKeys::public_base64() const {
  return base64(std::string_view(reinterpret_cast<const char*>(public_key.data()), 32));
}

std::string TestKeys::sign(std::string_view message) const {
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key.data());
  return base64(std::string_view(reinterpret_cast<const char*>(sig), sizeof sig));
}

void TestKeys::sign_manifest(UpdateManifest& m) const {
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
  m.signature = sign(p);
}

void TestKeys::sign_release(UpdateManifest& m, std::string_view archive) const {
  m.artifact.size = archive.size();
  m.artifact.sha256 = sha256_hex(archive);
  m.artifact.signature = sign(m.artifact.sha256);
  sign_manifest(m);
}

UpdateManifest release(std::string version, uint64_t build, std::string url) {
  UpdateManifest m;
  m.schema_version = 1;
  m.app = "glimmet";
  m.platform = std::string(kPlatform);
  m.channel = "stable";
  m.version = std::move(version);
  m.build = build;
  m.published_at = "2026-03-01T09:05:00Z";
  m.artifact.url = std::move(url);
  m.artifact.architecture = "x86_64";
  return m;
}

std::string to_json(const UpdateManifest& m) {
  std::string j = "{\n";
  j += "  \"schema_version\": " + std::to_string(m.schema_version) + ",\n";
  j += "  \"app\": " + quote(m.app) + ",\n";
  j += "  \"platform\": " + quote(m.platform) + ",\n";
  j += "  \"channel\": " + quote(m.channel) + ",\n";
  j += "  \"version\": " + quote(m.version) + ",\n";
  j += "  \"build\": " + std::to_string(m.build) + ",\n";
  if (m.min_os_version) j += "  \"min_os_version\": " + quote(*m.min_os_version) + ",\n";
  j += std::string("  \"mandatory\": ") + (m.mandatory ? "true" : "false") + ",\n";
  if (m.minimum_build) j += "  \"minimum_build\": " + std::to_string(*m.minimum_build) + ",\n";
  j += "  \"published_at\": " + quote(m.published_at) + ",\n";
  if (m.release_notes)
    j += "  \"release_notes\": {\"title\": " + quote(m.release_notes->title) +
         ", \"url\": " + quote(m.release_notes->url) + "},\n";
  j += "  \"artifact\": {\"url\": " + quote(m.artifact.url) +
       ", \"size\": " + std::to_string(m.artifact.size) +
       ", \"sha256\": " + quote(m.artifact.sha256) +
       ", \"signature\": " + quote(m.artifact.signature) +
       ", \"architecture\": " + quote(m.artifact.architecture) + "},\n";
  if (m.rollout)
    j += std::string("  \"rollout\": {\"enabled\": ") + (m.rollout->enabled ? "true" : "false") +
         ", \"percentage\": " + std::to_string(m.rollout->percentage) + "},\n";
  j += "  \"signature\": " + quote(m.signature) + ",\n";
  j += std::string("  \"disabled\": ") + (m.disabled ? "true" : "false") + "\n}\n";
  return j;
}

ZipEntry file(std::string name, std::string data, unsigned mode) {
  return ZipEntry{std::move(name), std::move(data), ZipEntry::Kind::File, mode};
}

std::vector<ZipEntry> version_folder(const std::string& app_id, const std::string& exe_text) {
  return {file("bin/glimmet", exe_text, 0755), file("bin/glimmet-agent", exe_text, 0755),
          file("share/glimmet/app-id", app_id + "\n")};
}

std::string make_zip(const std::vector<ZipEntry>& entries) {
  char tmpl[] = "/tmp/vexil-test-zip-XXXXXX";
  int fd = ::mkstemp(tmpl);
  if (fd < 0) std::abort();
  ::close(fd);
  int err = 0;
  zip_t* z = zip_open(tmpl, ZIP_TRUNCATE, &err);
  if (!z) std::abort();
  for (const auto& e : entries) {
    zip_int64_t index = -1;
    unsigned type = S_IFREG;
    if (e.kind == ZipEntry::Kind::Dir) {
      index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
      type = S_IFDIR;
    } else {
      zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
      index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      if (e.kind == ZipEntry::Kind::Symlink) type = S_IFLNK;
    }
    if (index < 0) std::abort();
    zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>((type | e.mode) << 16));
  }
  if (zip_close(z) != 0) std::abort();
  auto bytes = vexil_core::fs::read_file(tmpl);
  ::unlink(tmpl);
  if (!bytes.ok()) std::abort();
  return std::move(bytes).value();
}

ServicesScope::ServicesScope(UpdaterServices s) : saved_(*services()) {
  set_services(std::move(s));
}

ServicesScope::~ServicesScope() { set_services(std::move(saved_)); }

}  // namespace vexil_updater::testing
