#include "vexil_capture/pulse/mic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "vexil_capture/testing/fake_audio_backend.h"

namespace vexil_capture::pulse {
namespace {

namespace fs = std::filesystem;
using testing::FakeAudioBackend;

TEST(MicConversion, FloatAndUnsignedSamples) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, int16_t> floats[] = {{1.5f, 32767}, {-1.5f, -32767}, {0.5f, 16383},
                                              {nan, 0},      {-1.0f, -32767}, {0.0f, 0}};
  for (auto [in, out] : floats) EXPECT_EQ(mic_sample_from_f32(in), out) << in;
  const std::pair<uint16_t, int16_t> unsigneds[] = {{0, -32768}, {32768, 0}, {65535, 32767}};
  for (auto [in, out] : unsigneds) EXPECT_EQ(mic_sample_from_u16(in), out) << in;
}

// A run on a 48 kHz stereo 16-bit source, with the writer's and the timing channel's far ends.
struct RunFixture {
  explicit RunFixture(bool with_timing = true, SharedPictureStart picture_start = nullptr) {
    auto [wav_tx, wav_rx] = wav::SampleChannel::make();
    blocks.emplace(std::move(wav_rx));
    std::optional<TimingSender> timing_tx;
    if (with_timing) {
      auto [ttx, trx] = vexil_core::Channel<SampleTime>::make();
      timing_tx.emplace(std::move(ttx));
      timing.emplace(std::move(trx));
    }
    run = std::make_unique<MicRun>(SampleSpec{SampleFormat::I16, 48000, 2}, std::move(wav_tx),
                                   std::move(timing_tx), muted, std::move(picture_start));
  }
  // Plays a block of `frames` stereo frames of value 1000 at `t_ms` past one second.
  void play(uint64_t frames, uint64_t t_ms) {
    std::vector<int16_t> samples(frames * 2, 1000);
    run->on_block({reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 2},
                  (1000 + t_ms) * 1'000'000);
  }
  std::vector<wav::SampleBlock> drain_blocks() {
    std::vector<wav::SampleBlock> out;
    while (auto b = blocks->try_recv()) out.push_back(std::move(b).value());
    return out;
  }
  std::vector<SampleTime::Audio> drain_timing() {
    std::vector<SampleTime::Audio> out;
    while (auto t = timing->try_recv()) out.push_back(std::get<SampleTime::Audio>(t->record));
    return out;
  }

  std::shared_ptr<std::atomic<bool>> muted = std::make_shared<std::atomic<bool>>(false);
  std::optional<wav::SampleChannel::Receiver> blocks;
  std::optional<vexil_core::Channel<SampleTime>::Receiver> timing;
  std::unique_ptr<MicRun> run;
};

bool all_zero(const wav::SampleBlock& b) {
  return std::all_of(b.begin(), b.end(), [](int16_t s) { return s == 0; });
}

TEST(MicRun, BlocksOnTimeAddNoSilence) {
  RunFixture f;
  for (uint64_t k = 0; k < 10; ++k) f.play(480, 5 + 10 * k);
  auto blocks = f.drain_blocks();
  ASSERT_EQ(blocks.size(), 10u);
  for (const auto& b : blocks) {
    EXPECT_EQ(b.size(), 960u);
    EXPECT_FALSE(all_zero(b));
  }
  auto timing = f.drain_timing();
  ASSERT_EQ(timing.size(), 10u);
  for (size_t k = 0; k < timing.size(); ++k) {
    EXPECT_EQ(timing[k],
              (SampleTime::Audio{kMicTrack, (1005 + 10 * k) * 1'000'000, 480, 48000, 2}));
  }
  EXPECT_EQ(f.run->written(), 9600u);
}

TEST(MicRun, LateBlocksArePaddedWithSilenceInChunks) {
  struct Case {
    const char* name;
    uint64_t late_at_ms;  // time of the third block; the first two come at 0 and 10 ms
    std::vector<size_t> zero_chunks;
  };
  const Case cases[] = {
      {"100 ms late", 120, {9600}},
      {"3 s late", 3020, {48000, 48000, 48000, 48000, 48000, 48000}},
      {"early", 15, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.play(480, 0);
    f.play(480, 10);
    f.play(480, c.late_at_ms);
    auto blocks = f.drain_blocks();
    ASSERT_EQ(blocks.size(), 3 + c.zero_chunks.size());
    for (size_t i = 0; i < c.zero_chunks.size(); ++i) {
      EXPECT_EQ(blocks[2 + i].size(), c.zero_chunks[i]);
      EXPECT_TRUE(all_zero(blocks[2 + i]));
    }
    EXPECT_FALSE(all_zero(blocks.back()));
    // The timing records say what was delivered, not the padding.
    for (const auto& t : f.drain_timing()) EXPECT_EQ(t.samples, 480u);
  }
}

TEST(MicRun, MutedWritesZerosAtFullLengthWithTimingAsUsual) {
  RunFixture f;
  f.muted->store(true);
  f.play(480, 0);
  f.play(480, 110);  // 100 ms late: padded as usual
  auto blocks = f.drain_blocks();
  size_t total = 0;
  for (const auto& b : blocks) {
    EXPECT_TRUE(all_zero(b));
    total += b.size();
  }
  EXPECT_EQ(total, 110u * 96 + 960);
  EXPECT_EQ(f.drain_timing().size(), 2u);
}

// In a take with a picture the file starts at the movie's first frame: what was heard before it
// is cut off at the sample (also when the blocks waited for the start to be known), a block that
// begins later keeps its place, and a take that never had a frame keeps its blocks from the first.
TEST(MicRun, TheFileStartsWithThePicture) {
  struct Play {
    uint64_t frames, end_ms;  // a block of `frames` ending `end_ms` past one second
  };
  const struct {
    const char* name;
    std::optional<uint64_t> start_ms;  // past one second
    std::vector<Play> before_start_known, after;
    size_t leading_silence, frames;  // in the file
  } cases[] = {
      {"cut at the start", 100, {}, {{9600, 200}}, 0, 4800},
      {"held until the start is known", 100, {{9600, 200}}, {{480, 210}}, 0, 5280},
      {"a block that begins later keeps its place", 100, {}, {{480, 120}}, 480, 960},
      {"no frame: from the first block", std::nullopt, {{480, 10}, {480, 20}}, {}, 0, 960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::make_shared<PictureStart>();
    RunFixture f(true, start);
    for (const Play& p : c.before_start_known) f.play(p.frames, p.end_ms);
    if (c.start_ms) start->set((1000 + *c.start_ms) * 1'000'000);
    for (const Play& p : c.after) f.play(p.frames, p.end_ms);
    f.run->finish_held();
    std::vector<int16_t> file;
    for (const auto& b : f.drain_blocks()) file.insert(file.end(), b.begin(), b.end());
    ASSERT_EQ(file.size(), c.frames * 2);
    const auto sound = std::find_if(file.begin(), file.end(), [](int16_t s) { return s != 0; });
    EXPECT_EQ(size_t(sound - file.begin()), c.leading_silence * 2);
    EXPECT_TRUE(std::all_of(sound, file.end(), [](int16_t s) { return s == 1000; }));
  }
}

TEST(MicRun, WithoutTimingChannelStillWrites) {
  RunFixture f(/*with_timing=*/false);
  f.play(480, 0);
  f.play(480, 10);
  EXPECT_EQ(f.drain_blocks().size(), 2u);
}

class MicCapturerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexil-mic-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    backend_ = std::make_shared<FakeAudioBackend>();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<MicCapturer> capturer() {
    return std::make_unique<MicCapturer>(path(), clock::SessionClock::start_now(),
                                         std::make_shared<std::atomic<bool>>(false), std::nullopt,
                                         backend_);
  }
  fs::path path() const { return dir_ / "audio_mic.wav"; }

  fs::path dir_;
  std::shared_ptr<FakeAudioBackend> backend_;
};

// The refused sample formats run against the sound server (mic_audio_test.cpp); these are the
// failures a server cannot be made to give on demand.
TEST_F(MicCapturerTest, StartFailuresNameTheirCauseAndLeaveNoFile) {
  using Kind = BackendError::Kind;
  struct Case {
    const char* name;
    std::function<void(FakeAudioBackend&)> arrange;
    std::string message;
  };
  const std::string check =
      " (check that PulseAudio or PipeWire has an input source in your sound settings)";
  auto source_error = [](Kind kind, std::string text) {
    return [=](FakeAudioBackend& b) { b.source = vexil_core::Err{BackendError{kind, text}}; };
  };
  const Case cases[] = {
      {"no server", source_error(Kind::NoServer, "Connection refused"),
       "could not open the default microphone input: Connection refused" + check},
      {"timed out", source_error(Kind::TimedOut, "timed out waiting for the sound server"),
       "could not open the default microphone input: timed out waiting for the sound server" +
           check},
      {"no source", source_error(Kind::NoDevice, "none"),
       "capture target unavailable: no microphone device is available"},
      {"stream refused",
       [](FakeAudioBackend& b) {
         b.open_error = BackendError{Kind::Failed, "Access denied"};
       },
       "encoder error: failed to create microphone capture stream: Access denied"},
      {"start refused",
       [](FakeAudioBackend& b) {
         b.start_error = BackendError{Kind::Failed, "Bad state"};
       },
       "encoder error: failed to start microphone capture: Bad state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend_ = std::make_shared<FakeAudioBackend>();
    c.arrange(*backend_);
    auto mic = capturer();
    auto started = mic->start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().message(), c.message);
    EXPECT_FALSE(mic->format());
    EXPECT_FALSE(backend_->stream_open());
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_TRUE(mic->stop().ok());
  }
}

TEST_F(MicCapturerTest, RecordsTheDefaultSourceInItsOwnFormat) {
  backend_->source = SourceInfo{"mic-1", {SampleFormat::F32, 44100, 1}, "usb"};
  auto mic = capturer();
  ASSERT_TRUE(mic->start().ok());
  EXPECT_EQ(mic->format(), (MicFormat{44100, 1}));
  auto requests = backend_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].source, "mic-1");
  EXPECT_EQ(requests[0].spec, (SampleSpec{SampleFormat::F32, 44100, 1}));
  EXPECT_TRUE(requests[0].fail_on_source_loss);
  ASSERT_TRUE(backend_->play(std::vector<float>{0.5f, -1.5f, 1.0f}));
  ASSERT_TRUE(mic->stop().ok());
  EXPECT_FALSE(backend_->stream_open());
  EXPECT_EQ(mic->format(), (MicFormat{44100, 1}));
  EXPECT_EQ(fs::file_size(path()), 44u + 6u);
  EXPECT_TRUE(mic->stop().ok());  // a second stop finds nothing to do
}

TEST_F(MicCapturerTest, NoBlockIsAnErrorAndLeavesTheHeader) {
  auto mic = capturer();
  ASSERT_TRUE(mic->start().ok());
  auto stopped = mic->stop();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message(),
            "encoder error: microphone captured no data (check Microphone permission)");
  EXPECT_EQ(fs::file_size(path()), 44u);
}

TEST_F(MicCapturerTest, FirstStreamErrorIsKept) {
  auto mic = capturer();
  ASSERT_TRUE(mic->start().ok());
  ASSERT_TRUE(backend_->play(std::vector<int16_t>{1, 2, 3, 4}));
  ASSERT_TRUE(backend_->fault({/*device_gone=*/true, "Entity killed"}));
  ASSERT_TRUE(backend_->fault({false, "Connection terminated"}));
  auto stopped = mic->stop();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message(),
            "encoder error: microphone capture error: The requested device is no longer "
            "available. For example, it has been unplugged.");
  EXPECT_EQ(fs::file_size(path()), 44u + 8u);  // the file stays
}

TEST_F(MicCapturerTest, OtherStreamErrorsCarryTheServerText) {
  auto mic = capturer();
  ASSERT_TRUE(mic->start().ok());
  ASSERT_TRUE(backend_->play(std::vector<int16_t>{1, 2}));
  ASSERT_TRUE(backend_->fault({false, "Connection terminated"}));
  auto stopped = mic->stop();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message(),
            "encoder error: microphone capture error: A backend-specific error has occurred: "
            "Connection terminated");
}

TEST(MicBluetooth, AnswersFromTheDefaultSourceBus) {
  FakeAudioBackend backend;
  backend.source = SourceInfo{"bt", {SampleFormat::I16, 16000, 1}, "bluetooth"};
  EXPECT_TRUE(default_mic_is_bluetooth(backend));
  backend.source = SourceInfo{"usb", {SampleFormat::I16, 48000, 2}, "usb"};
  EXPECT_FALSE(default_mic_is_bluetooth(backend));
  backend.source = vexil_core::Err{BackendError{BackendError::Kind::NoServer, "refused"}};
  EXPECT_FALSE(default_mic_is_bluetooth(backend));
}

}  // namespace
}  // namespace vexil_capture::pulse
