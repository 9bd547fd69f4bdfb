// The client of the picture-translation endpoint "shot/translate/image": the shot goes up as a
// PNG form part, the translated picture comes back as picture bytes or as Base64 inside JSON.
// Blocking; run it off the main thread. Keeps nothing between calls and logs no credential.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/settings/enums.h"

namespace vexil_ui::translate_client {

using vexil_app::settings::TranslateLang;

// "zh-Hans", "en", "ja", "ko", "zh-Hant".
const char* lang_code(TranslateLang lang);

struct TranslateError {
  // Service: the service refused (4xx or an error record); Failed: the request could not be made
  // here (the picture, the credentials); Empty: an answer without a picture; NoConnection: the
  // service could not be reached; Certificate: the secure connection failed (an untrusted or
  // wrong certificate); Proxy: the proxy could not be reached or refused; Timeout: no whole
  // answer within the time limit; Server: a server error (5xx) or an unexpected status;
  // Unreadable: an answer that is no picture or record this client reads, or one too large.
  enum class Kind : uint8_t {
    Service,
    Failed,
    Empty,
    NoConnection,
    Certificate,
    Proxy,
    Timeout,
    Server,
    Unreadable
  };
  Kind kind = Kind::Failed;
  // The service's own text, for Service only, when it gave one.
  std::optional<std::string> message;
  friend bool operator==(const TranslateError&, const TranslateError&) = default;
};

struct TranslatedImage {
  std::vector<uint8_t> pixels;  // BGRA, rows packed
  uint32_t width = 0;
  uint32_t height = 0;
};

struct TranslateRequest {
  // BGRA, at least width × height × 4 bytes.
  std::shared_ptr<const std::vector<uint8_t>> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  TranslateLang target_lang = TranslateLang::En;
  std::string access_token;
  std::string installation_id;
};

struct TranslateOutcome {
  std::optional<TranslatedImage> image;
  TranslateError error;  // meaningful when `image` is empty
};

// The whole exchange with a time limit of 45 seconds.
inline constexpr unsigned kTimeLimitSecs = 45;
// Largest answer body read.
inline constexpr size_t kMaxAnswerBytes = size_t{10} << 20;
// Largest side of a translated picture accepted.
inline constexpr uint32_t kMaxAnswerSide = 16384;
// Longest side of the picture sent.
inline constexpr uint32_t kMaxUploadSide = 2048;

// The service's API base: config::api_url, unless tests point it elsewhere.
std::string default_base_url();

// Sends the request to `base_url` + "/shot/translate/image" and reads the answer.
TranslateOutcome translate_pixels(const TranslateRequest& request, const std::string& base_url,
                                  unsigned time_limit_secs = kTimeLimitSecs);

// The PNG that translate_pixels sends: longer side at most 2048 (triangle filter); nothing when
// the buffer is short or the encoder fails. A side of 0 counts as 1.
std::optional<std::vector<uint8_t>> encode_png(const std::vector<uint8_t>& pixels, uint32_t width,
                                               uint32_t height);

// Most pixels of a translated picture: the answer to a picture of `sent` pixels may have up to
// four times as many (the service may scale it up), never more than kMaxAnswerSide squared.
uint64_t max_answer_pixels(uint64_t sent);

// Reads a 2xx answer body with its Content-Type; a picture of more than `max_pixels` is Unreadable.
TranslateOutcome parse_image_answer(std::string_view body, std::string_view content_type,
                                    uint64_t max_pixels = uint64_t{kMaxAnswerSide} *
                                                          kMaxAnswerSide);

// The kind of a failed exchange, from the HTTP client's error text; `via_proxy` when a proxy was
// configured (a connection that fails is then the proxy's).
TranslateError::Kind transport_failure_kind(std::string_view error, bool via_proxy);

// The message catalogue id that tells the user what failed.
const char* message_id(const TranslateError& error);

// The failure's name in the log ("no connection", "certificate", ...).
const char* kind_name(TranslateError::Kind kind);
// The service message of a 4xx answer body.
std::optional<std::string> image_error_message(std::string_view body);

// Strict standard Base64 (padding required, no white space); nothing when malformed.
std::optional<std::vector<uint8_t>> decode_base64(std::string_view text);

}  // namespace vexil_ui::translate_client
