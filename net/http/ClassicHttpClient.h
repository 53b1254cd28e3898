// ClassicHttpClient: HttpClient behind the client's classic interface of settable properties, assignable
// event callbacks and blocking requests (get(), head(), post(), put(), close()), for the client's tests
// and the headless benchmark driver. The program itself runs HttpClient with a ClientSettings value and a
// listener; nothing on its path uses this class.
//
// Each request takes the properties as they stand when it starts: they become the client's settings
// (ClientSettings) and the request (Request). Proxy and proxyPort name an HTTP proxy; without one,
// socksServer names a SOCKS proxy of socksLevel ("4", "4A" or "5"), whose user code and password go with
// version 5 only when socksAuthentication asks for them. The blocking requests wait in
// platform::waitSynchronously, dispatching every event of the thread, and raise HttpException when the
// status is above 399 (except 401 and 407) or the transfer failed (requestDoneError says why).
#pragma once

#include "net/http/HttpClient.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace http {

class ClassicHttpClient;

using HttpNotifyEvent = std::function<void(ClassicHttpClient* client)>;
using HttpRequestDoneEvent =
    std::function<void(ClassicHttpClient* client, RequestType requestType, std::uint16_t errorCode)>;
using HttpDataEvent = std::function<void(ClassicHttpClient* client, const char* data, int length)>;
using HttpLocationChangeExceededEvent =
    std::function<void(ClassicHttpClient* client, int relocationCount, bool& allowMoreRelocations)>;
using HttpCookieEvent =
    std::function<void(ClassicHttpClient* client, const std::string& cookie, bool& accept)>;
using HttpCommandEvent = std::function<void(ClassicHttpClient* client, std::string& line)>;
using HttpBeforeHeaderSendEvent = std::function<void(ClassicHttpClient* client, const std::string& method,
                                                     std::vector<std::string>& headerLines)>;
using HttpErrorEvent = std::function<void(ClassicHttpClient* client, std::uint16_t errorCode)>;
using HttpSocksErrorEvent =
    std::function<void(ClassicHttpClient* client, std::int32_t error, const std::string& message)>;

class ClassicHttpClient : private HttpClientListener {
 public:
  explicit ClassicHttpClient(std::string name = "httpClient");
  ~ClassicHttpClient() override;
  ClassicHttpClient(const ClassicHttpClient&) = delete;
  ClassicHttpClient& operator=(const ClassicHttpClient&) = delete;

  // --- Requests ---------------------------------------------------------------------------------
  void get();
  void head();
  void post();
  void put();
  void close();
  void requestSync(RequestType type);
  // The asynchronous start, relocations counted on from the last request; onRequestDone reports the end.
  void startRequest(RequestType type);
  // The asynchronous GET: a new request, whose relocations are counted afresh (as get() does).
  void getAsync();
  void abort();

  // --- Properties -------------------------------------------------------------------------------
  const std::string& name() const { return client_.name(); }
  std::string url, proxy, proxyPort = "80", localAddr = "0.0.0.0";
  std::string agent, accept, contentTypePost = "application/x-www-form-urlencoded";
  std::string sender, reference, connection, proxyConnection, acceptLanguage, cookie;
  std::string username, password, proxyUsername, proxyPassword;
  std::string socksServer, socksPort, socksLevel = "5", socksUsercode, socksPassword;
  net::SocksAuthentication socksAuthentication = net::SocksAuthentication::None;
  bool noCache = false;
  bool multiThreaded = false;
  bool followRelocation = true;
  int locationChangeMaxCount = 5;
  int bandwidthLimit = 10000, bandwidthSampling = 1000;  // kept; bandwidth control is not implemented
  std::time_t modifiedSince = 0;                         // If-Modified-Since when not 0
  int connectTimeLimitMs = TimeLimits::kConnectMs;
  int handshakeTimeLimitMs = TimeLimits::kHandshakeMs;
  int idleTimeLimitMs = TimeLimits::kIdleMs;
  Stream* sendStream = nullptr;

  const std::string& requestVer() const { return requestVer_; }
  void setRequestVer(const std::string& value);  // "1.0" or "1.1", else HttpException code 5
  HttpClientOptions options() const { return options_; }
  void setOptions(HttpClientOptions value);
  Stream* receiveStream() const { return client_.receiveStream(); }
  void setReceiveStream(Stream* stream) { client_.setReceiveStream(stream); }
  // The range the next request asks for ("Range: bytes=BEGIN-END", each end a number or empty); once that
  // request has started, the range of the response (its Content-Range).
  const std::string& contentRangeBegin() const;
  void setContentRangeBegin(const std::string& s) { rangeBegin_ = s; }
  const std::string& contentRangeEnd() const;
  void setContentRangeEnd(const std::string& s) { rangeEnd_ = s; }

  // --- Results ----------------------------------------------------------------------------------
  HttpState state() const { return client_.state(); }
  int statusCode() const { return client_.statusCode(); }
  const std::string& statusText() const { return client_.statusText(); }
  std::int64_t receivedCount() const { return client_.receivedCount(); }
  std::int64_t bodyLength() const { return client_.bodyLength(); }
  const std::vector<std::string>& headerLines() const { return client_.headerLines(); }
  const std::string& contentType() const { return client_.contentType(); }
  const std::string& acceptRanges() const { return client_.acceptRanges(); }
  const std::string& documentName() const { return client_.documentName(); }
  const std::string& location() const { return client_.location(); }
  std::uint16_t requestDoneError() const { return client_.requestDoneError(); }
  int locationChangeCurCount() const { return client_.relocationCount(); }
  RequestType requestType() const { return client_.requestType(); }
  const net::TcpSocket& socket() const { return client_.socket(); }

  // --- Events -----------------------------------------------------------------------------------
  HttpNotifyEvent onStateChange, onSessionConnected, onSessionClosed, onHeaderBegin, onHeaderData,
      onHeaderEnd;
  HttpNotifyEvent onDocBegin, onDocEnd, onLocationChange, onRequestHeaderBegin, onRequestHeaderEnd;
  HttpNotifyEvent onSendBegin, onSendEnd, onNonHttpStatusLine, onSocketError;
  HttpDataEvent onDocData, onSendData;
  HttpRequestDoneEvent onRequestDone;
  HttpLocationChangeExceededEvent onLocationChangeExceeded;
  HttpCookieEvent onCookie;
  HttpCommandEvent onCommand;
  HttpBeforeHeaderSendEvent onBeforeHeaderSend;
  HttpErrorEvent onUnexpectedData, onSocksConnected;
  HttpSocksErrorEvent onSocksError;

 private:
  void start(RequestType type, HttpClient::Relocations relocations);
  void waitForReady();
  ClientSettings settingsNow() const;
  ProxySettings proxyNow() const;
  Request requestNow(RequestType type) const;

  // HttpClientListener: each event to its callback, when one is assigned.
  void requestDone(RequestType type, std::uint16_t error) override;
  void headerLine() override;
  void headerEnd() override;
  void bodyData(const char* data, int length) override;
  void beforeHeaderSend(const std::string& method, std::vector<std::string>& lines) override;
  void stateChanged() override;
  void sessionConnected() override;
  void sessionClosed() override;
  void headerBegin() override;
  void bodyBegin() override;
  void bodyEnd() override;
  void relocating() override;
  bool allowMoreRelocations(int relocationCount) override;
  void cookieReceived(const std::string& value, bool& acceptCookie) override;
  void requestHeaderBegin() override;
  void requestHeaderLine(std::string& line) override;
  void requestHeaderEnd() override;
  void sendBegin() override;
  void sendData(const char* data, int length) override;
  void sendEnd() override;
  void unexpectedData(std::uint16_t error) override;
  void nonHttpStatusLine() override;
  void socksConnected(std::uint16_t error) override;
  void socksError(std::int32_t error, const std::string& message) override;
  void socketError() override;

  std::string requestVer_ = "1.0";
  HttpClientOptions options_ = 0;
  std::string rangeBegin_, rangeEnd_;
  HttpClient client_;  // last: destroyed first, before the callbacks it may call
};

}  // namespace http
