// The text window offscreen: placement, the toolbar and menu commands, keys, selecting lines
// with the mouse, copying, and the translation task against a loopback service.
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <set>
#include <thread>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_capture/ocr.h"
#include "vexil_net/http.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/ocr/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::ocr {
namespace {
namespace view_test {

using vexil_capture::OcrLayout;
using vexil_net::testing::LoopbackHttpServer;
using vexil_net::testing::Route;
using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

Route route(int status, std::string body) {
  Route r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

FinishedShot make_shot(double x, double y, double w, double h, uint32_t pw, uint32_t ph) {
  FinishedShot shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t{pw} * ph * 4, 0xEE);
  shot.rect = {x, y, w, h};
  shot.width = pw;
  shot.height = ph;
  return shot;
}

std::string png_file(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4, 0x33);
  auto png =
      vexil_app::screenshot::encode_image(px, w, h, vexil_app::settings::ShotExportFormat::Png, 0);
  return std::string(png->begin(), png->end());
}

// A server that answers every connection at once with plain HTTP, whatever was sent: asked for
// TLS, the client finds no TLS there.
class PlainServer {
 public:
  PlainServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      while (true) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        (void)!::write(c, kAnswer, sizeof kAnswer - 1);
        ::close(c);
      }
    });
  }
  ~PlainServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

class ShotOcrViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    translate_base_url() = [this] { return server_.url("/"); };
    translate_time_limit_secs() = 1;
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  }
  void TearDown() override {
    // Requests still on their way end before the process does.
    if (window() != nullptr && window()->translation())
      wait_for([&] { return !window()->translation()->working; });
    settle();
    close_shot_ocr(*app_);
    close_shot_toast(*app_);
    settle();
    translate_time_limit_secs() = 45;
  }

  ShotOcrView* window() { return qobject_cast<ShotOcrView*>(app_->shot_ocr_window.data()); }
  QPushButton* button(const char* id) {
    return window()->findChild<QPushButton*>(QString::fromLatin1(id));
  }
  QWidget* child(const char* id) { return window()->findChild<QWidget*>(QString::fromLatin1(id)); }
  QString toast() {
    auto* view = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return view ? view->message() : QString();
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(window(), Qt::Key(k), mods);
  }
  ShotOcrView* open_text(OcrLayout layout,
                         FinishedShot shot = make_shot(100, 100, 200, 100, 400, 200)) {
    open_shot_ocr(*app_, std::move(shot), std::move(layout));
    return window();
  }
  ShotOcrView* open_translate(
      vexil_app::settings::TranslateLang lang = vexil_app::settings::TranslateLang::En) {
    open_shot_translate(*app_, make_shot(10, 10, 120, 60, 120, 60), lang, "", "id");
    return window();
  }
  void serve(Route route) { server_.set_route("/shot/translate/image", std::move(route)); }
  // The translation's status shows in a band under the shot, clear of the text it translates,
  // whole (wrapped to the window's width), with the toolbar under it inside the window.
  void expect_status_clear_of_the_shot(const char* what) {
    SCOPED_TRACE(what);
    QCoreApplication::processEvents();
    const QRect content = child("ocr-content")->geometry();
    QWidget* status = child("ocr-translate-status");
    ASSERT_TRUE(status->isVisible());
    const QRect band = status->geometry();
    EXPECT_GT(band.top(), content.bottom());
    EXPECT_GT(child("ocr-toolbar")->geometry().top(), band.bottom());
    EXPECT_EQ(child("ocr-toolbar")->geometry().bottom(), window()->height() - 1);
    for (QWidget* part : status->findChildren<QWidget*>()) {
      if (!part->isVisibleTo(status)) continue;
      const QRect at(part->mapTo(window(), QPoint()), part->size());
      EXPECT_TRUE(band.contains(at)) << part->objectName().toStdString();
      if (auto* label = qobject_cast<QLabel*>(part)) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->text().toStdString();
      }
    }
  }
  // The window's height without a status: the strip, the shot and the toolbar.
  int bare_height() { return int(kStripHeight + kToolbarHeight) + child("ocr-content")->height(); }
  // Sends a left press, a move with the button held and a release, from one line to another.
  void drag(OcrLineText* from, QPointF from_pos, OcrLineText* to, QPointF to_pos) {
    QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, from_pos.toPoint());
    const QPointF at = from->mapFrom(window(), to->mapTo(window(), to_pos));
    QMouseEvent move(QEvent::MouseMove, at, from->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(from, &move);
    QTest::mouseRelease(from, Qt::LeftButton, Qt::NoModifier, at.toPoint());
  }

  testing::ScopedAppState app_;
  LoopbackHttpServer server_{503};
};

OcrLayout three_lines() {
  OcrLayout l;
  // 2x shot: boxes in pixels, 20 pixels high (10 points).
  l.lines = {{"first line", 10, 10, 200, 20},
             {"second", 10, 50, 120, 20},
             {"third line", 10, 90, 200, 20}};
  return l;
}

TEST_F(ShotOcrViewTest, PlacedOverTheCaptureAndReplacedByTheNext) {
  auto* first = open_text({}, make_shot(100, 10, 30, 20, 30, 20));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->geometry(), QRect(100, 0, 48, 114));
  EXPECT_EQ(first->windowTitle(), "Recognized Text");
  EXPECT_EQ(windows::window_role(first), "Vexil Shot OCR");
  QPointer<ShotOcrView> gone(first);
  auto* second = open_text(three_lines());
  EXPECT_NE(second, first);
  EXPECT_TRUE(wait_for([&] { return gone.isNull(); }));
  ASSERT_TRUE(app_->ocr_shot);
  EXPECT_EQ(app_->ocr_shot->rect.x, 100);
  EXPECT_EQ(app_->ocr_shot->rect.width, 200);
}

TEST_F(ShotOcrViewTest, EscapeTwiceClosesOnce) {
  QPointer<ShotOcrView> view(open_text(three_lines()));
  key(Qt::Key_Escape);
  EXPECT_TRUE(view->closing());
  key(Qt::Key_Escape);
  EXPECT_TRUE(wait_for([&] { return view.isNull(); }));
  EXPECT_TRUE(app_->shot_ocr_window.isNull());
  // A window opened meanwhile is not closed by a late step of the old one.
  open_text(three_lines());
  settle();
  EXPECT_NE(window(), nullptr);
}

TEST_F(ShotOcrViewTest, MenuPlacementEscapeAndDimmedCopy) {
  // 400 x 234 points of shot: a 400 x 300 window.
  auto* view = open_text(three_lines(), make_shot(0, 100, 400, 234, 400, 234));
  ASSERT_EQ(view->size(), QSize(400, 300));
  QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(390, 290));
  ASSERT_TRUE(view->menu_at());
  QWidget* menu = child("ocr-menu");
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->pos(), QPoint(226, 222));
  EXPECT_FALSE(button("ocr-copy")->isEnabled());
  EXPECT_TRUE(button("ocr-copy-all")->isEnabled());
  key(Qt::Key_Escape);
  EXPECT_FALSE(view->menu_at());
  EXPECT_FALSE(view->closing());
  QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(child("ocr-menu")->pos(), QPoint(10, 10));
  // A left press elsewhere closes it.
  QTest::mouseClick(child("ocr-content"), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_FALSE(view->menu_at());
  key(Qt::Key_Escape);
  EXPECT_TRUE(view->closing());
}

TEST_F(ShotOcrViewTest, ToggleShowsTheShotOnLabels) {
  auto* view = open_text(three_lines());
  EXPECT_EQ(button("ocr-toggle-bg")->text(), "Original");
  EXPECT_EQ(view->current_backdrop().picture, Backdrop::Picture::None);
  QTest::mouseClick(button("ocr-toggle-bg"), Qt::LeftButton);
  EXPECT_EQ(button("ocr-toggle-bg")->text(), "Blank");
  EXPECT_EQ(view->current_backdrop().picture, Backdrop::Picture::Shot);
  EXPECT_TRUE(view->current_backdrop().labels);
}

TEST_F(ShotOcrViewTest, LinesAreFittedAndSmallOnesSkipped) {
  OcrLayout l;
  l.lines = {{"tiny", 0, 0, 30, 4}, {"abc", 0, 30, 2, 20}};
  auto* view = open_text(l, make_shot(0, 0, 100, 50, 300, 150));  // 3x
  auto lines = view->line_widgets();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->index(), 1u);
  EXPECT_EQ(lines[0]->objectName(), "ocr-line-1");
  EXPECT_EQ(lines[0]->geometry().top(), 10);
}

// The text of a line is drawn as tall as the line the recogniser found in the picture: its ink
// fills the line's box from top to bottom, for letters with and without descenders.
TEST_F(ShotOcrViewTest, LinesAreDrawnAtTheSizeTheyHaveInThePicture) {
  OcrLayout l;
  l.lines = {{"Recognized typography", 10, 10, 260, 30},
             {"HELLO WORLD", 10, 60, 200, 40},
             {"small print", 10, 120, 90, 12}};
  auto* view = open_text(l, make_shot(0, 0, 400, 200, 400, 200));
  const auto lines = view->line_widgets();
  ASSERT_EQ(lines.size(), 3u);
  const int heights[] = {30, 40, 12};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    QImage drawn(lines[i]->size() + QSize(0, 40), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    lines[i]->render(&drawn);
    int top = -1, bottom = -1;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        if (qAlpha(drawn.pixel(x, y)) > 128 && qGray(drawn.pixel(x, y)) < 128) {
          if (top < 0) top = y;
          bottom = y;
        }
    ASSERT_GE(top, 0);
    EXPECT_NEAR(top, 0, 1);
    EXPECT_NEAR(bottom - top + 1, heights[i], std::max(2, heights[i] / 10));
  }
}

// The columns of `image` in rows [top, bottom) that hold dark ink: first and last, -1 without.
std::pair<int, int> ink_columns(const QImage& image, int top, int bottom) {
  int first = -1, last = -1;
  for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 128) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
  return {first, last};
}

// A picture of text in fonts wider and narrower than the window's own, read by the recogniser:
// every line the window draws starts and ends where the line's ink does in the picture, so that
// on the "Original" backdrop the drawn text lies over the original letters.
TEST_F(ShotOcrViewTest, DrawnLinesSpanTheirBoxesInThePicture) {
  QImage picture(720, 240, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPixelSize(26);
  QFont condensed(QStringLiteral("DejaVu Sans"));
  condensed.setPixelSize(36);
  condensed.setStretch(QFont::Condensed);
  QFont serif(QStringLiteral("DejaVu Serif"));
  serif.setPixelSize(20);
  struct Sample {
    QString text;
    QFont font;
    int baseline;
  };
  const Sample samples[] = {{QStringLiteral("Monospaced 0123456789 wide"), mono, 50},
                            {QStringLiteral("Condensed headline type"), condensed, 130},
                            {QStringLiteral("Serif body text in a small size"), serif, 200}};
  {
    QPainter p(&picture);
    p.setPen(Qt::black);
    for (const Sample& s : samples) {
      p.setFont(s.font);
      p.drawText(24, s.baseline, s.text);
    }
  }
  // Format_ARGB32 keeps each pixel as B, G, R, A bytes: the shot's order.
  auto bgra = std::make_shared<std::vector<uint8_t>>(picture.constBits(),
                                                     picture.constBits() + picture.sizeInBytes());
  auto layout = vexil_capture::recognize_layout(*bgra, 720, 240);
  ASSERT_TRUE(layout.ok()) << layout.error().message();
  ASSERT_EQ(layout->lines.size(), 3u);
  FinishedShot shot;
  shot.pixels = bgra;
  shot.rect = {0, 0, 720, 240};
  shot.width = 720;
  shot.height = 240;
  auto* view = open_text(*layout, shot);
  const auto lines = view->line_widgets();
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(layout->lines[i].text);
    const auto [left, right] =
        ink_columns(picture, samples[i].baseline - 45, samples[i].baseline + 15);
    QImage drawn(lines[i]->size() + QSize(0, 40), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    lines[i]->render(&drawn);
    const auto [drawn_left, drawn_right] = ink_columns(drawn, 0, drawn.height());
    ASSERT_GE(drawn_left, 0);
    // The shot is at 1 pixel a point: the content block's x is the picture's.
    const int x = lines[i]->geometry().left();
    EXPECT_NEAR(x + drawn_left, left, 3);
    EXPECT_NEAR(x + drawn_right, right, 3);
  }
  // The condensed line is narrower than the window's font draws it: unstretched, it would run
  // past its box.
  EXPECT_LT(lines[1]->stretch(), 0.95);
}

// A tab in a line (a QR payload's) is drawn to the next stop of four spaces and counted so: the
// line's text ends within its element, not past it where the element cuts it off.
TEST_F(ShotOcrViewTest, ATabInALineIsDrawnWhole) {
  for (const char* text : {"four spaces    tab\there", "\tindented", "a\tb\tc"}) {
    SCOPED_TRACE(text);
    OcrLayout l;
    l.lines = {{text, 10, 10, 360, 22}};
    auto* view = open_text(l, make_shot(0, 0, 400, 60, 400, 60));
    const auto lines = view->line_widgets();
    ASSERT_EQ(lines.size(), 1u);
    const double end = lines[0]->layout_x_of(std::string_view(text).size());
    EXPECT_LE(end, lines[0]->width() + 1);
    EXPECT_GE(end, lines[0]->width() - 8);
    EXPECT_LE(lines[0]->geometry().right(), view->width());
  }
}

TEST_F(ShotOcrViewTest, DragAcrossLinesDoubleClickAndSelectAll) {
  auto* view = open_text(three_lines());
  auto lines = view->line_widgets();
  ASSERT_EQ(lines.size(), 3u);
  // From the middle of line 3 ("third| line") up to the start of line 1.
  const double mid = lines[2]->layout_x_of(5);
  drag(lines[2], QPointF(mid, 5), lines[0], QPointF(0, 5));
  EXPECT_EQ(view->selection().kind, OcrSelection::Kind::Range);
  EXPECT_FALSE(view->selection().dragging);
  EXPECT_FALSE(lines[1]->highlight().empty());
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "first line\nsecond\nthird");
  EXPECT_EQ(toast(), "Recognized text copied to clipboard");

  QTest::mouseDClick(lines[1], Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
  key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "second");

  key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view->selection().kind, OcrSelection::Kind::All);
  QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(20, 30));
  EXPECT_TRUE(button("ocr-copy")->isEnabled());
  QTest::mouseClick(button("ocr-copy"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "first line\nsecond\nthird line");
  EXPECT_FALSE(view->menu_at());
}

// The menu's "Copy all" takes every line whatever is selected; the toolbar's close button ends
// the window.
TEST_F(ShotOcrViewTest, CopyAllAndCloseByClick) {
  auto* view = open_text(three_lines());
  const std::vector<OcrLineText*> lines = view->line_widgets();
  ASSERT_EQ(lines.size(), 3u);
  QTest::mouseDClick(lines[1], Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
  QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(20, 30));
  ASSERT_TRUE(view->menu_at());
  QTest::mouseClick(button("ocr-copy-all"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "first line\nsecond\nthird line");
  EXPECT_FALSE(view->menu_at());
  EXPECT_FALSE(view->closing());
  QTest::mouseClick(button("ocr-close"), Qt::LeftButton);
  EXPECT_TRUE(view->closing());
}

TEST_F(ShotOcrViewTest, CopyWithoutSelectionTakesAllAndBlankTextIsDropped) {
  open_text(three_lines());
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "first line\nsecond\nthird line");
  close_shot_toast(*app_);
  OcrLayout blank;
  blank.lines = {{"   ", 10, 10, 200, 20}};
  open_text(blank);
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  EXPECT_TRUE(toast().isEmpty());
}

TEST_F(ShotOcrViewTest, AnnotateRefusesTallShotsAndHandsOnTheRest) {
  testing::ScopedCaptureFlow flow;
  open_text(three_lines(), make_shot(0, 0, 20, 20, 1, 32769));
  QTest::mouseClick(button("ocr-annotate"), Qt::LeftButton);
  EXPECT_EQ(toast(), i18n::manager::t("shot-annotate-too-tall"));
  EXPECT_FALSE(window()->closing());
  EXPECT_TRUE(flow.calls().empty());
  open_text(three_lines(), make_shot(0, 0, 20, 20, 1, 32768));
  QTest::mouseClick(button("ocr-annotate"), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return !flow.calls().empty(); }));
  EXPECT_EQ(flow.calls().back().rfind("open_shot_annotate_for_image 1x32768", 0), 0u)
      << flow.calls().back();
  EXPECT_TRUE(app_->shot_ocr_window.isNull());
}

// Each kind of failure has its own message.
TEST_F(ShotOcrViewTest, TranslationFailuresToastAndKeepTheShot) {
  struct Case {
    const char* name;
    Route route;
    // Instead of the server: a base URL ("https" asks a plain server for TLS), a proxy.
    std::string base;
    std::string proxy;
    const char* toast;
  };
  Route not_found = route(404, "<html/>");
  Route down = route(503, "down");
  Route slow = route(200, png_file(2, 2));
  slow.stall_ms = 2500;
  Route oversized = route(200, std::string(size_t{10} << 20, 'x'));
  oversized.body[0] = '\x89';
  oversized.body += "xx";
  oversized.chunked = true;
  Route oops = route(200, "{oops");
  oops.headers = {"Content-Type: application/json"};
  Route needs_login = route(407, "");
  PlainServer plain;
  const std::string tls = "https://127.0.0.1:" + std::to_string(plain.port());
  Case cases[] = {{"refused", {}, "http://127.0.0.1:1", "", "shot-translate-no-connection"},
                  {"404", not_found, "", "", "shot-translate-failed"},
                  {"503", down, "", "", "shot-translate-server"},
                  {"timeout", slow, "", "", "shot-translate-timeout"},
                  {"oversized", oversized, "", "", "shot-translate-unreadable"},
                  {"{oops", oops, "", "", "shot-translate-unreadable"},
                  {"not tls", route(200, png_file(2, 2)), tls, "", "shot-translate-certificate"},
                  {"proxy gone", {}, "", "http://127.0.0.1:1", "shot-translate-proxy"},
                  {"proxy login", needs_login, "", "", "shot-translate-proxy"}};
  for (auto& c : cases) {
    close_shot_toast(*app_);
    serve(c.route);
    if (!c.base.empty()) translate_base_url() = [base = c.base] { return base; };
    if (!c.proxy.empty()) vexil_net::http::set_proxy(c.proxy);
    // Only the stalled answer runs into the time limit; the rest get room on a busy machine.
    translate_time_limit_secs() = std::string(c.toast) == "shot-translate-timeout" ? 1 : 20;
    auto* view = open_translate();
    ASSERT_TRUE(view->translation()->working) << c.name;
    EXPECT_TRUE(child("ocr-translate-overlay")->isVisible()) << c.name;
    expect_status_clear_of_the_shot(c.name);
    ASSERT_TRUE(wait_for([&] { return !window()->translation()->working; }, 30000)) << c.name;
    vexil_net::http::set_proxy(std::nullopt);
    EXPECT_EQ(toast(), i18n::manager::t(c.toast)) << c.name;
    EXPECT_FALSE(window()->translation()->translated_image) << c.name;
    EXPECT_EQ(window()->current_backdrop().picture, Backdrop::Picture::Shot) << c.name;
    EXPECT_FALSE(child("ocr-translate-overlay")->isVisible()) << c.name;
    // The window itself says it failed once the toast is gone, and offers no toggle between two
    // copies of the shot.
    EXPECT_TRUE(child("ocr-translate-failed")->isVisible()) << c.name;
    EXPECT_EQ(window()->findChild<QLabel*>(QStringLiteral("ocr-translate-failed-text"))->text(),
              i18n::manager::t(c.toast))
        << c.name;
    EXPECT_FALSE(button("ocr-toggle-bg")->isVisible()) << c.name;
    expect_status_clear_of_the_shot(c.name);
    translate_base_url() = [this] { return server_.url("/"); };
  }
  translate_time_limit_secs() = 1;
  // Each kind its own text: no connection, certificate, proxy, timeout, server error, unreadable
  // answer, and the service's refusal.
  std::set<std::string> texts;
  for (const auto& c : cases) texts.insert(c.toast);
  EXPECT_EQ(texts.size(), 7u);
}

TEST_F(ShotOcrViewTest, WorkingOverlayNamesTheLanguage) {
  Route slow = route(200, png_file(2, 2));
  slow.stall_ms = 300;
  serve(slow);
  open_translate(vexil_app::settings::TranslateLang::En);
  auto* label = window()->findChild<QLabel*>(QStringLiteral("ocr-translate-text"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Translating into English…");
  EXPECT_EQ(button("ocr-toggle-bg")->text(), "Translation");
}

TEST_F(ShotOcrViewTest, ClosedBeforeTheAnswerShowsNothing) {
  Route slow = route(200, png_file(2, 2));
  slow.stall_ms = 300;
  serve(slow);
  open_translate();
  auto before = app_->ocr_shot;
  key(Qt::Key_Escape);
  // The answer comes after the window went, and its hand-back to the main thread has run.
  EXPECT_TRUE(wait_for([&] { return app_->shot_ocr_window.isNull(); }));
  EXPECT_TRUE(wait_for([&] { return server_.body_bytes_sent() > 0; }));
  EXPECT_TRUE(settle());
  EXPECT_TRUE(toast().isEmpty());
  EXPECT_EQ(app_->ocr_shot, before);
}

// A failed translation is tried again from the window: working, then the translated picture.
TEST_F(ShotOcrViewTest, RetryAfterAFailureTranslates) {
  serve(route(503, "down"));
  translate_time_limit_secs() = 20;
  auto* view = open_translate();
  ASSERT_TRUE(wait_for([&] { return !view->translation()->working; }, 30000));
  ASSERT_TRUE(child("ocr-translate-failed")->isVisible());
  expect_status_clear_of_the_shot("failed");
  Route ok = route(200, png_file(30, 20));
  ok.headers = {"Content-Type: image/png"};
  // The answer waits until the band has been looked at: a loopback answer can otherwise land in
  // the events the look lets run.
  ok.stall_ms = 1500;
  serve(ok);
  QTest::mouseClick(button("ocr-translate-retry"), Qt::LeftButton);
  EXPECT_TRUE(view->translation()->working);
  EXPECT_FALSE(child("ocr-translate-failed")->isVisible());
  EXPECT_TRUE(child("ocr-translate-overlay")->isVisible());
  expect_status_clear_of_the_shot("working again");
  ASSERT_TRUE(wait_for([&] { return !view->translation()->working; }, 30000));
  translate_time_limit_secs() = 1;
  // Translated, the band goes and the window is the shot's frame again.
  EXPECT_FALSE(child("ocr-translate-status")->isVisible());
  EXPECT_EQ(view->height(), bare_height());
  EXPECT_EQ(view->current_backdrop().picture, Backdrop::Picture::Translated);
  EXPECT_FALSE(child("ocr-translate-failed")->isVisible());
  EXPECT_TRUE(button("ocr-toggle-bg")->isVisible());
  EXPECT_EQ(view->translation()->failed, nullptr);
}

TEST_F(ShotOcrViewTest, TranslatedPictureReplacesTheShot) {
  Route ok = route(200, png_file(30, 20));
  ok.headers = {"Content-Type: image/png"};
  serve(ok);
  auto* view = open_translate();
  ASSERT_TRUE(wait_for([&] { return !view->translation()->working; }));
  EXPECT_TRUE(toast().isEmpty());
  EXPECT_EQ(view->current_backdrop().picture, Backdrop::Picture::Translated);
  EXPECT_EQ(button("ocr-toggle-bg")->text(), "Original");
  ASSERT_TRUE(app_->ocr_shot);
  EXPECT_EQ(app_->ocr_shot->width, 30u);
  EXPECT_EQ(app_->ocr_shot->height, 20u);
  ASSERT_TRUE(app_->ocr_shot->unbaked);
  EXPECT_EQ(app_->ocr_shot->unbaked->width, 120u);
  // Copy in translate mode puts the picture on the clipboard.
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(wait_for([] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QStringLiteral("image/png"));
  }));
  // The request carried the shot as a form part.
  ASSERT_FALSE(server_.requests().empty());
  EXPECT_NE(server_.requests().back().find("name=\"target_lang\"\r\n\r\nen"), std::string::npos);
}

}  // namespace view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::ocr
