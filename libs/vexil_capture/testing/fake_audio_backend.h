// A sound server of scripted answers: a default source (or an error), and record streams into
// which the test plays blocks and faults by hand, on its own thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "vexil_capture/pulse/pulse.h"

namespace vexil_capture::testing {

class FakeAudioBackend : public pulse::AudioBackend {
 public:
  // What default_source answers.
  vexil_core::Result<pulse::SourceInfo, pulse::BackendError> source =
      pulse::SourceInfo{"fake-source", {pulse::SampleFormat::I16, 48000, 2}, ""};
  // Failures of opening and starting streams, when set.
  std::optional<pulse::BackendError> open_error;
  std::optional<pulse::BackendError> start_error;

  vexil_core::Result<pulse::SourceInfo, pulse::BackendError> default_source() override;
  vexil_core::Result<std::unique_ptr<pulse::RecordStream>, pulse::BackendError> open_record(
      pulse::RecordRequest request, pulse::RecordCallbacks callbacks) override;

  // Delivers a block to the started stream; false when no stream runs.
  bool play(const void* data, size_t bytes);
  template <class T>
  bool play(const std::vector<T>& samples) {
    return play(samples.data(), samples.size() * sizeof(T));
  }
  // Reports a fault on the open stream; false when there is none.
  bool fault(const pulse::StreamFault& fault);
  // Whether a stream is open (created and not yet destroyed).
  bool stream_open() const;
  std::vector<pulse::RecordRequest> requests() const;

  struct Live;

 private:
  mutable std::mutex mu_;
  std::vector<pulse::RecordRequest> requests_;
  std::weak_ptr<Live> live_;
};

}  // namespace vexil_capture::testing
