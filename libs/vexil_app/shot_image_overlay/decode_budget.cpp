#include "vexil_app/shot_image_overlay/decode_budget.h"

#include <span>
#include <utility>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::shot_image_overlay {

// Shared by the budget and its leases, so a lease may outlive the budget object.
struct DecodeBudget::State {
  explicit State(DecodeBudgetLimits l) : limits(l) {}
  const DecodeBudgetLimits limits;
  mutable std::mutex mutex;
  std::condition_variable released;
  size_t admitted = 0;
  uint64_t held = 0;
};

DecodeBudget::DecodeBudget(DecodeBudgetLimits limits) : state_(std::make_shared<State>(limits)) {}

std::optional<DecodeBudget::Lease> DecodeBudget::admit() {
  std::lock_guard lock(state_->mutex);
  if (state_->admitted >= state_->limits.max_requests) return std::nullopt;
  ++state_->admitted;
  return Lease(state_, true);
}

DecodeBudget::Lease DecodeBudget::hold() { return Lease(state_, false); }

size_t DecodeBudget::admitted() const {
  std::lock_guard lock(state_->mutex);
  return state_->admitted;
}

uint64_t DecodeBudget::held_bytes() const {
  std::lock_guard lock(state_->mutex);
  return state_->held;
}

const DecodeBudgetLimits& DecodeBudget::limits() const { return state_->limits; }

DecodeBudget::Lease::Lease(Lease&& other) noexcept
    : state_(std::move(other.state_)),
      admitted_(other.admitted_),
      bytes_(std::exchange(other.bytes_, 0)) {}

DecodeBudget::Lease::~Lease() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    if (admitted_) --state_->admitted;
    state_->held -= bytes_;
  }
  state_->released.notify_all();
}

vexil_core::Result<void, PictureError> DecodeBudget::Lease::reserve(uint64_t bytes) {
  using vexil_core::Err;
  if (!state_) return Err{picture_error(PictureFault::Busy, "busy: request not admitted")};
  const DecodeBudgetLimits& limits = state_->limits;
  // A picture the whole budget cannot hold never fits: refused at once, whatever else is held.
  if (bytes > limits.max_bytes)
    return Err{picture_error(PictureFault::TooLarge,
                             "image too large: " + std::to_string(bytes >> 20) + " MiB, past the " +
                                 std::to_string(limits.max_bytes >> 20) +
                                 " MiB of pictures at once")};
  std::unique_lock lock(state_->mutex);
  auto fits = [&] {
    const uint64_t others = state_->held - bytes_;
    return others <= limits.max_bytes - bytes;
  };
  if (!state_->released.wait_for(lock, limits.max_wait, fits))
    return Err{picture_error(PictureFault::Crowded, "busy: " + std::to_string(state_->held >> 20) +
                                                        " MiB of pictures are waiting")};
  state_->held = state_->held - bytes_ + bytes;
  bytes_ = bytes;
  return {};
}

void DecodeBudget::Lease::count(uint64_t bytes) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->held = state_->held - bytes_ + bytes;
  bytes_ = bytes;
}

PictureError too_many_requests() {
  return picture_error(PictureFault::Busy, "busy: too many pictures are on their way");
}

DecodeBudget& picture_budget() {
  static DecodeBudget budget;
  return budget;
}

vexil_core::Result<std::pair<bgra::Image, DecodeBudget::Lease>, PictureError> decode_file_within(
    const std::filesystem::path& path, DecodeBudget& budget) {
  using vexil_core::Err;
  std::optional<DecodeBudget::Lease> lease = budget.admit();
  if (!lease) return Err{too_many_requests()};
  auto bytes = read_image_file(path);
  if (!bytes.ok()) return Err{bytes.error()};
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()),
                                      bytes->size());
  auto size = claimed_image_size(data);
  if (!size.ok()) return Err{size.error()};
  if (*size) {
    auto room = lease->reserve(uint64_t{(*size)->width} * (*size)->height * 4);
    if (!room.ok()) return Err{room.error()};
  }
  auto image = decode_image_bgra(data);
  *bytes = std::string();
  if (!image.ok()) return Err{image.error()};
  if (lease->bytes() == 0) {
    auto room = lease->reserve(image->pixels.size());
    if (!room.ok()) return Err{room.error()};
  }
  return std::pair<bgra::Image, DecodeBudget::Lease>(std::move(*image), std::move(*lease));
}

}  // namespace vexil_app::shot_image_overlay
