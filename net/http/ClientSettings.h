// What an HTTP client is set up with, and what one request asks for: values given to http::HttpClient
// whole, instead of field by field.
#pragma once

#include "net/http/HttpTypes.h"
#include "net/http/Stream.h"
#include "net/http/UrlParts.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace http {

// The way to the server: directly, through an HTTP proxy (CONNECT for https: addresses), or through a
// SOCKS proxy of one of its versions.
enum class ProxyKind { None, Http, Socks4, Socks4a, Socks5 };

struct ProxySettings {
  ProxyKind kind = ProxyKind::None;
  std::string host;  // a name or an address; a SOCKS proxy's name is looked up before connecting
  int port = 0;
  // SOCKS 5: user name and password, asked for when either is given. SOCKS 4 and 4A: the user id (user).
  std::string user, password;

  bool isSocks() const {
    return kind == ProxyKind::Socks4 || kind == ProxyKind::Socks4a || kind == ProxyKind::Socks5;
  }
};

// Time limits of a request, in milliseconds (0: none), each named with its host in the text of the
// request it ends. Connect: from the start of the lookup until the connection stands, a SOCKS proxy's
// and an HTTP proxy's negotiation (CONNECT) included; then the request ends with HttpError::TimedOut.
// Handshake: the TLS handshake, however slowly its bytes come (HttpError::TimedOut). Idle: no byte
// from the peer for this long, from sending the request to the response's last byte: the connection is
// dropped and the response ends as one cut there ("no data for 60 s from cdn.example"), a cut inside
// the body as HttpError::CutShort.
struct TimeLimits {
  static constexpr int kConnectMs = 30000;
  static constexpr int kHandshakeMs = 30000;
  static constexpr int kIdleMs = 60000;
  int connectMs = kConnectMs;
  int handshakeMs = kHandshakeMs;
  int idleMs = kIdleMs;
};

struct ClientSettings {
  std::string agent;            // User-Agent; not sent when empty
  std::string accept;           // Accept; not sent when empty
  std::string version = "1.0";  // the HTTP version the requests carry: "1.0" or "1.1"
  bool followRelocation = true;
  int maxRelocations = 5;  // relocations one request follows
  TimeLimits limits;
  ProxySettings proxy;
  HttpClientOptions options = 0;
  std::string localAddress = "0.0.0.0";  // the address the socket is bound to
};

// The optional fields of the client's own request header; empty ones are not sent.
struct RequestFields {
  std::string from, referer, connection, proxyConnection, acceptLanguage, cookie;
  std::string contentType = "application/x-www-form-urlencoded";  // of a POST or PUT body
  bool noCache = false;                                           // "Pragma: no-cache"
  std::time_t modifiedSince = 0;                                  // If-Modified-Since when not 0
  std::string username, password;                                 // taken from the address when it names them
};

// Bytes first..last of the document ("Range: bytes=first-last"); -1 leaves that end open. Sent with every
// request of a request, a relocated one too, when either end is given.
struct ByteRange {
  std::int64_t first = -1;
  std::int64_t last = -1;

  bool empty() const { return first < 0 && last < 0; }
};

struct Request {
  RequestType method = RequestType::Get;
  Url url;
  RequestFields fields;
  ByteRange range;
  // Further header lines ("Name: value"), sent after the client's own to the server (never to a proxy
  // with CONNECT).
  std::vector<std::string> headers;
  Stream* body = nullptr;  // what a POST or PUT sends, from its position on; owned by the caller
};

}  // namespace http
