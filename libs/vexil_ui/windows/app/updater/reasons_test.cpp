#include "vexil_ui/windows/app/updater/reasons.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_updater/health.h"

namespace {

namespace up = vexil_ui::windows::app::updater;
namespace i18n = vexil_ui::i18n;
using vexil_updater::UpdateError;
using Kind = UpdateError::Kind;

struct Reasons : ::testing::Test {
  void TearDown() override { i18n::manager::init(std::string("en-US")); }
};

// The technical words of the errors' English display texts; none reaches the window.
bool technical(const QString& text) {
  for (const char* word : {"sha256", "network:", "io:", "os error", "manifest", "signature",
                           "schema", "answered", "status 1", "within 9"})
    if (text.contains(QLatin1String(word))) return true;
  return false;
}

TEST_F(Reasons, EveryFailureHasItsOwnTextInEachLanguage) {
  const struct Case {
    UpdateError error;
    const char* key;
  } cases[] = {
      {UpdateError::network("Could not connect to server"), "updater-error-network"},
      {UpdateError::network("download size mismatch: 1 != 2"), "updater-error-network"},
      {UpdateError::manifest_parse("missing field `app`"), "updater-error-feed"},
      {UpdateError::unsupported_schema(9), "updater-error-feed"},
      {UpdateError::platform_mismatch("windows"), "updater-error-feed"},
      {UpdateError::of(Kind::BadManifestSignature), "updater-error-signature"},
      {UpdateError::of(Kind::BadArtifactSignature), "updater-error-signature"},
      {UpdateError::of(Kind::Sha256Mismatch), "updater-error-damaged"},
      {UpdateError::invalid_bundle("no bin/glimmet"), "updater-error-package"},
      {UpdateError::of(Kind::NotAppBundle), "updater-error-not-installed"},
      {UpdateError::of(Kind::Cancelled), "updater-error-cancelled"},
      {UpdateError::of(Kind::NotConfigured), "updater-not-set-up"},
      {UpdateError::from_io(std::error_code(ENOSPC, std::generic_category())),
       "updater-error-disk-full"},
      {UpdateError::from_io(std::error_code(EDQUOT, std::generic_category())),
       "updater-error-disk-full"},
      {UpdateError::from_io(std::error_code(EROFS, std::generic_category())),
       "updater-error-no-permission"},
      {UpdateError::from_io(std::error_code(EACCES, std::generic_category())),
       "updater-error-no-permission"},
      {UpdateError::from_io(std::error_code(EBUSY, std::generic_category())), "updater-error-busy"},
      {UpdateError::from_io(std::error_code(EIO, std::generic_category())), "updater-error-files"},
  };
  for (const char* lang : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(lang));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(lang) + " " + c.error.display());
      const QString shown = up::failure_text(c.error);
      EXPECT_EQ(shown, i18n::manager::t(c.key));
      EXPECT_NE(shown, QString::fromUtf8(c.key));  // the catalogue holds it
      EXPECT_FALSE(technical(shown)) << shown.toStdString();
    }
  }
  i18n::manager::init(std::string("zh-CN"));
  EXPECT_EQ(up::failure_text(UpdateError::of(Kind::Sha256Mismatch)),
            QString::fromUtf8("下载的更新已损坏。请重试以重新下载。"));
}

// The watcher's reasons, as the update state holds them, in the user's language with their
// numbers.
TEST_F(Reasons, TheWatchersReasonsInEachLanguage) {
  namespace health = vexil_updater::health;
  const struct Case {
    std::string failure;
    const char* en;
    const char* zh;
  } cases[] = {
      {"did not answer within 90 s", "It did not answer within 90 seconds.",
       "它在 90 秒内没有响应。"},
      {"exited with status 127 before it answered", "It quit (status 127) before it answered.",
       "它在响应前退出了（状态 127）。"},
      {"ended by signal 9 before it answered",
       "It stopped unexpectedly (signal 9) before it answered.", "它在响应前意外停止（信号 9）。"},
      {health::kInterruptedBeforeStart,
       "The check of the new version was interrupted before it answered.",
       "新版本的检查在它响应前被中断。"},
      {std::string(health::kInterruptedBeforeAnswer) + "; switching back failed: io: x",
       "The check of the new version was interrupted before it answered.",
       "新版本的检查在它响应前被中断。"},
      {"cannot start /opt/g/versions/0.4.0/bin/glimmet: No such file or directory",
       "It could not be started.", "无法启动它。"},
      {"", "It did not start properly.", "它没有正常启动。"},
      {"exited with status x", "It did not start properly.", "它没有正常启动。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    i18n::manager::init(std::string("en-US"));
    EXPECT_EQ(up::rollback_reason_text(c.failure), QString::fromUtf8(c.en));
    i18n::manager::init(std::string("zh-CN"));
    EXPECT_EQ(up::rollback_reason_text(c.failure), QString::fromUtf8(c.zh));
  }
}

}  // namespace
