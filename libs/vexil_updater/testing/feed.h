// A stand-in update feed for tests: a key pair from a fixed seed, signed manifests as JSON text,
// ZIP archives of version folders, and the updater services replaced for one test.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_updater/manifest.h"
#include "vexil_updater/services.h"

namespace vexil_updater::testing {

std::string base64(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);

struct TestKeys {
  std::array<uint8_t, 32> public_key{};
  std::array<uint8_t, 64> secret_key{};

  static TestKeys from_seed(uint8_t seed);
  std::string public_base64() const;
  // Base64 of the detached Ed25519 signature of `message`.
  std::string sign(std::string_view message) const;
  // Fills the manifest's signature and the artifact's (over `archive`'s digest), with the
  // artifact's size and sha256 set from `archive`.
  void sign_release(UpdateManifest& m, std::string_view archive) const;
  void sign_manifest(UpdateManifest& m) const;
};

// A schema-1 manifest for this platform offering `version`/`build` at `url`.
UpdateManifest release(std::string version, uint64_t build, std::string url);
// The manifest as the feed writes it.
std::string to_json(const UpdateManifest& m);

struct ZipEntry {
  enum class Kind { File, Dir, Symlink };
  std::string name;
  std::string data;  // the file's bytes, or the link's target
  Kind kind = Kind::File;
  unsigned mode = 0644;
};
ZipEntry file(std::string name, std::string data, unsigned mode = 0644);
// The bytes of a ZIP archive holding `entries` in order.
std::string make_zip(const std::vector<ZipEntry>& entries);
// A version folder as the build installs it: bin/glimmet, bin/glimmet-agent, share/glimmet/app-id.
std::vector<ZipEntry> version_folder(const std::string& app_id = "glim.tarnell.app",
                                     const std::string& exe_text = "#!/bin/sh\n");

// Installs `s` as the updater services for the life of the scope.
class ServicesScope {
 public:
  explicit ServicesScope(UpdaterServices s);
  ~ServicesScope();
  ServicesScope(const ServicesScope&) = delete;
  ServicesScope& operator=(const ServicesScope&) = delete;

 private:
  UpdaterServices saved_;
};

}  // namespace vexil_updater::testing
