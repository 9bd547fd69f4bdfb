// Why a picture users bring in was not read or decoded. The cause is set where the failure is
// found, so that callers choose what to do and what to tell by it, never by the text; the text is
// for the log and may be reworded freely.
#pragma once

#include <string>
#include <system_error>
#include <utility>

namespace vexil_app::shot_image_overlay {

enum class PictureFault {
  Unreadable,   // the file could not be read: `io` says why (missing, no access, not a file...)
  TooLarge,     // more pixels or bytes than the limits allow, or than the budget can ever hold
  NotAPicture,  // no format the decoder knows
  Damaged,      // a known format whose data does not decode
  OutOfMemory,  // an allocation failed while decoding
  Busy,         // as many pictures as the budget admits are on their way now
  Crowded,      // the pictures on their way hold all the bytes the budget allows, past the wait
};

struct PictureError {
  PictureFault fault = PictureFault::Damaged;
  std::string text;
  std::error_code io;  // Unreadable only
};

inline PictureError picture_error(PictureFault fault, std::string text) {
  return PictureError{fault, std::move(text), {}};
}

}  // namespace vexil_app::shot_image_overlay
