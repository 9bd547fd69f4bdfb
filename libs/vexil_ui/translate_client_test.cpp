#include "vexil_ui/translate_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_net/http.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_net/testing/loopback_tls.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/testing/log.h"

namespace {

namespace tc = vexil_ui::translate_client;
using Kind = tc::TranslateError::Kind;
using vexil_net::testing::LoopbackHttpServer;
using vexil_net::testing::LoopbackTlsServer;
using vexil_net::testing::Route;
using vexil_net::testing::TlsCertificate;

// The diagnostic log's latest line.
std::string last_log_line() {
  const auto lines = vexil_ui::shell::dlog::breadcrumbs();
  return lines.empty() ? std::string() : lines.back();
}

std::shared_ptr<const std::vector<uint8_t>> grey(uint32_t w, uint32_t h) {
  return std::make_shared<const std::vector<uint8_t>>(size_t{w} * h * 4, uint8_t{0x80});
}

std::string png_file(uint32_t w, uint32_t h) {
  const auto pixels = grey(w, h);
  auto png = vexil_app::screenshot::encode_image(*pixels, w, h,
                                                 vexil_app::settings::ShotExportFormat::Png, 0);
  return std::string(png->begin(), png->end());
}

std::string base64(std::string_view in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    uint32_t n =
        uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
    for (int k = 3; k >= 0; --k) out += a[(n >> (6 * k)) & 63];
  }
  if (in.size() - i == 1) {
    uint32_t n = uint32_t(uint8_t(in[i])) << 16;
    out += a[n >> 18];
    out += a[(n >> 12) & 63];
    out += "==";
  } else if (in.size() - i == 2) {
    uint32_t n = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8;
    out += a[n >> 18];
    out += a[(n >> 12) & 63];
    out += a[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// The width and height of the PNG inside a request's first part.
std::pair<uint32_t, uint32_t> sent_size(const std::string& request) {
  const size_t at = request.find("\x89PNG");
  auto be32 = [&](size_t o) {
    return uint32_t(uint8_t(request[o])) << 24 | uint32_t(uint8_t(request[o + 1])) << 16 |
           uint32_t(uint8_t(request[o + 2])) << 8 | uint32_t(uint8_t(request[o + 3]));
  };
  return {be32(at + 16), be32(at + 20)};
}

struct TranslateClientTest : ::testing::Test {
  LoopbackHttpServer server;
  tc::TranslateRequest request = [] {
    tc::TranslateRequest r;
    r.pixels = grey(8, 6);
    r.width = 8;
    r.height = 6;
    r.target_lang = tc::TranslateLang::Ja;
    r.access_token = "secret-token";
    r.installation_id = "inst-1";
    return r;
  }();

  tc::TranslateOutcome answer_with(Route route) {
    server.set_route("/api/v1/shot/translate/image", std::move(route));
    return tc::translate_pixels(request, server.url("/api/v1"), 5);
  }
};

TEST_F(TranslateClientTest, RequestCarriesPartsInOrderAndHeaders) {
  Route ok;
  ok.body = png_file(3, 2);
  ok.headers = {"Content-Type: image/png"};
  auto out = answer_with(ok);
  ASSERT_TRUE(out.image);
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string req = server.requests()[0];
  EXPECT_EQ(req.rfind("POST /api/v1/shot/translate/image ", 0), 0u);
  const size_t file = req.find("name=\"file\"; filename=\"shot.png\"");
  const size_t type = req.find("Content-Type: image/png", file);
  const size_t app = req.find("name=\"app\"\r\n\r\nvexil\r\n");
  const size_t lang = req.find("name=\"target_lang\"\r\n\r\nja\r\n");
  ASSERT_NE(file, std::string::npos);
  ASSERT_NE(type, std::string::npos);
  ASSERT_NE(app, std::string::npos);
  ASSERT_NE(lang, std::string::npos);
  EXPECT_LT(file, app);
  EXPECT_LT(app, lang);
  EXPECT_EQ(server.header_of(0, "X-App-Id"), "Glimmet");
  EXPECT_EQ(server.header_of(0, "Accept"), "image/png, application/json");
  EXPECT_EQ(server.header_of(0, "Authorization"), "Bearer secret-token");
  EXPECT_EQ(server.header_of(0, "X-Installation-Id"), "inst-1");
  EXPECT_NE(server.header_of(0, "Content-Type").find("multipart/form-data; boundary="),
            std::string::npos);
  // The log names the contact, never the credential.
  EXPECT_TRUE(vexil_ui::testing::logged("translate: contacting shot image translate server"));
  EXPECT_FALSE(vexil_ui::testing::logged("secret-token", true));
}

TEST_F(TranslateClientTest, CredentialsOnlyWhenGivenAndClean) {
  Route ok;
  ok.body = png_file(2, 2);
  request.access_token = "   ";
  request.installation_id = "";
  EXPECT_TRUE(answer_with(ok).image);
  EXPECT_EQ(server.header_of(0, "Authorization"), "");
  EXPECT_EQ(server.header_of(0, "X-Installation-Id"), "");
  EXPECT_EQ(server.requests()[0].find("Authorization"), std::string::npos);

  request.access_token = "ab\ncd";
  auto out = answer_with(ok);
  EXPECT_FALSE(out.image);
  EXPECT_EQ(out.error.kind, Kind::Failed);
  EXPECT_EQ(server.requests().size(), 1u) << "no request with a broken token";
}

TEST_F(TranslateClientTest, LargePicturesAreSentWithTheLongerSideAt2048) {
  struct Case {
    uint32_t w, h, sent_w, sent_h;
  } cases[] = {{3000, 1000, 2048, 683}, {1, 5000, 1, 2048}, {2048, 10, 2048, 10}};
  Route ok;
  ok.body = png_file(1, 1);
  for (const auto& c : cases) {
    request.pixels = grey(c.w, c.h);
    request.width = c.w;
    request.height = c.h;
    ASSERT_TRUE(answer_with(ok).image) << c.w << "x" << c.h;
    EXPECT_EQ(sent_size(server.requests().back()), std::make_pair(c.sent_w, c.sent_h))
        << c.w << "x" << c.h;
  }
  request.pixels = grey(2, 2);
  request.width = 3;  // buffer too short
  EXPECT_EQ(answer_with(ok).error.kind, Kind::Failed);
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(TranslateClientTest, AnswersByStatusTypeAndBody) {
  const std::string png = png_file(5, 4);
  struct Case {
    const char* name;
    int status;
    std::string type;
    std::string body;
    bool picture;
    Kind kind;
    std::optional<std::string> message;
  } cases[] = {
      {"png typed json", 200, "application/json", png, true, Kind::Failed, {}},
      {"json typed text",
       200,
       "text/plain",
       "{\"png\":\"" + base64(png) + "\"}",
       true,
       Kind::Failed,
       {}},
      {"data url png",
       200,
       "application/json",
       "{\"image\":\" data:image/png;base64," + base64(png) + "\"}",
       true,
       Kind::Failed,
       {}},
      {"data url webp",
       200,
       "application/json",
       "{\"image\":\"data:image/webp;base64," + base64(png) + "\"}",
       false,
       Kind::Unreadable,
       {}},
      {"image before png",
       200,
       "application/json",
       "{\"image\":\"\",\"png\":\"" + base64(png) + "\"}",
       false,
       Kind::Empty,
       {}},
      {"ok false", 200, "application/json", "{\"ok\":false}", false, Kind::Service, {}},
      {"error code", 200, "application/json", "{\"error\":{\"code\":\"quota\"}}", false,
       Kind::Service, "quota"},
      {"error message beats code",
       200,
       "application/json",
       "{\"error\":{\"message\":\"\",\"code\":\"quota\"}}",
       false,
       Kind::Service,
       {}},
      {"blank error, message", 200, "application/json", "{\"error\":\"  \",\"message\":\"busy\"}",
       false, Kind::Service, "busy"},
      {"no picture", 200, "application/json", "{\"ok\":true}", false, Kind::Empty, {}},
      {"broken json", 200, "application/json", "{oops", false, Kind::Unreadable, {}},
      {"json array", 200, "application/json", "[1]", false, Kind::Unreadable, {}},
      {"bad base64",
       200,
       "application/json",
       "{\"image\":\"QUJD RA==\"}",
       false,
       Kind::Unreadable,
       {}},
      {"404 html", 404, "text/html", "<html>nope</html>", false, Kind::Service, {}},
      {"429 json", 429, "application/json", "{\"message\":\"slow down\"}", false, Kind::Service,
       "slow down"},
      {"503", 503, "text/plain", "down", false, Kind::Server, {}},
      {"gif body", 200, "image/gif", "GIF89a\x01\x00\x01\x00", false, Kind::Unreadable, {}},
  };
  for (const auto& c : cases) {
    Route r;
    r.status = c.status;
    r.body = c.body;
    r.headers = {"Content-Type: " + c.type};
    auto out = answer_with(r);
    EXPECT_EQ(out.image.has_value(), c.picture) << c.name;
    if (out.image) {
      EXPECT_EQ(out.image->width, 5u) << c.name;
      EXPECT_EQ(out.image->height, 4u) << c.name;
      EXPECT_EQ(out.image->pixels.size(), 5u * 4 * 4) << c.name;
    } else {
      EXPECT_EQ(out.error.kind, c.kind) << c.name;
      EXPECT_EQ(out.error.message, c.message) << c.name;
    }
  }
}

TEST_F(TranslateClientTest, TransportFailures) {
  {
    // Refused: a port nobody listens on any more.
    uint16_t port;
    {
      LoopbackHttpServer gone;
      port = gone.port();
    }
    auto out = tc::translate_pixels(request, "http://127.0.0.1:" + std::to_string(port), 1);
    EXPECT_EQ(out.error.kind, Kind::NoConnection);
  }
  {
    Route slow;
    slow.body = png_file(1, 1);
    slow.stall_ms = 3000;
    server.set_route("/shot/translate/image", slow);
    auto out = tc::translate_pixels(request, server.url("/"), 1);
    EXPECT_FALSE(out.image);
    EXPECT_EQ(out.error.kind, Kind::Timeout);
  }
  {
    Route big;
    big.chunked = true;
    big.headers = {"Content-Type: image/png"};
    big.body = png_file(1, 1);
    big.body.resize(tc::kMaxAnswerBytes + 1, '\0');
    auto out = answer_with(big);
    EXPECT_FALSE(out.image);
    EXPECT_EQ(out.error.kind, Kind::Unreadable);
    big.body.resize(tc::kMaxAnswerBytes);  // exactly at the cap: read, then decoded
    EXPECT_TRUE(answer_with(big).image);
  }
}

// Through a proxy to a secure address: a proxy that refuses the tunnel, one that wants
// credentials, one that is gone. Each is the proxy's failure, with its own message and log line.
TEST_F(TranslateClientTest, ProxyFailuresThroughARealProxy) {
  struct ProxyReset {
    ~ProxyReset() { vexil_net::http::set_proxy(std::nullopt); }
  } reset;
  LoopbackHttpServer refusing(403), wanting(407);
  uint16_t gone_port;
  {
    LoopbackHttpServer gone;
    gone_port = gone.port();
  }
  struct Case {
    const char* name;
    uint16_t port;
    const char* detail;  // in the log line
  } cases[] = {
      {"refused", refusing.port(), "CONNECT tunnel failed, response 403"},
      {"credentials wanted", wanting.port(), "CONNECT tunnel failed, response 407"},
      {"gone", gone_port, "Failed to connect to 127.0.0.1 port"},
  };
  for (const Case& c : cases) {
    vexil_net::http::set_proxy("http://127.0.0.1:" + std::to_string(c.port));
    const auto out = tc::translate_pixels(request, "https://translate.invalid/api/v1", 5);
    EXPECT_FALSE(out.image) << c.name;
    EXPECT_EQ(out.error.kind, Kind::Proxy) << c.name;
    EXPECT_STREQ(tc::message_id(out.error), "shot-translate-proxy") << c.name;
    EXPECT_TRUE(
        vexil_ui::testing::logged(std::string("translate: failed: proxy: ") + c.detail, true))
        << c.name;
  }
  EXPECT_EQ(refusing.requests().size(), 1u);
  EXPECT_EQ(refusing.requests()[0].rfind("CONNECT translate.invalid:443 ", 0), 0u)
      << refusing.requests()[0];
}

// Each way a real server can fail the exchange: its own kind, its own message in both languages,
// and a log line that names the kind and what the HTTP client saw.
TEST_F(TranslateClientTest, EachFailureThroughARealServerHasItsMessageAndLogLine) {
  uint16_t gone_port;
  {
    LoopbackHttpServer gone;
    gone_port = gone.port();
  }
  const std::string picture = png_file(4, 4);
  Route stalls;
  stalls.body = picture;
  stalls.stall_ms = 3000;
  Route down;
  down.status = 503;
  Route cut;
  cut.body = picture;
  cut.headers = {"Content-Type: image/png"};
  cut.cut_after = 20;
  Route hangs_up;
  hangs_up.raw = true;
  Route not_http;
  not_http.raw = true;
  not_http.body = "SSH-2.0-OpenSSH_9.2\r\n";
  Route broken_json;
  broken_json.body = "{\"image\": ";
  broken_json.headers = {"Content-Type: application/json"};
  Route too_big;
  too_big.chunked = true;
  too_big.body = picture;
  too_big.body.resize(tc::kMaxAnswerBytes + 1, '\0');
  struct Case {
    const char* name;
    std::optional<Route> route;  // none: nobody listens
    Kind kind;
    const char* message;
    const char* log;  // the start of the log line
    unsigned timeout_s = 5;
  } cases[] = {
      {"nobody listens", std::nullopt, Kind::NoConnection, "shot-translate-no-connection",
       "translate: failed: no connection: Failed to connect to 127.0.0.1 port"},
      {"no answer in time", stalls, Kind::Timeout, "shot-translate-timeout",
       "translate: failed: timeout: Operation timed out", 1},
      {"503", down, Kind::Server, "shot-translate-server",
       "translate: failed: server error: HTTP status 503"},
      {"answer cut off", cut, Kind::Server, "shot-translate-server",
       "translate: failed: server error: transfer closed with"},
      {"hangs up unanswered", hangs_up, Kind::Server, "shot-translate-server",
       "translate: failed: server error: Empty reply from server"},
      {"not HTTP", not_http, Kind::Unreadable, "shot-translate-unreadable",
       "translate: failed: unreadable answer: Received HTTP/0.9"},
      {"broken JSON", broken_json, Kind::Unreadable, "shot-translate-unreadable",
       "translate: failed: unreadable answer: HTTP status 200"},
      // Time enough for 10 MiB on a loaded machine: the limit, not the clock, must end it.
      {"over 10 MiB", too_big, Kind::Unreadable, "shot-translate-unreadable",
       "translate: failed: unreadable answer: answer body over the limit", 60},
  };
  for (const Case& c : cases) {
    std::string base = "http://127.0.0.1:" + std::to_string(gone_port);
    if (c.route) {
      server.set_route("/shot/translate/image", *c.route);
      base = server.url("/");
    }
    const auto out = tc::translate_pixels(request, base, c.timeout_s);
    EXPECT_FALSE(out.image) << c.name;
    EXPECT_EQ(out.error.kind, c.kind) << c.name;
    EXPECT_STREQ(tc::message_id(out.error), c.message) << c.name;
    EXPECT_NE(last_log_line().find(c.log), std::string::npos) << c.name << ": " << last_log_line();
  }
  // Every kind a server can cause tells the user something of its own, in each language.
  const char* ids[] = {"shot-translate-no-connection", "shot-translate-certificate",
                       "shot-translate-proxy",         "shot-translate-timeout",
                       "shot-translate-server",        "shot-translate-unreadable",
                       "shot-translate-failed"};
  for (size_t lang = 0; lang < 2; ++lang) {
    std::set<QString> texts;
    for (const char* id : ids) {
      const auto every = vexil_ui::i18n::manager::t_every_language(id);
      ASSERT_GT(every.size(), lang);
      EXPECT_NE(every[lang], QString::fromLatin1(id));
      texts.insert(every[lang]);
    }
    EXPECT_EQ(texts.size(), std::size(ids)) << "language " << lang;
  }
}

// A real TLS server showing a certificate the client must refuse: each is the certificate's
// failure, with its message and log line. The flaw is the one the row names (a client trusting
// the server's authority finds it, and finds none in the valid certificate, whose authority is
// only unknown to the translation client), and the same port over plain HTTP gives the picture:
// what fails is the certificate, not the connection or the server.
TEST_F(TranslateClientTest, CertificateFailuresThroughARealTlsServer) {
  const char* unknown_authority = "SSL certificate problem: unable to get local issuer certificate";
  struct Case {
    const char* name;
    TlsCertificate certificate;
    const char* flaw;    // what a client trusting the server's authority finds
    const char* detail;  // what the translation client's log line tells
  } cases[] = {
      {"unknown authority", TlsCertificate::Valid, "", unknown_authority},
      {"self-signed", TlsCertificate::SelfSigned, "self-signed certificate",
       "SSL certificate problem: self-signed certificate"},
      {"expired", TlsCertificate::Expired, "certificate has expired", unknown_authority},
      {"wrong host", TlsCertificate::WrongHost, "IP address mismatch", unknown_authority},
  };
  const std::string picture = png_file(3, 2);
  for (const Case& c : cases) {
    LoopbackTlsServer tls(c.certificate);
    tls.set_answer(200, "image/png", picture);
    const auto probe =
        vexil_net::testing::probe_tls(tls.port(), tls.authority_pem(), "127.0.0.1", "/probe");
    EXPECT_EQ(probe.verify_error, c.flaw) << c.name;
    if (probe.verify_error.empty()) {
      EXPECT_EQ(probe.answer.rfind("HTTP/1.1 200 ", 0), 0u) << c.name << ": " << probe.answer;
    }

    const auto out = tc::translate_pixels(request, tls.https_url("/api/v1"), 5);
    EXPECT_FALSE(out.image) << c.name;
    EXPECT_EQ(out.error.kind, Kind::Certificate) << c.name;
    EXPECT_STREQ(tc::message_id(out.error), "shot-translate-certificate") << c.name;
    EXPECT_NE(last_log_line().find(std::string("translate: failed: certificate: ") + c.detail),
              std::string::npos)
        << c.name << ": " << last_log_line();
    // The client read the certificate and turned it down, before any request went over (the
    // server tells so once it has read the client's alert, after the probe's if that failed).
    // The client closes right after its alert, with the rest of the server's flight unread: its
    // kernel answers with a reset, and a server thread that reads late finds the reset first and
    // the alert dropped with it.
    const size_t refused = probe.verify_error.empty() ? 1 : 2;
    std::vector<std::string> refusals;
    for (int i = 0; i < 500 && (refusals = tls.handshake_failures()).size() < refused; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(refusals.size(), refused) << c.name;
    EXPECT_TRUE(refusals.back() == "tlsv1 alert unknown ca" ||
                refusals.back() == "connection closed")
        << c.name << ": " << refusals.back();

    const auto plain = tc::translate_pixels(request, tls.http_url("/api/v1"), 5);
    ASSERT_TRUE(plain.image) << c.name;
    EXPECT_EQ(plain.image->width, 3u) << c.name;
    const auto requests = tls.requests();
    ASSERT_FALSE(requests.empty()) << c.name;
    EXPECT_EQ(requests.back().rfind("POST /api/v1/shot/translate/image ", 0), 0u) << c.name;
    EXPECT_EQ(requests.size(), probe.verify_error.empty() ? 2u : 1u) << c.name;
  }
}

TEST_F(TranslateClientTest, RedirectsAreNotFollowed) {
  LoopbackHttpServer elsewhere;
  Route moved;
  moved.status = 302;
  moved.headers = {"Location: " + elsewhere.url("/api/v1/shot/translate/image")};
  auto out = answer_with(moved);
  EXPECT_EQ(out.error.kind, Kind::Server);
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(TranslateClientTest, HugePictureHeaderFailsBeforeDecoding) {
  // A PNG signature and an IHDR claiming 20000 x 20000.
  std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 29);
  header += std::string(4, '\0');
  Route r;
  r.body = header;
  r.headers = {"Content-Type: image/png"};
  EXPECT_EQ(answer_with(r).error.kind, Kind::Unreadable);
}

// The answer to a small selection cannot be a huge picture: at most four times the pixels sent.
TEST_F(TranslateClientTest, AnswerPictureIsBoundByThePictureSent) {
  EXPECT_EQ(tc::max_answer_pixels(750 * 250), 750u * 250 * 4);
  EXPECT_EQ(tc::max_answer_pixels(uint64_t{1} << 40),
            uint64_t{tc::kMaxAnswerSide} * tc::kMaxAnswerSide);
  Route r;
  r.headers = {"Content-Type: image/png"};
  r.body = png_file(16, 12);  // 8 x 6 sent: four times as many pixels
  EXPECT_TRUE(answer_with(r).image);
  r.body = png_file(17, 12);
  EXPECT_EQ(answer_with(r).error.kind, Kind::Unreadable);
}

// The HTTP client's texts (libcurl's) sorted into what the user is told.
TEST(TranslateFailureKinds, FromTheClientsText) {
  struct Case {
    const char* text;
    bool via_proxy;
    Kind kind;
  } cases[] = {
      {"Could not resolve host: translate.example", false, Kind::NoConnection},
      {"Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server", false,
       Kind::NoConnection},
      {"Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server", true,
       Kind::Proxy},
      {"Could not resolve proxy: proxy.example", true, Kind::Proxy},
      {"CONNECT tunnel failed, response 403", true, Kind::Proxy},
      {"SSL certificate problem: self-signed certificate", false, Kind::Certificate},
      {"SSL: no alternative certificate subject name matches target host name 'x'", false,
       Kind::Certificate},
      {"error:0A00010B:SSL routines::wrong version number", false, Kind::Certificate},
      {"OpenSSL SSL_connect: Connection reset by peer in connection to 127.0.0.1:443", false,
       Kind::Certificate},
      {"OpenSSL SSL_read: error:0A000126:SSL routines::unexpected eof while reading, errno 0",
       false, Kind::Server},
      {"OpenSSL SSL_write: Broken pipe, errno 32", false, Kind::Server},
      {"Operation timed out after 1001 milliseconds with 0 bytes received", false, Kind::Timeout},
      {"answer body over the limit", false, Kind::Unreadable},
      {"Empty reply from server", false, Kind::Server},
      {"Recv failure: Connection reset by peer", false, Kind::Server},
      {"transfer closed with 98 bytes remaining to read", false, Kind::Server},
      {"Received HTTP/0.9 when not allowed", false, Kind::Unreadable},
      {"Unsupported HTTP version in response", false, Kind::Unreadable},
      {"Weird server reply", false, Kind::Unreadable},
      {"Illegal or missing hexadecimal sequence in chunked-encoding", false, Kind::Unreadable},
      {"invalid header value", false, Kind::Failed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tc::transport_failure_kind(c.text, c.via_proxy), c.kind) << c.text;
}

TEST(TranslateBase64, StrictDecoding) {
  EXPECT_EQ(tc::decode_base64("QUJD"), (std::vector<uint8_t>{'A', 'B', 'C'}));
  EXPECT_EQ(tc::decode_base64("QQ=="), (std::vector<uint8_t>{'A'}));
  EXPECT_EQ(tc::decode_base64(""), std::vector<uint8_t>{});
  for (const char* bad : {"QQ", "QQ=", "QR==", "Q===", "QU=D", "QU JD", "QUJD\n", "QU-D"})
    EXPECT_FALSE(tc::decode_base64(bad)) << bad;
}

}  // namespace
