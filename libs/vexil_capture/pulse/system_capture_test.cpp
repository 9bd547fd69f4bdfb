#include "vexil_capture/pulse/system_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "vexil_capture/testing/audio_signal.h"

namespace vexil_capture::pulse {
namespace {

namespace fs = std::filesystem;

TEST(SystemAudioConversion, FloatSamplesRoundHalfAwayFromZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, int16_t> cases[] = {{1.5f, 32767},   {-1.0f, -32767}, {0.5f, 16384},
                                             {-0.5f, -16384}, {nan, 0},        {-7.0f, -32767}};
  for (auto [in, out] : cases) EXPECT_EQ(system_sample_from_f32(in), out) << in;
}

TEST(SystemAudioConversion, ChunksBecomeStereoAt48kHz) {
  // Mono: left equals right.
  std::vector<int16_t> mono(480);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<int16_t>(i * 3 - 700);
  auto stereo = stereo_48k(AudioChunk{mono, 1, 48000, 1});
  ASSERT_EQ(stereo.size(), 960u);
  for (size_t i = 0; i < 480; ++i) {
    ASSERT_EQ(stereo[2 * i], mono[i]);
    ASSERT_EQ(stereo[2 * i + 1], mono[i]);
  }

  // 441 frames at 44.1 kHz: 480 frames; frame 1 lies at input position 0.91875.
  std::vector<int16_t> cd(441 * 2, 0);
  cd[0] = 0, cd[1] = 1000, cd[2] = 1000, cd[3] = -1000;
  auto resampled = stereo_48k(AudioChunk{cd, 1, 44100, 2});
  ASSERT_EQ(resampled.size(), 960u);
  EXPECT_EQ(resampled[0], 0);
  EXPECT_EQ(resampled[1], 1000);
  EXPECT_EQ(resampled[2], 919);   // 918.75
  EXPECT_EQ(resampled[3], -838);  // -837.5, away from zero

  // One frame at 8 kHz: six frames.
  EXPECT_EQ(stereo_48k(AudioChunk{{5, -5}, 1, 8000, 2}),
            (std::vector<int16_t>{5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5}));
  // Three channels keep the first two; a last frame of one sample gets a right sample of 0.
  EXPECT_EQ(stereo_48k(AudioChunk{{1, 2, 3, 4, 5, 6, 7}, 1, 48000, 3}),
            (std::vector<int16_t>{1, 2, 4, 5, 7, 0}));
}

TEST(SystemAudioConversion, UnusableChunksAreDropped) {
  EXPECT_TRUE(stereo_48k(AudioChunk{{}, 1, 48000, 2}).empty());
  EXPECT_TRUE(stereo_48k(AudioChunk{{1, 2}, 1, 0, 2}).empty());
  EXPECT_TRUE(stereo_48k(AudioChunk{{1, 2}, 1, 48000, 0}).empty());
  EXPECT_TRUE(stereo_48k(AudioChunk{{1}, 1, 48000, 2}).empty());
}

class SystemAudioCapturerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexil-sys-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    auto [tx, rx] = vexil_core::Channel<SampleTime>::make();
    timing_.emplace(std::move(rx));
    capturer_ = std::make_unique<SystemAudioCapturer>(
        dir_ / "audio_sys.wav", clock::SessionClock::start_now(), muted_, std::move(tx));
  }
  void TearDown() override {
    capturer_.reset();
    fs::remove_all(dir_);
  }
  static AudioChunk chunk(uint64_t t_ms, size_t frames, int16_t value = 1000) {
    return AudioChunk{std::vector<int16_t>(frames * 2, value), t_ms * 1'000'000, 48000, 2};
  }
  std::vector<SampleTime::Audio> timing() {
    std::vector<SampleTime::Audio> out;
    while (auto t = timing_->try_recv()) out.push_back(std::get<SampleTime::Audio>(t->record));
    return out;
  }
  testing::WavFile file() {
    auto wav = testing::read_wav(dir_ / "audio_sys.wav");
    EXPECT_TRUE(wav);
    return wav.value_or(testing::WavFile{});
  }

  fs::path dir_;
  std::shared_ptr<std::atomic<bool>> muted_ = std::make_shared<std::atomic<bool>>(false);
  std::optional<vexil_core::Channel<SampleTime>::Receiver> timing_;
  std::unique_ptr<SystemAudioCapturer> capturer_;
};

TEST_F(SystemAudioCapturerTest, GapsOnTheClockArePaddedAndEarlyChunksAddNone) {
  ASSERT_TRUE(capturer_->start().ok());
  capturer_->submit(chunk(1000, 480));
  capturer_->submit(chunk(2000, 480));  // 48000 expected, 480 written: 47520 frames of silence
  capturer_->submit(chunk(2001, 480));  // earlier than the 48480 frames written: no silence
  ASSERT_TRUE(capturer_->stop().ok());

  auto wav = file();
  EXPECT_EQ(wav.sample_rate, 48000u);
  EXPECT_EQ(wav.channels, 2u);
  ASSERT_EQ(wav.samples.size(), (480u + 47520u + 480u + 480u) * 2);
  auto count_zero = std::count(wav.samples.begin(), wav.samples.end(), int16_t{0});
  EXPECT_EQ(count_zero, 47520 * 2);
  EXPECT_EQ(wav.samples[480 * 2 - 1], 1000);
  EXPECT_EQ(wav.samples[480 * 2], 0);
  EXPECT_EQ(wav.samples[48000 * 2], 1000);

  auto records = timing();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1], (SampleTime::Audio{kSystemAudioTrack, 2'000'000'000, 480, 48000, 2}));
}

// One application's sound stops when it does; the file goes on in silence to the take's end.
TEST_F(SystemAudioCapturerTest, TheFileLastsToTheStopAfterTheSoundEnds) {
  const int64_t started = clock::monotonic_now_ns() - 1'500'000'000;
  SystemAudioCapturer capturer(dir_ / "late.wav", clock::SessionClock(started), muted_,
                               std::nullopt);
  ASSERT_TRUE(capturer.start().ok());
  capturer.submit(chunk(500, 480));
  capturer.submit(chunk(510, 480));
  ASSERT_TRUE(capturer.stop().ok());
  auto wav = testing::read_wav(dir_ / "late.wav");
  ASSERT_TRUE(wav);
  // From the first sound, 0.5 s into the take, to the stop 1.5 s or more into it.
  EXPECT_GE(wav->samples.size(), 48000u * 2);
  EXPECT_EQ(std::count(wav->samples.begin(), wav->samples.begin() + 960 * 2, int16_t{1000}),
            960 * 2);
  EXPECT_EQ(wav->samples.back(), 0);
}

TEST_F(SystemAudioCapturerTest, MutedWritesZerosOfTheRightLength) {
  muted_->store(true);
  ASSERT_TRUE(capturer_->start().ok());
  capturer_->submit(chunk(500, 480));
  capturer_->submit(chunk(510, 480));
  capturer_->submit(AudioChunk{std::vector<int16_t>(441, 300), 520'000'000, 44100, 1});
  ASSERT_TRUE(capturer_->stop().ok());
  auto wav = file();
  EXPECT_EQ(wav.samples.size(), 1440u * 2);
  EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.end(), [](int16_t s) { return !s; }));
  EXPECT_EQ(timing().size(), 3u);
}

TEST_F(SystemAudioCapturerTest, NothingSubmittedIsAnError) {
  ASSERT_TRUE(capturer_->start().ok());
  auto stopped = capturer_->stop();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message(),
            "encoder error: system audio captured no data (check Screen Recording permission)");
  EXPECT_EQ(fs::file_size(dir_ / "audio_sys.wav"), 44u);
  EXPECT_TRUE(capturer_->stop().ok());  // a second stop finds no writer
}

TEST_F(SystemAudioCapturerTest, ChunksOutsideTheRecordingMoveOnlyTheBookkeeping) {
  capturer_->submit(chunk(1000, 480));  // before start: sets the base, reaches no file
  ASSERT_TRUE(capturer_->start().ok());
  capturer_->submit(chunk(1010, 480));
  ASSERT_TRUE(capturer_->stop().ok());
  capturer_->submit(chunk(1020, 480));  // after stop
  EXPECT_EQ(file().samples.size(), 480u * 2);
  EXPECT_EQ(timing().size(), 3u);
}

// With a picture the file starts at the movie's first frame: the sound before it is cut off at
// the sample (also when it waited for the start to be known), a take that never had a frame keeps
// its sound from the first chunk, and a sound that only begins after the start keeps its place.
TEST_F(SystemAudioCapturerTest, TheFileStartsWithThePicture) {
  struct Submit {
    uint64_t t_ms;
    size_t frames;
    int16_t value;
  };
  const struct {
    const char* name;
    std::optional<uint64_t> start_ms;
    std::vector<Submit> before_start_known;  // submitted while the start is unknown
    std::vector<Submit> after;
    size_t frames;             // in the file
    int16_t first, last;       // its first sample after the leading silence, its last
    size_t leading_silence;    // frames
    uint64_t first_record_ms;  // time of the first timing record
  } cases[] = {
      {"cut at the start", 500, {}, {{400, 9600, 1000}}, 4800, 1000, 1000, 0, 500},
      {"a chunk wholly before is left out",
       500,
       {},
       {{300, 4800, 7}, {400, 9600, 1000}},
       4800,
       1000,
       1000,
       0,
       500},
      {"held until the start is known",
       500,
       {{300, 4800, 7}, {400, 9600, 1000}},
       {{600, 480, 9}},
       5280,
       1000,
       9,
       0,
       500},
      {"sound that begins later keeps its place",
       500,
       {},
       {{510, 480, 1000}},
       960,
       1000,
       1000,
       480,
       510},
      {"no frame: from the first chunk",
       std::nullopt,
       {{400, 480, 5}, {410, 480, 6}},
       {},
       960,
       5,
       6,
       0,
       400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::make_shared<PictureStart>();
    const fs::path path = dir_ / (std::string(c.name) + ".wav");
    auto [tx, rx] = vexil_core::Channel<SampleTime>::make();
    SystemAudioCapturer capturer(path, clock::SessionClock::start_now(), muted_, std::move(tx),
                                 start);
    ASSERT_TRUE(capturer.start().ok());
    auto submit = [&](const Submit& s) {
      capturer.submit(
          AudioChunk{std::vector<int16_t>(s.frames * 2, s.value), s.t_ms * 1'000'000, 48000, 2});
    };
    for (const Submit& s : c.before_start_known) submit(s);
    if (c.start_ms) start->set(*c.start_ms * 1'000'000);
    for (const Submit& s : c.after) submit(s);
    ASSERT_TRUE(capturer.stop().ok());

    auto wav = testing::read_wav(path);
    ASSERT_TRUE(wav);
    ASSERT_EQ(wav->samples.size(), c.frames * 2);
    const size_t sound = c.leading_silence * 2;
    EXPECT_EQ(std::count(wav->samples.begin(), wav->samples.begin() + sound, int16_t{0}), sound);
    EXPECT_EQ(wav->samples[sound], c.first);
    EXPECT_EQ(wav->samples.back(), c.last);
    auto first_record = rx.try_recv();
    ASSERT_TRUE(first_record);
    EXPECT_EQ(std::get<SampleTime::Audio>(first_record->record).t_ns,
              c.first_record_ms * 1'000'000);
  }
}

}  // namespace
}  // namespace vexil_capture::pulse
