// What an http::HttpClient tells whoever runs its requests. Every method does nothing unless overridden;
// the client calls them on its own thread, inside its socket's events and its own queued steps. A
// listener is set with HttpClient::setListener and must outlive the client's requests (an owner that
// holds its client as a member is simply destroyed after it).
#pragma once

#include "net/http/HttpTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace http {

class HttpClientListener {
 public:
  virtual ~HttpClientListener() = default;

  // The request's end, after the client reached HttpState::Ready (queued, never inside start()).
  virtual void requestDone(RequestType /*type*/, std::uint16_t /*error*/) {}
  // After each header line (the status line included) has been read into the response's headers.
  virtual void headerLine() {}
  // After the empty line that ends a header, or when the connection closes inside a header.
  virtual void headerEnd() {}
  // After each piece of body bytes has been written to the receive stream.
  virtual void bodyData(const char* /*data*/, int /*length*/) {}
  // The header lines of a request are collected; they may be added to or changed before they go out.
  // `method` is "CONNECT" for an HTTP proxy's tunnel.
  virtual void beforeHeaderSend(const std::string& /*method*/, std::vector<std::string>& /*lines*/) {}

  // The rest of the client's course, for its tests and diagnostics.
  virtual void stateChanged() {}
  virtual void sessionConnected() {}
  virtual void sessionClosed() {}
  virtual void headerBegin() {}
  virtual void bodyBegin() {}
  virtual void bodyEnd() {}
  virtual void relocating() {}
  // The relocation budget is spent: true lets the request follow one more.
  virtual bool allowMoreRelocations(int /*relocationCount*/) { return false; }
  virtual void cookieReceived(const std::string& /*value*/, bool& /*accept*/) {}
  virtual void requestHeaderBegin() {}
  virtual void requestHeaderLine(std::string& /*line*/) {}
  virtual void requestHeaderEnd() {}
  virtual void sendBegin() {}
  virtual void sendData(const char* /*data*/, int /*length*/) {}
  virtual void sendEnd() {}
  virtual void unexpectedData(std::uint16_t /*error*/) {}
  virtual void nonHttpStatusLine() {}
  virtual void socksConnected(std::uint16_t /*error*/) {}
  virtual void socksError(std::int32_t /*error*/, const std::string& /*message*/) {}
  virtual void socketError() {}
};

}  // namespace http
