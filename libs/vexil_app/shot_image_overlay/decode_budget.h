// The budget of pictures in flight: how many decode requests may be admitted at once, and how many
// bytes of decoded pixels may wait for their next step (a copy, a save, a window). A request past
// the first limit is refused at once; one past the second waits on its decode thread until enough
// is released, for a bounded time. Thread-safe; nothing here blocks unless `reserve` is called.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "vexil_app/bgra.h"
#include "vexil_app/shot_image_overlay/picture_error.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_image_overlay {

struct DecodeBudgetLimits {
  // Requests admitted at once: queued, decoding or holding pixels.
  size_t max_requests = 64;
  // Decoded bytes held at once. A single picture larger than this is refused at once.
  uint64_t max_bytes = uint64_t{512} << 20;
  // How long a request waits for bytes before it is refused.
  std::chrono::milliseconds max_wait{30000};
};

class DecodeBudget {
  struct State;

 public:
  // One admitted request. Releases its admission and its bytes when destroyed; share it (for
  // example with the pixels' owner) to keep the bytes counted until the pixels go.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease();

    // Waits until `bytes` fit beside what is held; an error says why it gave up (Busy, or
    // TooLarge at once for more than the whole budget).
    // Called on a thread that may block; a later call replaces the lease's bytes with its own
    // (a growing total, as when one request decodes several pictures).
    vexil_core::Result<void, PictureError> reserve(uint64_t bytes);
    // Counts `bytes` as the lease's own at once, without waiting, even past the limit: pixels
    // that exist already (a fresh capture of the screen), which later requests wait for.
    void count(uint64_t bytes);
    uint64_t bytes() const { return bytes_; }

   private:
    friend class DecodeBudget;
    Lease(std::shared_ptr<State> state, bool admitted)
        : state_(std::move(state)), admitted_(admitted) {}
    std::shared_ptr<State> state_;
    bool admitted_ = true;
    uint64_t bytes_ = 0;
  };

  explicit DecodeBudget(DecodeBudgetLimits limits = {});

  // Admits one request; nothing when max_requests are already admitted.
  std::optional<Lease> admit();
  // A lease outside the number of requests, for work its caller paces itself (captures wait in
  // their own line): its bytes count like any other's.
  Lease hold();

  size_t admitted() const;
  uint64_t held_bytes() const;
  const DecodeBudgetLimits& limits() const;

 private:
  std::shared_ptr<State> state_;
};

// The refusal of a request past max_requests.
PictureError too_many_requests();

// The one budget of the program's picture work: pictures brought in through commands, text
// recognition, thumbnails. Default limits.
DecodeBudget& picture_budget();

// A picture file decoded within `budget`: admitted as one request ("busy: ..." when too many
// are), its decoded bytes reserved from its header before decoding (waiting for room), then
// decoded. The lease keeps the bytes counted until it goes. Errors: decode_image_bgra_path's,
// or the budget's.
vexil_core::Result<std::pair<bgra::Image, DecodeBudget::Lease>, PictureError> decode_file_within(
    const std::filesystem::path& path, DecodeBudget& budget);

}  // namespace vexil_app::shot_image_overlay
