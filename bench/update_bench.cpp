// Download and verification of a 256 MiB update archive from the loopback server (streamed to
// the release folder, then hashed from disk and its signature checked), beside `curl -o` followed
// by `sha256sum` on the same archive. Target: within 1.3x of the tools.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_updater/download.h"
#include "vexil_updater/testing/feed.h"
#include "vexil_updater/verify.h"

namespace {

namespace feed = vexil_updater::testing;
namespace stdfs = std::filesystem;

constexpr size_t kSize = size_t{256} << 20;

struct Fixture {
  vexil_core::testing::TempDir dir{"update-bench"};
  vexil_net::testing::LoopbackHttpServer server;
  feed::TestKeys keys = feed::TestKeys::from_seed(1);
  vexil_updater::UpdateManifest manifest;
  std::unique_ptr<feed::ServicesScope> scope;

  Fixture() {
    std::string body(kSize, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < kSize; i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(body.data() + i, &x, 8);
    }
    manifest = feed::release("0.4.0", 1043, server.url("/glimmet-0.4.0.zip"));
    keys.sign_release(manifest, body);
    vexil_net::testing::Route r;
    r.body = std::move(body);
    server.set_route("/glimmet-0.4.0.zip", std::move(r));
    auto s = vexil_updater::default_services();
    s.public_key = keys.public_base64();
    s.updates_dir = dir / "updates";
    scope = std::make_unique<feed::ServicesScope>(s);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_UpdaterDownloadAndVerify(benchmark::State& state) {
  auto& f = fixture();
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    auto path =
        vexil_updater::download::download(f.manifest, nullptr, cancel, std::nullopt, std::nullopt);
    if (!path.ok()) {
      state.SkipWithError(path.error().display().c_str());
      return;
    }
    auto ok = vexil_updater::verify::verify_download(*path, f.manifest.artifact);
    if (!ok.ok()) {
      state.SkipWithError(ok.error().display().c_str());
      return;
    }
    state.PauseTiming();
    stdfs::remove_all(f.dir / "updates");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_UpdaterDownloadAndVerify)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CurlThenSha256sum(benchmark::State& state) {
  auto& f = fixture();
  const stdfs::path out = f.dir / "curl.zip";
  const std::string command = "curl -s -o '" + out.string() + "' '" + f.manifest.artifact.url +
                              "' && sha256sum '" + out.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl or sha256sum failed");
      return;
    }
    state.PauseTiming();
    stdfs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_CurlThenSha256sum)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
