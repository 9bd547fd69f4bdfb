// Hostile files handed to the agent through links: each is refused before it costs its claimed
// size, with a toast that says why and a log line that says what, and nothing stays held in the
// picture budget; a normal picture handed over right after still opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <fstream>
#include <string>
#include <vector>

#include "vexil_app/shot_package/zip_archive.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/run/url_files.h"
#include "vexil_ui/run/url_services.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/hostile_files.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"

namespace {

namespace vt = vexil_ui::testing;
namespace us = vexil_ui::run::url_commands;
using vt::logged;

struct Hostile : ::testing::Test {
  Hostile() {
    us::UrlServices s;
    s.displays = [] { return std::vector<us::UrlDisplay>{{0, {0, 0, 1920, 1080}}}; };
    s.pointer = [] { return QPoint(10, 10); };
    s.choose_file = [](const QString&, const std::filesystem::path&,
                       std::function<void(std::optional<std::string>)>) {};
    s.toast = [this](const char* key, const vexil_ui::i18n::Args& args) {
      toasts.push_back(key);
      toast_args.push_back(args);
    };
    us::set_services(s);
    app->settings.screenshot.takeover_prompted = true;
  }
  ~Hostile() override {
    us::set_services(std::nullopt);
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    *flow->last_image = {};  // the picture a window would have shown, with its bytes
    // Work still under way (a recognition of the last link) gives its bytes back before the next
    // test reads the budget; a budget that never comes back fails here.
    EXPECT_TRUE(vexil_ui::testing::wait_for(
        [] {
          return us::picture_budget().admitted() == 0 && us::picture_budget().held_bytes() == 0;
        },
        20000))
        << us::picture_budget().held_bytes() << " bytes held";
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  bool wait_for_toasts(size_t n) {
    return QTest::qWaitFor([&] { return toasts.size() >= n; }, 20000);
  }

  vt::QtAppFirst qt;
  vexil_app::settings::testing::TempDir dir;
  vt::ScopedAppState app;
  vt::ScopedCaptureFlow flow;
  std::vector<std::string> toasts;
  std::vector<vexil_ui::i18n::Args> toast_args;
};

TEST_F(Hostile, FilesAreRefusedWithWhyAndThePictureBudgetComesBack) {
  namespace hf = vt::hostile;
  const std::string jpeg = hf::truncated_jpeg();
  const std::string gif = hf::gif_with_a_huge_frame();
  const std::string tiff = hf::tiff_with_an_eight_byte_entry();
  // A 16384 x 16384 picture (enough bytes that its data could hold it) for text recognition.
  const std::string huge = hf::png_header(16384, 16384) + std::string(40 << 10, '\0');
  const std::string archive = hf::tiny_package();

  struct Case {
    const char* name;
    std::string link;
    const char* toast;
    std::string reason;  // in the log line
  } cases[] = {
      {"truncated jpeg", "open-annotate?filepath=" + file("cut.jpg", jpeg),
       "shot-picture-too-large", "image too large: 16000 x 16000 pixels in 5900 bytes"},
      {"gif frame", "open-annotate?filepath=" + file("frame.gif", gif), "shot-picture-too-large",
       "image too large: 65535 x 65535 pixels"},
      {"tiff long8", "pin?filepath=" + file("long8.tif", tiff), "shot-open-failed-damaged",
       "picture refused"},
      {"text of a huge picture", "capture-text?filepath=" + file("huge.png", huge),
       "shot-picture-too-large", "image too large: 16384 x 16384 pixels"},
      {"tiny package", "open-annotate?filepath=" + file("tiny.glim", archive),
       "shot-package-open-failed", "image too large: 16384 x 16384 pixels in"},
  };
  for (const Case& c : cases) {
    toasts.clear();
    flow.calls().clear();
    us::handle(*app, "glimmet://" + c.link);
    ASSERT_TRUE(wait_for_toasts(1)) << c.name;
    EXPECT_EQ(toasts, std::vector<std::string>{c.toast}) << c.name;
    EXPECT_TRUE(logged(c.reason, true)) << c.name;
    EXPECT_TRUE(flow.calls().empty()) << c.name;
    EXPECT_TRUE(vexil_ui::testing::wait_for([] {
      return us::picture_budget().admitted() == 0 && us::picture_budget().held_bytes() == 0;
    })) << c.name
        << ": " << us::picture_budget().held_bytes() << " bytes held";
  }

  // A normal picture right after opens.
  QImage small(40, 30, QImage::Format_RGB32);
  small.fill(Qt::red);
  const std::string ok = (dir.path() / "ok.png").string();
  ASSERT_TRUE(small.save(QString::fromStdString(ok), "PNG"));
  flow.calls().clear();
  us::handle(*app, "glimmet://pin?filepath=" + ok);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow.calls().empty(); }, 20000));
  EXPECT_EQ(flow.calls().back(), "open_shot_pin_with 40x30");
}

// A flood of text links to one large picture: the budget admits a bounded number at once and
// refuses the rest as busy; every link is answered.
TEST_F(Hostile, AFloodOfTextLinksIsAdmittedWithinTheBudget) {
  const std::string huge =
      file("huge.png", vt::hostile::png_header(16384, 16384) + std::string(40 << 10, '\0'));
  const size_t links = us::picture_budget().limits().max_requests * 3;
  size_t most_admitted = 0;
  for (size_t i = 0; i < links; ++i) {
    us::handle(*app, "glimmet://capture-text?filepath=" + huge);
    most_admitted = std::max(most_admitted, us::picture_budget().admitted());
  }
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return toasts.size() >= links; }, 60000));
  EXPECT_LE(most_admitted, us::picture_budget().limits().max_requests);
  for (const std::string& t : toasts)
    EXPECT_TRUE(t == "shot-picture-too-large" || t == "shot-picture-busy" ||
                t == "shot-picture-crowded")
        << t;
  EXPECT_TRUE(vexil_ui::testing::wait_for([] { return us::picture_budget().admitted() == 0; }));
}

// Packages share the budget: with every request of it taken a package link is refused as busy;
// once one comes back the package opens.
TEST_F(Hostile, PackagesWaitTheirTurnInThePictureBudget) {
  QImage small(40, 30, QImage::Format_RGB32);
  small.fill(Qt::blue);
  const std::string png = (dir.path() / "b.png").string();
  ASSERT_TRUE(small.save(QString::fromStdString(png), "PNG"));
  std::ifstream in(png, std::ios::binary);
  const std::string background((std::istreambuf_iterator<char>(in)), {});
  vexil_app::shot_package::ZipArchiveWriter zip;
  ASSERT_TRUE(zip.add("project.json", R"({"meta":{"canvas":[40,30]},"background":{}})").ok());
  ASSERT_TRUE(zip.add("background.png", background).ok());
  const auto archive = zip.finish().value();
  const std::string link =
      "glimmet://open-annotate?filepath=" + file("p.glim", {archive.begin(), archive.end()});

  std::vector<vexil_app::shot_image_overlay::DecodeBudget::Lease> taken;
  while (auto lease = us::picture_budget().admit()) taken.push_back(std::move(*lease));
  us::handle(*app, link);
  ASSERT_TRUE(wait_for_toasts(1));
  EXPECT_EQ(toasts, std::vector<std::string>{"shot-picture-busy"});
  EXPECT_TRUE(flow.calls().empty());

  taken.pop_back();
  us::handle(*app, link);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow.calls().empty(); }, 20000));
  EXPECT_EQ(flow.calls().back().rfind("open_shot_annotate_package", 0), 0u) << flow.calls().back();
  taken.clear();
}

}  // namespace
