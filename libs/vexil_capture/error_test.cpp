#include "vexil_capture/error.h"

#include <gtest/gtest.h>

#include <cerrno>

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
      {CaptureError::disk_full("I/O error: No space left on device"),
       "I/O error: No space left on device"},
      {CaptureError::cancelled(), "cancelled"},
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

// The system's errors of a full file system or quota, told from every other I/O error by code.
TEST(CaptureError, FromOsIsDiskFullForAFullDiskOrQuotaOnly) {
  const struct {
    std::error_code code;
    CaptureError::Kind kind;
  } cases[] = {
      {std::error_code(ENOSPC, std::generic_category()), CaptureError::Kind::DiskFull},
      {std::error_code(EDQUOT, std::generic_category()), CaptureError::Kind::DiskFull},
      {std::error_code(ENOSPC, std::system_category()), CaptureError::Kind::DiskFull},
      {std::error_code(EIO, std::generic_category()), CaptureError::Kind::Io},
      {std::error_code(EFBIG, std::generic_category()), CaptureError::Kind::Io},
      {std::error_code(), CaptureError::Kind::Io},
  };
  for (const auto& c : cases) {
    const CaptureError e = CaptureError::from_os(IoError(c.code));
    EXPECT_EQ(e.kind(), c.kind) << c.code.message();
    EXPECT_NE(e.message().find(c.code.message()), std::string::npos) << e.message();
  }
}

}  // namespace
}  // namespace vexil_capture
