#include "vexil_capture/error.h"

#include <gtest/gtest.h>

namespace vexil_capture {
namespace {

TEST(CaptureError, DisplayTextsOfEveryCase) {
  const struct {
    CaptureError error;
    const char* text;
  } cases[] = {
      {CaptureError::permission_denied(kScreenRecordingPermission),
       "missing capture permission: Screen Recording — the X server did not show the screen; run "
       "Glimmet inside your X11 session, then try again (the permissions window shows what to "
       "fix)"},
      {CaptureError::target_unavailable("window id 7 does not exist or is closed"),
       "capture target unavailable: window id 7 does not exist or is closed"},
      {CaptureError::encoder("area crop empty"), "encoder error: area crop empty"},
      {CaptureError::disk_full(), "not enough disk space"},
      {CaptureError::io(IoError(std::make_error_code(std::errc::no_such_file_or_directory),
                                "no existing parent directory for disk space check")),
       "I/O error: no existing parent directory for disk space check"},
      {CaptureError::other("writer thread panicked", "boom"), "writer thread panicked"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(CaptureError, CauseOnlyForIoAndOther) {
  const IoError os(std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(CaptureError::io(os).cause(), os.message());
  EXPECT_EQ(CaptureError::other("outer", "inner").cause(), "inner");
  EXPECT_EQ(CaptureError::other("outer").cause(), std::nullopt);
  EXPECT_EQ(CaptureError::encoder("x").cause(), std::nullopt);
  EXPECT_EQ(CaptureError::disk_full().cause(), std::nullopt);
}

}  // namespace
}  // namespace vexil_capture
