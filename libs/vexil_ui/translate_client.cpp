#include "vexil_ui/translate_client.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>

#include "vexil_app/config.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/ascii.h"
#include "vexil_core/json/value.h"
#include "vexil_core/log_text.h"
#include "vexil_core/utf8.h"
#include "vexil_ui/http.h"
#include "vexil_ui/shell/dlog.h"

namespace vexil_ui::translate_client {

namespace {

using vexil_core::json::Value;
using Kind = TranslateError::Kind;

TranslateOutcome fail(Kind kind, std::optional<std::string> message = std::nullopt) {
  TranslateOutcome out;
  out.error = {kind, std::move(message)};
  return out;
}

// The answer record: every member optional; one of the wrong type makes the whole record absent.
struct ImageJsonBody {
  std::optional<bool> ok;
  std::optional<std::string> image, png, data, message;
  std::optional<Value> error;
};

ImageJsonBody read_body(std::string_view text) {
  auto parsed = vexil_core::json::parse_value(text);
  if (!parsed.ok() || parsed->kind() != Value::Kind::Object) return {};
  ImageJsonBody body;
  auto text_member = [&](const char* key, std::optional<std::string>& out) {
    const Value* v = parsed->find(key);
    if (v == nullptr || v->is_null()) return true;
    if (v->kind() != Value::Kind::String) return false;
    out = v->as_string();
    return true;
  };
  if (const Value* ok = parsed->find("ok"); ok != nullptr && !ok->is_null()) {
    if (ok->kind() != Value::Kind::Bool) return {};
    body.ok = ok->as_bool();
  }
  if (!text_member("image", body.image) || !text_member("png", body.png) ||
      !text_member("data", body.data) || !text_member("message", body.message))
    return {};
  if (const Value* e = parsed->find("error"); e != nullptr && !e->is_null()) body.error = *e;
  return body;
}

std::optional<std::string> error_value_message(const std::optional<Value>& error) {
  if (!error) return std::nullopt;
  if (error->kind() == Value::Kind::String) {
    if (vexil_core::ascii::trim(error->as_string()).empty()) return std::nullopt;
    return error->as_string();
  }
  if (error->kind() != Value::Kind::Object) return std::nullopt;
  auto non_empty = [](const Value* v) -> std::optional<std::string> {
    if (v == nullptr || v->kind() != Value::Kind::String || v->as_string().empty())
      return std::nullopt;
    return v->as_string();
  };
  if (const Value* m = error->find("message")) return non_empty(m);
  return non_empty(error->find("code"));
}

std::optional<std::string> error_rule(const ImageJsonBody& body) {
  if (body.message && !vexil_core::ascii::trim(*body.message).empty()) return body.message;
  return error_value_message(body.error);
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool picture_signature(std::string_view b) {
  return (b.size() >= 4 && (starts_with(b, "\x89PNG") || starts_with(b, "RIFF"))) ||
         (b.size() >= 3 && starts_with(b, "\xFF\xD8\xFF"));
}

// PNG, JPEG or WebP only, sides checked from the header (and against what the data can hold)
// before any pixel buffer exists.
TranslateOutcome decode_answer_image(std::span<const uint8_t> bytes, uint64_t max_pixels) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool webp = view.size() >= 12 && starts_with(view, "RIFF") && view.substr(8, 4) == "WEBP";
  if (!(starts_with(view, "\x89PNG") || starts_with(view, "\xFF\xD8\xFF") || webp))
    return fail(Kind::Unreadable);
  auto size = vexil_app::shot_image_overlay::image_header_size(bytes);
  if (!size.ok() || !size->has_value()) return fail(Kind::Unreadable);
  const auto [w, h] = **size;
  if (w == 0 || h == 0) return fail(Kind::Empty);
  if (w > kMaxAnswerSide || h > kMaxAnswerSide || uint64_t{w} * h > max_pixels)
    return fail(Kind::Unreadable);
  if (!vexil_app::shot_image_overlay::check_image_bytes(bytes).ok()) return fail(Kind::Unreadable);
  auto image = vexil_app::shot_image_overlay::decode_image_bgra(bytes);
  if (!image.ok()) return fail(Kind::Unreadable);
  if (image->width == 0 || image->height == 0) return fail(Kind::Empty);
  TranslateOutcome out;
  out.image = TranslatedImage{std::move(image->pixels), image->width, image->height};
  return out;
}

// A header value travels only without control characters (tab and bytes from 0x80 allowed).
bool clean_header_value(std::string_view v) {
  for (unsigned char c : v)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

bool contains_nocase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                  std::tolower(static_cast<unsigned char>(word[k])))
      ++k;
    if (k == word.size()) return true;
  }
  return false;
}

TranslateOutcome logged(TranslateOutcome out, std::string_view detail = {}) {
  if (!out.image) {
    std::string line = "translate: failed: ";
    line += kind_name(out.error.kind);
    if (!detail.empty()) line += ": " + vexil_core::escape_controls(detail);
    if (out.error.message)
      line += " (service: " + vexil_core::escape_controls(*out.error.message) + ")";
    shell::dlog::warn(line);
  }
  return out;
}

// The pixel size of the PNG sent (its header).
std::pair<uint32_t, uint32_t> sent_size(const std::vector<uint8_t>& png) {
  auto size = vexil_app::shot_image_overlay::image_header_size(png);
  if (!size.ok() || !*size) return {1, 1};
  return {(*size)->width, (*size)->height};
}

// A proxy from the environment, which libcurl uses when none is configured.
bool environment_proxy() {
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "HTTP_PROXY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

const char* lang_code(TranslateLang lang) {
  switch (lang) {
    case TranslateLang::ZhHans:
      return "zh-Hans";
    case TranslateLang::En:
      return "en";
    case TranslateLang::Ja:
      return "ja";
    case TranslateLang::Ko:
      return "ko";
    case TranslateLang::ZhHant:
      return "zh-Hant";
  }
  return "en";
}

std::string default_base_url() { return vexil_app::config::api_url(""); }

std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  static const std::array<int8_t, 256> table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
      t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return t;
  }();
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int v = table[static_cast<unsigned char>(c)];
      if (c == '=' && last && k >= 4 - pad) v = 0;
      if (v < 0) return std::nullopt;
      n = n << 6 | static_cast<uint32_t>(v);
    }
    const size_t keep = last ? 3 - pad : 3;
    // Canonical form: the bits under the padding are zero.
    if (last && pad == 1 && (n & 0xFF) != 0) return std::nullopt;
    if (last && pad == 2 && (n & 0xFFFF) != 0) return std::nullopt;
    for (size_t k = 0; k < keep; ++k) out.push_back(static_cast<uint8_t>(n >> (16 - 8 * k)));
  }
  return out;
}

std::optional<std::vector<uint8_t>> encode_png(const std::vector<uint8_t>& pixels, uint32_t width,
                                               uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  const uint64_t need = uint64_t{width} * height * 4;
  if (need / 4 / height != width || pixels.size() < need) return std::nullopt;
  std::span<const uint8_t> source(pixels.data(), static_cast<size_t>(need));
  vexil_app::screenshot::BgraImage scaled;
  const uint32_t longer = std::max(width, height);
  if (longer > kMaxUploadSide) {
    const float factor = static_cast<float>(kMaxUploadSide) / static_cast<float>(longer);
    scaled = vexil_app::screenshot::scale_bgra(source, width, height, factor);
    source = scaled.pixels;
    width = scaled.width;
    height = scaled.height;
  }
  auto png = vexil_app::screenshot::encode_image(source, width, height,
                                                 vexil_app::settings::ShotExportFormat::Png, 0);
  if (!png.ok() || png->empty()) return std::nullopt;
  return std::move(*png);
}

uint64_t max_answer_pixels(uint64_t sent) {
  return std::min<uint64_t>(std::max<uint64_t>(sent, 1) * 4,
                            uint64_t{kMaxAnswerSide} * kMaxAnswerSide);
}

TranslateOutcome parse_image_answer(std::string_view body, std::string_view content_type,
                                    uint64_t max_pixels) {
  const bool not_json =
      content_type.find("json") == std::string_view::npos && (body.empty() || body.front() != '{');
  if (picture_signature(body) || not_json)
    return decode_answer_image(
        std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()), max_pixels);
  // A record that does not parse is an unreadable answer, not an empty one.
  if (auto parsed = vexil_core::json::parse_value(body);
      !parsed.ok() || parsed->kind() != Value::Kind::Object)
    return fail(Kind::Unreadable);
  const ImageJsonBody json = read_body(body);
  if ((json.ok && !*json.ok) || json.error) return fail(Kind::Service, error_rule(json));
  const std::optional<std::string>& chosen = json.image ? json.image
                                             : json.png ? json.png
                                                        : json.data;
  if (!chosen || chosen->empty()) return fail(Kind::Empty);
  std::string_view rest = vexil_core::ascii::trim(*chosen);
  for (std::string_view prefix : {"data:image/png;base64,", "data:image/jpeg;base64,"}) {
    if (starts_with(rest, prefix)) {
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  auto bytes = decode_base64(rest);
  if (!bytes) return fail(Kind::Unreadable);
  return decode_answer_image(*bytes, max_pixels);
}

std::optional<std::string> image_error_message(std::string_view body) {
  const std::string text = vexil_core::utf8::lossy(body);
  auto parsed = vexil_core::json::parse_value(text);
  if (!parsed.ok()) return std::nullopt;
  return error_rule(read_body(text));
}

TranslateOutcome translate_pixels(const TranslateRequest& request, const std::string& base_url,
                                  unsigned time_limit_secs) {
  static const std::vector<uint8_t> none;
  auto png = encode_png(request.pixels ? *request.pixels : none, request.width, request.height);
  if (!png) return logged(fail(Kind::Failed), "the picture could not be encoded");

  std::vector<std::string> headers = {"Accept: image/png, application/json", "X-App-Id: Glimmet"};
  const std::string_view token = vexil_core::ascii::trim(request.access_token);
  const std::string_view id = vexil_core::ascii::trim(request.installation_id);
  if (!clean_header_value(token) || !clean_header_value(id))
    return logged(fail(Kind::Failed), "credentials hold control characters");
  if (!token.empty()) headers.push_back("Authorization: Bearer " + std::string(token));
  if (!id.empty()) headers.push_back("X-Installation-Id: " + std::string(id));

  http::FormPost form;
  form.parts.push_back({"file", "shot.png", "image/png", std::string(png->begin(), png->end())});
  form.parts.push_back({"app", "", "", "vexil"});
  form.parts.push_back({"target_lang", "", "", lang_code(request.target_lang)});
  form.headers = std::move(headers);
  form.max_body = kMaxAnswerBytes;

  std::string url = base_url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/shot/translate/image";

  shell::dlog::log_line("translate: contacting shot image translate server");
  const auto client = http::agent(time_limit_secs, false);
  const bool via_proxy = client.proxy().has_value() || environment_proxy();
  auto answer = client.post_form(url, form);
  if (!answer.ok())
    return logged(fail(transport_failure_kind(answer.error(), via_proxy)), answer.error());
  const long status = answer->status;
  const std::string status_text = "HTTP status " + std::to_string(status);
  if (status >= 200 && status <= 299) {
    const uint64_t sent = uint64_t{sent_size(*png).first} * sent_size(*png).second;
    return logged(parse_image_answer(answer->body, answer->content_type, max_answer_pixels(sent)),
                  status_text);
  }
  // A proxy that wants credentials, or refuses the request.
  if (status == 407) return logged(fail(Kind::Proxy), status_text);
  if (status >= 400 && status <= 499)
    return logged(fail(Kind::Service, image_error_message(answer->body)), status_text);
  return logged(fail(Kind::Server), status_text);
}

TranslateError::Kind transport_failure_kind(std::string_view error, bool via_proxy) {
  if (contains_nocase(error, "proxy") || contains_nocase(error, "CONNECT tunnel"))
    return Kind::Proxy;
  // Reading or writing over a secure connection already made: the server cut it off.
  if (contains_nocase(error, "SSL_read") || contains_nocase(error, "SSL_write"))
    return Kind::Server;
  if (contains_nocase(error, "certificate") || contains_nocase(error, "SSL") ||
      contains_nocase(error, "TLS"))
    return Kind::Certificate;
  if (contains_nocase(error, "timed out") || contains_nocase(error, "timeout"))
    return Kind::Timeout;
  // An answer too large, or one that is no HTTP this client reads.
  if (contains_nocase(error, "over the limit") || contains_nocase(error, "HTTP/0.9") ||
      contains_nocase(error, "HTTP version") || contains_nocase(error, "weird server reply") ||
      contains_nocase(error, "chunked"))
    return Kind::Unreadable;
  // Reached, then cut off: the server's doing.
  if (contains_nocase(error, "recv failure") || contains_nocase(error, "send failure") ||
      contains_nocase(error, "receiving data") || contains_nocase(error, "empty reply") ||
      contains_nocase(error, "transfer closed"))
    return Kind::Server;
  if (contains_nocase(error, "resolve") || contains_nocase(error, "connect") ||
      contains_nocase(error, "network") || contains_nocase(error, "refused") ||
      contains_nocase(error, "unreachable"))
    return via_proxy ? Kind::Proxy : Kind::NoConnection;
  return Kind::Failed;
}

const char* kind_name(TranslateError::Kind kind) {
  switch (kind) {
    case Kind::Service:
      return "refused by the service";
    case Kind::Failed:
      return "request not made";
    case Kind::Empty:
      return "no picture in the answer";
    case Kind::NoConnection:
      return "no connection";
    case Kind::Certificate:
      return "certificate";
    case Kind::Proxy:
      return "proxy";
    case Kind::Timeout:
      return "timeout";
    case Kind::Server:
      return "server error";
    case Kind::Unreadable:
      return "unreadable answer";
  }
  return "failed";
}

const char* message_id(const TranslateError& error) {
  switch (error.kind) {
    case Kind::Empty:
      return "shot-translate-empty";
    case Kind::NoConnection:
      return "shot-translate-no-connection";
    case Kind::Certificate:
      return "shot-translate-certificate";
    case Kind::Proxy:
      return "shot-translate-proxy";
    case Kind::Timeout:
      return "shot-translate-timeout";
    case Kind::Server:
      return "shot-translate-server";
    case Kind::Unreadable:
      return "shot-translate-unreadable";
    case Kind::Service:
    case Kind::Failed:
      break;
  }
  return "shot-translate-failed";
}

}  // namespace vexil_ui::translate_client
