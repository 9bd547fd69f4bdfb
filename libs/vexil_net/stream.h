// A GET whose body is handed on chunk by chunk (update manifests and archives): resumable with a
// range, cancellable at any moment, bounded in time, speed and length. Only HTTPS goes out; plain
// http is allowed to the loopback addresses 127.0.0.1 and ::1 alone (the test servers).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_net::http {

struct StreamRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines
  // A proxy for this request; one that check_proxy_uri() refuses is ignored and the environment's
  // proxy applies, as without one.
  std::optional<std::string> proxy;
  std::chrono::milliseconds timeout{0};  // the whole exchange; 0: no limit
  // The transfer is given up when it moves less than one byte a second for this long.
  std::chrono::seconds stall_time{60};
  uint64_t max_body = 0;  // a longer body is given up; 0: no limit
  // Set from any thread: the request ends within about a tenth of a second.
  const std::atomic<bool>* cancel = nullptr;
};

// The final response (after redirects, at most 10, each to the same scheme, host and port; a
// redirect elsewhere fails the request).
struct StreamHead {
  long status = 0;
  // The first byte of a 206 answer, from its Content-Range.
  std::optional<uint64_t> range_start;
};

struct StreamError {
  enum class Kind { Network, Cancelled, Sink };
  Kind kind = Kind::Network;
  std::string text;  // libcurl's description for Network
  long status = 0;   // the answer's status when one came (404, 416, ...)
};

struct StreamSink {
  // Called once before the first chunk (or at the end of an empty body); false stops the
  // request with Kind::Sink.
  std::function<bool(const StreamHead&)> on_head;
  // Each piece of the body in order; false stops the request with Kind::Sink.
  std::function<bool(std::string_view chunk)> on_chunk;
};

// Statuses from 400 up are failures (Network, with the status). Blocks until the body ended.
vexil_core::Result<StreamHead, StreamError> stream_get(const StreamRequest& request,
                                                       const StreamSink& sink);

// True for http://127.0.0.1 and http://[::1] addresses (any port and path).
bool is_loopback_http(const std::string& url);
// The scheme, host and port (the scheme's default when none is written) of `url`, resolved
// against `base` when it is relative; lower case; empty parts when it does not parse.
struct Origin {
  std::string scheme, host, port;
};
Origin origin_of(const std::string& url, const std::string& base = {});

// The addresses the program's clients talk to: https, or plain http to the loopback addresses.
bool allowed_address(const std::string& url);

}  // namespace vexil_net::http
