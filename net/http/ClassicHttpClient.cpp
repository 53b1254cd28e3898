#include "net/http/ClassicHttpClient.h"

#include "common/Text.h"
#include "net/http/UrlParts.h"
#include "platform/SynchronousWait.h"

namespace http {
namespace {

bool isTransferFailure(std::uint16_t error) {
  return error == HttpError::CutShort || error == HttpError::BadChunk || error == HttpError::HeaderTooLarge ||
         error == HttpError::BadStatusLine || error == HttpError::WriteFailed ||
         error == HttpError::NoResponse || error == HttpError::BadAddress ||
         error == HttpError::HeaderLineTooLong || error == HttpError::BadLength ||
         error == HttpError::ConnectFailed || error == HttpError::TlsFailed ||
         error == HttpError::TunnelRefused || error == HttpError::TimedOut;
}

// A decimal number of 1 to 18 digits; -1 for anything else.
std::int64_t number(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoll(text);
}

// A port text as a number; 0 for one that names no port.
int portNumber(const std::string& text) {
  const std::int64_t port = number(text);
  return port > 0 && port <= 65535 ? static_cast<int>(port) : 0;
}

}  // namespace

ClassicHttpClient::ClassicHttpClient(std::string name) : client_(std::move(name)) {
  client_.setListener(this);
}

ClassicHttpClient::~ClassicHttpClient() {
  client_.setListener(nullptr);
}

void ClassicHttpClient::setRequestVer(const std::string& value) {
  if (value == requestVer_) return;
  if (value != "1.0" && value != "1.1") throw HttpException("Insupported HTTP version", 5);
  requestVer_ = value;
}

void ClassicHttpClient::setOptions(HttpClientOptions value) {
  options_ = value;
  client_.setSettings(settingsNow());  // the content coding follows at once
}

const std::string& ClassicHttpClient::contentRangeBegin() const {
  return rangeBegin_.empty() && rangeEnd_.empty() ? client_.contentRangeBegin() : rangeBegin_;
}

const std::string& ClassicHttpClient::contentRangeEnd() const {
  return rangeBegin_.empty() && rangeEnd_.empty() ? client_.contentRangeEnd() : rangeEnd_;
}

// --- Requests -----------------------------------------------------------------------------------

void ClassicHttpClient::get() {
  start(RequestType::Get, HttpClient::Relocations::CountAfresh);
  waitForReady();
}

void ClassicHttpClient::head() {
  start(RequestType::Head, HttpClient::Relocations::CountAfresh);
  waitForReady();
}

void ClassicHttpClient::post() {
  start(RequestType::Post, HttpClient::Relocations::CountAfresh);
  waitForReady();
}

void ClassicHttpClient::put() {
  start(RequestType::Put, HttpClient::Relocations::CountAfresh);
  waitForReady();
}

void ClassicHttpClient::close() {
  requestSync(RequestType::Close);
}

void ClassicHttpClient::requestSync(RequestType type) {
  startRequest(type);
  waitForReady();
}

// The one synchronous wait, for blocking callers only. Either setting of multiThreaded dispatches the
// calling thread's events.
void ClassicHttpClient::waitForReady() {
  const auto ready = [this] { return client_.state() == HttpState::Ready; };
  if (platform::waitSynchronously(ready, -1) == platform::WaitOutcome::Closing && !ready()) abort();
  const int code = client_.statusCode();
  if ((code > 399 && code != 401 && code != 407) || isTransferFailure(client_.requestDoneError())) {
    throw HttpException(client_.statusText(), code);
  }
}

void ClassicHttpClient::startRequest(RequestType type) {
  start(type, HttpClient::Relocations::CountOn);
}

void ClassicHttpClient::getAsync() {
  start(RequestType::Get, HttpClient::Relocations::CountAfresh);
}

void ClassicHttpClient::abort() {
  client_.abort();
}

void ClassicHttpClient::start(RequestType type, HttpClient::Relocations relocations) {
  if (type == RequestType::Close) {
    Request close;
    close.method = RequestType::Close;
    client_.start(std::move(close), relocations);
    return;
  }
  if (client_.state() == HttpState::Ready) client_.setSettings(settingsNow());
  client_.start(requestNow(type), relocations);
  // The range went with this request; what the response says of its range is read from now on.
  rangeBegin_.clear();
  rangeEnd_.clear();
}

ProxySettings ClassicHttpClient::proxyNow() const {
  ProxySettings settings;
  if (!proxy.empty()) {
    const UrlParts p = splitAddress(proxy.find("://") == std::string::npos ? "http://" + proxy : proxy);
    settings.kind = ProxyKind::Http;
    settings.host = p.host;
    settings.port = portNumber(p.port.empty() ? proxyPort : p.port);
    return settings;
  }
  if (common::trim(socksServer).empty()) return settings;
  settings.kind = socksLevel == "4"    ? ProxyKind::Socks4
                  : socksLevel == "4A" ? ProxyKind::Socks4a
                                       : ProxyKind::Socks5;
  settings.host = socksServer;
  settings.port = portNumber(socksPort);
  // Version 5 sends a user code and password only when authentication is asked for; 4 and 4A always
  // send the user code as their user id.
  if (settings.kind != ProxyKind::Socks5 || socksAuthentication == net::SocksAuthentication::UserCode) {
    settings.user = socksUsercode;
    settings.password = socksPassword;
  }
  return settings;
}

ClientSettings ClassicHttpClient::settingsNow() const {
  return ClientSettings{
      .agent = agent,
      .accept = accept,
      .version = requestVer_,
      .followRelocation = followRelocation,
      .maxRelocations = locationChangeMaxCount,
      .limits = {.connectMs = connectTimeLimitMs,
                 .handshakeMs = handshakeTimeLimitMs,
                 .idleMs = idleTimeLimitMs},
      .proxy = proxyNow(),
      .options = options_,
      .localAddress = localAddr,
  };
}

Request ClassicHttpClient::requestNow(RequestType type) const {
  Request request;
  request.method = type;
  request.url = Url::parse(url);
  request.fields = RequestFields{
      .from = sender,
      .referer = reference,
      .connection = connection,
      .proxyConnection = proxyConnection,
      .acceptLanguage = acceptLanguage,
      .cookie = cookie,
      .contentType = contentTypePost,
      .noCache = noCache,
      .modifiedSince = modifiedSince,
      .username = username,
      .password = password,
  };
  request.range = ByteRange{.first = number(rangeBegin_), .last = number(rangeEnd_)};
  request.body = sendStream;
  return request;
}

// --- Events -------------------------------------------------------------------------------------

void ClassicHttpClient::requestDone(RequestType type, std::uint16_t error) {
  if (onRequestDone) onRequestDone(this, type, error);
}
void ClassicHttpClient::headerLine() {
  if (onHeaderData) onHeaderData(this);
}
void ClassicHttpClient::headerEnd() {
  if (onHeaderEnd) onHeaderEnd(this);
}
void ClassicHttpClient::bodyData(const char* data, int length) {
  if (onDocData) onDocData(this, data, length);
}
void ClassicHttpClient::beforeHeaderSend(const std::string& method, std::vector<std::string>& lines) {
  if (onBeforeHeaderSend) onBeforeHeaderSend(this, method, lines);
}
void ClassicHttpClient::stateChanged() {
  if (onStateChange) onStateChange(this);
}
void ClassicHttpClient::sessionConnected() {
  if (onSessionConnected) onSessionConnected(this);
}
void ClassicHttpClient::sessionClosed() {
  if (onSessionClosed) onSessionClosed(this);
}
void ClassicHttpClient::headerBegin() {
  if (onHeaderBegin) onHeaderBegin(this);
}
void ClassicHttpClient::bodyBegin() {
  if (onDocBegin) onDocBegin(this);
}
void ClassicHttpClient::bodyEnd() {
  if (onDocEnd) onDocEnd(this);
}
void ClassicHttpClient::relocating() {
  if (onLocationChange) onLocationChange(this);
}
bool ClassicHttpClient::allowMoreRelocations(int relocationCount) {
  bool allowMore = false;
  if (onLocationChangeExceeded) onLocationChangeExceeded(this, relocationCount, allowMore);
  return allowMore;
}
void ClassicHttpClient::cookieReceived(const std::string& value, bool& acceptCookie) {
  if (onCookie) onCookie(this, value, acceptCookie);
}
void ClassicHttpClient::requestHeaderBegin() {
  if (onRequestHeaderBegin) onRequestHeaderBegin(this);
}
void ClassicHttpClient::requestHeaderLine(std::string& line) {
  if (onCommand) onCommand(this, line);
}
void ClassicHttpClient::requestHeaderEnd() {
  if (onRequestHeaderEnd) onRequestHeaderEnd(this);
}
void ClassicHttpClient::sendBegin() {
  if (onSendBegin) onSendBegin(this);
}
void ClassicHttpClient::sendData(const char* data, int length) {
  if (onSendData) onSendData(this, data, length);
}
void ClassicHttpClient::sendEnd() {
  if (onSendEnd) onSendEnd(this);
}
void ClassicHttpClient::unexpectedData(std::uint16_t error) {
  if (onUnexpectedData) onUnexpectedData(this, error);
}
void ClassicHttpClient::nonHttpStatusLine() {
  if (onNonHttpStatusLine) onNonHttpStatusLine(this);
}
void ClassicHttpClient::socksConnected(std::uint16_t error) {
  if (onSocksConnected) onSocksConnected(this, error);
}
void ClassicHttpClient::socksError(std::int32_t error, const std::string& message) {
  if (onSocksError) onSocksError(this, error, message);
}
void ClassicHttpClient::socketError() {
  if (onSocketError) onSocketError(this);
}

}  // namespace http
