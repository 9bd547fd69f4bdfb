#include "vexil_capture/wav.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/threads.h"

namespace vexil_capture::wav {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
uint16_t u16_at(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
int16_t sample_at(const std::vector<uint8_t>& b, size_t index) {
  return static_cast<int16_t>(u16_at(b, kHeaderBytes + 2 * index));
}

class WavWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexil-wav-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the blocks through a writer and returns what finish said.
  vexil_core::Result<uint64_t, CaptureError> write(const fs::path& path, uint32_t rate,
                                                   uint16_t channels,
                                                   const std::vector<SampleBlock>& blocks) {
    auto [tx, rx] = SampleChannel::make();
    auto writer = WavWriter::spawn(path, rate, channels, std::move(rx));
    EXPECT_TRUE(writer.ok());
    for (const auto& b : blocks) tx.send(b);
    { auto gone = std::move(tx); }
    return std::move(writer.value()).finish();
  }

  fs::path dir_;
};

TEST_F(WavWriterTest, NoBlockLeavesHeaderOnly) {
  auto path = dir_ / "empty.wav";
  auto n = write(path, 48000, 2, {});
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), 0u);
  auto b = read_bytes(path);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(b, 4), 36u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(b, 16), 16u);
  EXPECT_EQ(u16_at(b, 20), 1u);
  EXPECT_EQ(u16_at(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32_at(b, 40), 0u);
}

TEST_F(WavWriterTest, ExtremeSamplesAreLittleEndianAndEmptyBlocksAddNothing) {
  auto path = dir_ / "extremes.wav";
  auto n = write(path, 48000, 1, {{}, {-32768, 32767}, {}});
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), 4u);
  auto b = read_bytes(path);
  ASSERT_EQ(b.size(), 48u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.end()),
            (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x7F}));
}

TEST_F(WavWriterTest, ByteRateAndBlockAlignFollowTheFormat) {
  struct Case {
    uint32_t rate;
    uint16_t channels;
    uint32_t byte_rate;
    uint16_t align;
  };
  for (const Case& c :
       {Case{48000, 1, 96000, 2}, Case{48000, 2, 192000, 4}, Case{44100, 2, 176400, 4}}) {
    auto path = dir_ / "format.wav";
    ASSERT_TRUE(write(path, c.rate, c.channels, {}).ok());
    auto b = read_bytes(path);
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch");
    EXPECT_EQ(u16_at(b, 22), c.channels);
    EXPECT_EQ(u32_at(b, 24), c.rate);
    EXPECT_EQ(u32_at(b, 28), c.byte_rate);
    EXPECT_EQ(u16_at(b, 32), c.align);
  }
}

TEST_F(WavWriterTest, SizesMatchTheFileAcrossManyBuffersAndOddBlocks) {
  // Odd-length stereo blocks: each continues where the last ended; the total spans many buffers.
  std::vector<SampleBlock> blocks;
  int16_t next = 0;
  size_t total = 0;
  for (size_t len : {3u, 1u, 5000u, 7u, 30001u, 2u}) {
    SampleBlock block(len);
    for (auto& s : block) s = next++;
    total += len;
    blocks.push_back(std::move(block));
  }
  auto path = dir_ / "odd.wav";
  auto n = write(path, 48000, 2, blocks);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), total * 2);
  auto b = read_bytes(path);
  ASSERT_EQ(b.size(), 44 + total * 2);
  EXPECT_EQ(u32_at(b, 4), b.size() - 8);
  EXPECT_EQ(u32_at(b, 40), b.size() - 44);
  for (size_t i = 0; i < total; ++i) ASSERT_EQ(sample_at(b, i), static_cast<int16_t>(i)) << i;
}

TEST_F(WavWriterTest, MissingFolderIsAnIoErrorAndWritesNothing) {
  auto path = dir_ / "no-such-folder" / "audio.wav";
  auto n = write(path, 48000, 2, {{1, 2, 3, 4}});
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().kind(), CaptureError::Kind::Io);
  EXPECT_EQ(n.error().message().rfind("I/O error: ", 0), 0u) << n.error().message();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path.parent_path()));
}

// /dev/full answers every write with ENOSPC, as a file system with no room left does.
TEST_F(WavWriterTest, AFullDiskIsTheDiskFullCase) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto n = write("/dev/full", 48000, 2, {SampleBlock(4096, 1)});
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().kind(), CaptureError::Kind::DiskFull);
  // The text stays the one of any other I/O error.
  EXPECT_EQ(n.error().message(), "I/O error: No space left on device");
}

TEST_F(WavWriterTest, FinishWaitsForTheLastSender) {
  auto [tx, rx] = SampleChannel::make();
  auto writer = WavWriter::spawn(dir_ / "late.wav", 48000, 1, std::move(rx));
  ASSERT_TRUE(writer.ok());
  std::atomic<bool> dropped{false};
  const long finishing = vexil_core::testing::this_thread_id();
  std::thread producer([&dropped, finishing, late = tx] {
    // Sent once the main thread is asleep in finish, waiting for this last sender.
    (void)vexil_core::testing::poll_until(
        [&] { return vexil_core::testing::thread_asleep(finishing); });
    late.send({7, 7});
    dropped = true;
  });
  { auto gone = std::move(tx); }
  auto n = std::move(writer.value()).finish();
  EXPECT_TRUE(dropped.load());
  producer.join();
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), 4u);
}

TEST(WavHeader, SizesPastFourGibibytesAreClamped) {
  const uint64_t five_gib = 5ull << 30;
  HeaderSizes s = header_sizes(five_gib);
  EXPECT_EQ(s.riff, 0xFFFFFFFFu);
  EXPECT_EQ(s.data, 0xFFFFFFFFu);
  auto h = header(48000, 2, five_gib);
  std::vector<uint8_t> b(h.begin(), h.end());
  EXPECT_EQ(u32_at(b, 4), 0xFFFFFFFFu);
  EXPECT_EQ(u32_at(b, 40), 0xFFFFFFFFu);
  // Just below the limit the RIFF size clamps first.
  EXPECT_EQ(header_sizes(0xFFFFFFFFull - 10).riff, 0xFFFFFFFFu);
  EXPECT_EQ(header_sizes(0xFFFFFFFFull - 10).data, 0xFFFFFFF5u);
  EXPECT_EQ(header_sizes(1000).riff, 1036u);
}

// The sample written at index i by the crashing child.
int16_t crash_sample(size_t i) { return static_cast<int16_t>(i * 7919u); }

TEST_F(WavWriterTest, CrashedWriterLeavesAFileThatPlaysUpToAboutTheLastSecond) {
  constexpr uint32_t kRate = 48000;
  constexpr size_t kBlock = 480;   // 10 ms of mono
  constexpr size_t kBlocks = 300;  // 3 s
  auto path = dir_ / "crash.wav";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto [tx, rx] = SampleChannel::make();
    auto writer = WavWriter::spawn(path, kRate, 1, std::move(rx));
    if (!writer.ok()) _exit(2);
    auto start = std::chrono::steady_clock::now();
    size_t index = 0;
    for (size_t k = 0; k < kBlocks; ++k) {
      SampleBlock block(kBlock);
      for (auto& s : block) s = crash_sample(index++);
      tx.send(std::move(block));
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (k + 1)));
    }
    // Give the writer time to take the last blocks, then die without finishing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  auto b = read_bytes(path);
  ASSERT_GE(b.size(), 44u);
  const uint32_t data = u32_at(b, 40);
  EXPECT_EQ(u32_at(b, 4), data + 36);
  EXPECT_EQ(data % 2, 0u);
  EXPECT_LE(44 + uint64_t{data}, b.size());
  const uint64_t sent_bytes = kBlock * kBlocks * 2;
  // All but about the last second (one second between updates, plus one unwritten buffer).
  EXPECT_GE(uint64_t{data}, sent_bytes - kRate * 2 - 2 * kBufferBytes) << data;
  for (size_t i = 0; i < data / 2; ++i) ASSERT_EQ(sample_at(b, i), crash_sample(i)) << i;
}

}  // namespace
}  // namespace vexil_capture::wav
