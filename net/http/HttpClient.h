// HttpClient: the event-driven HTTP/1.0 and 1.1 client over one TcpSocket. It runs on the thread that
// created it; every socket notification, its own queued steps and every event arrive through that
// thread's message dispatch. It is set up with one ClientSettings value, is given each request as a
// Request value (start()), tells its listener (HttpClientListener) what happens, and answers what it
// received through const accessors. It never waits: ClassicHttpClient adds the blocking requests for
// callers at the top of their stack (tests, the benchmark driver).
//
// A request goes: HttpState::NotConnected -> HttpState::DnsLookup -> HttpState::DnsLookupDone ->
// HttpState::Connected -> HttpState::WaitingHeader -> HttpState::WaitingBody (when a body follows) ->
// HttpState::Ready. The response side is HttpResponseParser; bodies are written to the receive stream.
//
// An https: address adds TLS (TlsSession) on the connection before the request: directly, over a SOCKS
// tunnel, or through an HTTP proxy after CONNECT (HttpState::WaitingProxyConnect) opened a tunnel. What the
// socket carries at each moment is the connection's Link.
#pragma once

#include "net/http/ClientSettings.h"
#include "net/http/ConnectReply.h"
#include "net/http/HttpClientListener.h"
#include "net/http/HttpException.h"
#include "net/http/HttpResponseParser.h"
#include "net/http/HttpTypes.h"
#include "net/http/Stream.h"
#include "net/socket/TcpSocket.h"
#include "net/tls/TlsSession.h"
#include "platform/Messages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class QTimer;

namespace http {

class HttpClient : private HttpResponseHost {
 public:
  explicit HttpClient(std::string name = "httpClient");
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // --- Set-up -----------------------------------------------------------------------------------
  const std::string& name() const { return name_; }
  // Raises HttpException code 5 for a version other than "1.0" or "1.1". Takes effect with the next
  // request.
  void setSettings(ClientSettings settings);
  const ClientSettings& settings() const { return settings_; }
  // Who hears the client's events; nullptr: nobody.
  void setListener(HttpClientListener* listener) { listener_ = listener != nullptr ? listener : &silent_; }

  // --- Requests ---------------------------------------------------------------------------------
  // Whether a request counts its relocations from 0 (a new request) or on from the last one's count.
  enum class Relocations { CountAfresh, CountOn };
  // Starts `request`; its end is told by HttpClientListener::requestDone, from the event loop. A request of
  // type RequestType::Close closes a kept-open connection. Raises HttpException code 1 while a request
  // runs, code 2 for a POST or PUT without a body.
  void start(Request request, Relocations relocations = Relocations::CountAfresh);
  // Ends the request under way at once (HttpError::Aborted); requestDone follows from the event loop.
  void abort();
  // Where bodies are written; may change while the response arrives (nullptr: dropped). The caller owns it.
  Stream* receiveStream() const { return parser_.receiveStream(); }
  void setReceiveStream(Stream* stream) { parser_.setReceiveStream(stream); }

  // --- Results ----------------------------------------------------------------------------------
  const Request& request() const { return request_; }
  HttpState state() const { return state_; }
  int statusCode() const { return v().statusCode; }
  const std::string& statusText() const { return v().statusText; }
  std::int64_t receivedCount() const { return v().receivedCount; }
  std::int64_t bodyLength() const { return v().bodyLength; }
  // The header of the response being received (after a relocation, the new response's).
  const ResponseHeaders& headers() const { return v().headers; }
  const std::vector<std::string>& headerLines() const { return v().headers.lines(); }
  const std::string& contentType() const { return v().contentType; }
  const std::string& acceptRanges() const { return v().acceptRanges; }
  const std::string& contentRangeBegin() const { return v().contentRangeBegin; }
  const std::string& contentRangeEnd() const { return v().contentRangeEnd; }
  const std::string& documentName() const { return v().documentName; }
  // The address the request is at: the request's, then each relocation's.
  const std::string& location() const { return location_; }
  std::uint16_t requestDoneError() const { return requestDoneError_; }
  int relocationCount() const { return locationChangeCurCount_; }
  RequestType requestType() const { return type_; }
  const net::TcpSocket& socket() const { return *socket_; }

 private:
  const HttpResponseValues& v() const { return parser_.values(); }
  HttpResponseValues& v() { return parser_.values(); }

  // Request side.
  void setTargets();
  void login();
  void lookUpNext();
  void socketDnsLookupDone(std::uint16_t error);
  void connectTo(const std::string& address);
  void connectFailed(const std::string& prefix);
  void socketSessionConnected(std::uint16_t error);
  void startTls();
  void sendFirstRequest();
  void readProxyReply();
  void advanceHandshake();
  void failLink(std::uint16_t error, const std::string& text);
  // The bytes of the request: through the TLS session when one is open.
  void sendBytes(const char* data, std::size_t size);
  void flushTls();
  void sendRequest(const std::string& method, const std::string& version);
  std::vector<std::string> requestLines(const std::string& method, const std::string& version);
  void sendBodyPiece();
  void socketDataAvailable(std::uint16_t error);
  void socketDataSent(std::uint16_t error);
  void socketSessionClosed(std::uint16_t error);
  // `failure` says how a connection that did not end in order ended; empty: from `error`.
  void connectionClosed(std::uint16_t error, const std::string& failure = {});
  // The request's time limit: which one runs, and what happens when it is reached.
  enum class Limit { None, Connect, Handshake, Idle };
  void startLimit(Limit limit);
  void stopLimit();
  void limitReached();
  void endAtTlsClose();
  void relocationAfterClose();
  bool relocationBudgetLeft();
  void nextTarget(const std::string& value);
  void proxyTarget(const std::string& value);
  void setStateEvent(HttpState state);

  // The client's own queued steps, each for one request (its serial): those of an earlier request are
  // dropped.
  struct ReadyStep {
    std::uint64_t request;
  };
  struct RequestDoneStep {
    std::uint64_t request;
    RequestType type;
    std::uint16_t error;
  };
  struct LoginStep {
    std::uint64_t request;
  };
  using Step = std::variant<ReadyStep, RequestDoneStep, LoginStep>;
  void handleStep(Step& step);
  void postRequestDone();
  void failBeforeConnect(int status, const std::string& text, std::uint16_t error);

  // HttpResponseHost: what the response side asks of the request side.
  void waitingForBody() override { setStateEvent(HttpState::WaitingBody); }
  void headerBegin() override;
  void headerData() override;
  void headerEnd() override;
  void docBegin() override;
  void docData(const char* data, int len) override;
  void docEnd() override;
  void cookieReceived(const std::string& data, bool& acceptCookie) override;
  bool locationHeader(const std::string& value) override;
  void unexpectedData(std::uint16_t errCode) override;
  void nonHttpStatusLine() override;
  void setRequestDoneError(std::uint16_t error) override { requestDoneError_ = error; }
  void setReady() override;
  void startRelocation() override;
  void closeDelayed() override;
  void abortConnection() override;

  class SocketSource;
  class TlsSource;

  // What the connection carries now.
  enum class Link {
    Plain,         // HTTP as it is
    ProxyConnect,  // CONNECT sent to the HTTP proxy, its answer awaited
    TlsHandshake,  // the TLS handshake runs
    Tls,           // HTTP inside the TLS session
  };
  bool httpProxy() const { return settings_.proxy.kind == ProxyKind::Http; }
  bool tunnelled() const { return protocol_ == "https" && httpProxy(); }
  std::string proxyPortText() const { return std::to_string(settings_.proxy.port); }

  std::string name_;
  ClientSettings settings_;
  Request request_;
  HttpClientListener silent_;
  HttpClientListener* listener_ = &silent_;
  HttpState state_ = HttpState::Ready;
  RequestType type_ = RequestType::Abort;
  std::uint16_t requestDoneError_ = 0;
  int locationChangeCurCount_ = 0;
  std::string location_;

  // Per-request working values.
  std::string targetHost_, targetPort_, connectHost_, connectPort_, requestPath_, protocol_;
  std::string curUsername_, curPassword_, curConnection_, curProxyConnection_;
  std::string openHost_, openPort_, openProto_;  // the connection that is open
  bool relocateOnClose_ = false;                 // the closed event goes to relocationAfterClose
  bool ignoreClose_ = false;                     // a close we caused outside any request
  bool readyPosted_ = false;                     // the response is over; set ready is on its way
  bool sendingBody_ = false;
  std::string socksFailure_;     // what the SOCKS layer reported for the connection being made
  std::string socksAddress_;     // the SOCKS proxy's address, once its name has been looked up
  bool lookingUpSocks_ = false;  // the lookup running is that of the SOCKS proxy's name
  std::int64_t sendStart_ = 0;
  std::uint64_t serial_ = 0;  // numbers requests so that late messages of an earlier one are dropped

  HttpResponseParser parser_;
  std::unique_ptr<SocketSource> source_;
  std::unique_ptr<TlsSource> tlsSource_;
  Link link_ = Link::Plain;
  std::unique_ptr<tls::TlsSession> tls_;
  ConnectReply connectReply_;
  std::string openTarget_;  // host:port at the far end of an open tunnel
  std::unique_ptr<platform::Mailbox<Step>> mailbox_;
  std::unique_ptr<net::TcpSocket> socket_;
  Limit limit_ = Limit::None;
  std::unique_ptr<QTimer> limitTimer_;
};

}  // namespace http
