// ClassicHttpClient against a scripted TCP server on 127.0.0.1: the exact request bytes, response handling
// over a real socket, relocation, abort, and the error paths.
#include "ClientFixture.h"
#include "ScriptedPeer.h"
#include "SlowNameServer.h"

#include "platform/Messages.h"
#include "platform/SynchronousWait.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace http;
using httptest::directRequest;
using httptest::runGet;
using httptest::url;
using testing_support::ScriptedPeer;

const std::string kEnd = "\r\n\r\n";

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httptest::configureLikeDownload(cli_);
    cli_.setReceiveStream(&stream_);
  }
  ClassicHttpClient cli_;
  MemoryStream stream_;
};

// A script that answers one request with `response`, sent in one piece or byte by byte.
void answer(ScriptedPeer& peer, const std::string& response, bool byteByByte = false) {
  peer.readUntil(kEnd);
  if (!byteByByte) {
    peer.send(response);
    return;
  }
  for (char c : response) peer.send(std::string(1, c)).delay(1);
}

TEST_F(HttpClientTest, DirectRequestSendsExactlyTheseLines) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  peer.start();
  cli_.url = url(peer.port(), "/dir/video.flv?id=7&x=y");
  auto out = runGet(cli_);
  EXPECT_FALSE(out.raised) << out.message;
  ASSERT_TRUE(peer.waitFinished(1, 5000));
  EXPECT_EQ(peer.received(0), directRequest("/dir/video.flv?id=7&x=y", peer.port()));
  EXPECT_EQ(cli_.statusCode(), 200);
  EXPECT_EQ(stream_.data(), "hello");
  EXPECT_EQ(cli_.documentName(), "video.flv");
  EXPECT_EQ(cli_.state(), HttpState::Ready);
}

TEST_F(HttpClientTest, ProxyGetsTheFullAddressAndHostNamesTheTarget) {
  struct {
    std::string url, requestLine, host;
  } cases[] = {
      {"http://video.example/clip.flv?a=1", "GET http://video.example/clip.flv?a=1 HTTP/1.0",
       "Host: video.example"},
      {"http://user:secret@video.example:8081/c", "GET http://video.example:8081/c HTTP/1.0",
       "Host: video.example:8081"},
      {"http://video.example:80", "GET http://video.example:80/ HTTP/1.0", "Host: video.example"},
  };
  for (const auto& c : cases) {
    ScriptedPeer proxy;
    answer(proxy, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    proxy.start();
    ClassicHttpClient client;
    httptest::configureLikeDownload(client);
    client.proxy = "127.0.0.1";
    client.proxyPort = std::to_string(proxy.port());
    client.url = c.url;
    auto out = runGet(client);
    EXPECT_FALSE(out.raised) << out.message;
    ASSERT_TRUE(proxy.waitFinished(1, 5000));
    EXPECT_EQ(proxy.received(0), c.requestLine + "\r\nAccept: " + httptest::kAccept +
                                     "\r\nUser-Agent: " + httptest::kAgent + "\r\n" + c.host + kEnd);
  }
}

TEST_F(HttpClientTest, ResponsesOverARealSocketSentWholeAndByteByByte) {
  struct {
    const char* name;
    std::string response, body;
    int status;
    std::string requestVer = "1.0";
  } cases[] = {
      {"chunked",
       "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n",
       "hello world", 200},
      {"continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", "abc", 200,
       "1.1"},
      {"html", "<HtMl><body>page</body>\r\nmore\r\n", "<HtMl><body>page</body>more\r\n", 0},
      {"until close", "HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\nuntil close", "until close", 200},
      {"equal lengths", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 2, 2\r\n\r\nok", "ok", 200},
  };
  for (const auto& c : cases) {
    for (bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? " byte by byte" : ""));
      if (byteByByte && c.response.size() > 1000) continue;
      ScriptedPeer peer;
      answer(peer, c.response, byteByByte);
      peer.start();
      ClassicHttpClient client;
      MemoryStream body;
      client.setReceiveStream(&body);
      client.setRequestVer(c.requestVer);
      client.url = url(peer.port(), "/x");
      int headerBegins = 0;
      client.onHeaderBegin = [&](ClassicHttpClient*) { ++headerBegins; };
      auto out = runGet(client);
      EXPECT_FALSE(out.raised) << out.message;
      EXPECT_EQ(body.data(), c.body);
      EXPECT_EQ(client.statusCode(), c.status);
      EXPECT_LE(headerBegins, 1);
    }
  }
}

TEST_F(HttpClientTest, EventsArriveInOrderAndRequestDoneComesAfterReady) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody");
  peer.start();
  std::vector<std::string> events;
  cli_.onSessionConnected = [&](ClassicHttpClient*) { events.push_back("connected"); };
  cli_.onHeaderBegin = [&](ClassicHttpClient*) { events.push_back("headerBegin"); };
  cli_.onHeaderData = [&](ClassicHttpClient* c) { events.push_back("header " + c->headerLines().back()); };
  cli_.onHeaderEnd = [&](ClassicHttpClient*) { events.push_back("headerEnd"); };
  cli_.onDocBegin = [&](ClassicHttpClient*) { events.push_back("docBegin"); };
  cli_.onDocData = [&](ClassicHttpClient*, const char* p, int n) {
    events.push_back("data " + std::string(p, n));
  };
  cli_.onDocEnd = [&](ClassicHttpClient*) { events.push_back("docEnd"); };
  cli_.onSessionClosed = [&](ClassicHttpClient*) { events.push_back("closed"); };
  bool done = false;
  cli_.onRequestDone = [&](ClassicHttpClient*, RequestType type, std::uint16_t error) {
    events.push_back("done " + std::to_string(static_cast<int>(type)) + " " + std::to_string(error));
    done = true;
  };
  cli_.url = url(peer.port(), "/");
  runGet(cli_);
  EXPECT_FALSE(done);  // posted: it comes after get() returned
  platform::waitSynchronously([&] { return done; }, 2000);
  EXPECT_EQ(events, (std::vector<std::string>{"connected", "headerBegin", "header HTTP/1.0 200 OK",
                                              "header Content-Length: 4", "headerEnd", "docBegin",
                                              "data body", "docEnd", "closed", "done 1 0"}));
}

TEST_F(HttpClientTest, ThreeRedirectsWithoutBodyFollowTwo) {
  ScriptedPeer peer;
  for (int i = 1; i <= 3; ++i) {
    answer(peer, "HTTP/1.0 302 Found\r\nLocation: /r" + std::to_string(i + 1) + kEnd);
    peer.nextConnection();
  }
  answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  peer.start();
  cli_.url = url(peer.port(), "/r1");
  auto out = runGet(cli_);
  EXPECT_FALSE(out.raised);
  EXPECT_EQ(cli_.statusCode(), 302);
  EXPECT_EQ(cli_.locationChangeCurCount(), 6);  // each counted twice
  ASSERT_TRUE(peer.waitFinished(3, 5000));
  EXPECT_EQ(peer.accepted(), 3);
  EXPECT_EQ(peer.received(2), directRequest("/r3", peer.port()));
}

TEST_F(HttpClientTest, ExceededBudgetMayAllowMoreRelocations) {
  ScriptedPeer peer;
  for (int i = 1; i <= 2; ++i) {
    answer(peer, "HTTP/1.0 302 Found\r\nLocation: /r" + std::to_string(i + 1) + kEnd);
    peer.nextConnection();
  }
  answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  peer.start();
  cli_.locationChangeMaxCount = 1;
  std::vector<int> asked;
  cli_.onLocationChangeExceeded = [&](ClassicHttpClient*, int count, bool& allowMore) {
    asked.push_back(count);
    allowMore = true;
  };
  cli_.url = url(peer.port(), "/r1");
  EXPECT_FALSE(runGet(cli_).raised);
  EXPECT_EQ(cli_.statusCode(), 200);
  EXPECT_EQ(stream_.data(), "ok");
  EXPECT_EQ(asked, (std::vector<int>{2, 3, 4}));
}

TEST_F(HttpClientTest, AbortFromTheDataEventStopsWriting) {
  ScriptedPeer peer;
  peer.readUntil(kEnd).send("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n2\r\ncd\r\n");
  peer.staySilent();
  peer.start();
  cli_.url = url(peer.port(), "/");
  cli_.onDocData = [](ClassicHttpClient* c, const char*, int) { c->abort(); };
  auto out = runGet(cli_);
  EXPECT_EQ(out.message, "Connection aborted on request");
  EXPECT_EQ(stream_.data(), "ab");
  EXPECT_EQ(cli_.socket().state(), net::SocketState::Closed);
}

TEST_F(HttpClientTest, RelocationPathAbsoluteAndRelativeValuesKeepOnlyTheLastBody) {
  ScriptedPeer other;
  answer(other, "HTTP/1.0 303 See Other\r\nLocation: r4\r\n\r\nbody of the 303");  // until close
  other.nextConnection();
  answer(other, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nfinal");
  other.start();
  ScriptedPeer first;
  answer(first, "HTTP/1.0 301 Moved\r\nLocation: /a/r2\r\nContent-Length: 9\r\n\r\nmoved301!");
  first.nextConnection();
  answer(first, "HTTP/1.0 302 Found\r\nLocation: " + url(other.port(), "/b/r3#frag") + kEnd);
  first.start();
  cli_.locationChangeMaxCount = 10;
  std::vector<std::string> locations;
  cli_.onLocationChange = [&](ClassicHttpClient* c) { locations.push_back(c->location()); };
  cli_.url = url(first.port(), "/r1");
  auto out = runGet(cli_);
  EXPECT_FALSE(out.raised) << out.message;
  EXPECT_EQ(cli_.statusCode(), 200);
  EXPECT_EQ(stream_.data(), "final");
  ASSERT_TRUE(other.waitFinished(2, 5000));
  EXPECT_EQ(first.received(1), directRequest("/a/r2", first.port()));
  EXPECT_EQ(other.received(0), directRequest("/b/r3", other.port()));
  EXPECT_EQ(other.received(1), directRequest("/b/r4", other.port()));
  EXPECT_EQ(locations, (std::vector<std::string>{url(first.port(), "/a/r2"), url(other.port(), "/b/r3"),
                                                 url(other.port(), "/b/r4")}));
  EXPECT_EQ(cli_.documentName(), "r4");
}

TEST_F(HttpClientTest, RelocationThroughAProxyAsksTheProxyForTheNewAddress) {
  ScriptedPeer proxy;
  answer(proxy, "HTTP/1.0 302 Found\r\nLocation: /r2\r\n\r\n");
  proxy.nextConnection();
  answer(proxy, "HTTP/1.0 302 Found\r\nLocation: http://other.example:8080/dir/r3\r\n\r\n");
  proxy.nextConnection();
  answer(proxy, "HTTP/1.0 302 Found\r\nLocation: r4\r\n\r\n");
  proxy.nextConnection();
  answer(proxy, "HTTP/1.0 302 Found\r\nLocation: //third.example:81/p5\r\n\r\n");  // the current scheme
  proxy.nextConnection();
  answer(proxy, "HTTP/1.0 302 Found\r\nLocation: http://bad\rhost/\r\n\r\n");
  proxy.start();
  cli_.proxy = "127.0.0.1:" + std::to_string(proxy.port());  // the port in proxy wins over proxyPort
  cli_.locationChangeMaxCount = 12;
  cli_.url = "http://user:pw@first.example/r1";
  auto out = runGet(cli_);
  EXPECT_TRUE(out.raised);
  EXPECT_EQ(cli_.requestDoneError(), HttpError::BadAddress);  // the last value cannot go into a Host field
  ASSERT_TRUE(proxy.waitFinished(5, 5000));
  auto firstLine = [&](int i) {
    std::string r = proxy.received(i);
    std::size_t host = r.find("Host: ");
    return r.substr(0, r.find("\r\n")) + " | " + r.substr(host, r.find("\r\n", host) - host);
  };
  EXPECT_EQ(firstLine(0), "GET http://first.example/r1 HTTP/1.0 | Host: first.example");
  EXPECT_EQ(firstLine(1), "GET http://first.example/r2 HTTP/1.0 | Host: first.example");
  EXPECT_EQ(firstLine(2), "GET http://other.example:8080/dir/r3 HTTP/1.0 | Host: other.example:8080");
  EXPECT_EQ(firstLine(3), "GET http://other.example:8080/dir/r4 HTTP/1.0 | Host: other.example:8080");
  EXPECT_EQ(firstLine(4), "GET http://third.example:81/p5 HTTP/1.0 | Host: third.example:81");
}

// "//host:port/path" names another server, reached with the current scheme; it is no path on this one.
TEST_F(HttpClientTest, NetworkPathLocationGoesToTheServerItNames) {
  ScriptedPeer other;
  answer(other, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nthere");
  other.start();
  ScriptedPeer first;
  answer(first,
         "HTTP/1.0 302 Found\r\nLocation: //127.0.0.1:" + std::to_string(other.port()) + "/n/r2" + kEnd);
  first.start();
  cli_.url = url(first.port(), "/r1");
  auto out = runGet(cli_);
  EXPECT_FALSE(out.raised) << out.message;
  EXPECT_EQ(stream_.data(), "there");
  ASSERT_TRUE(other.waitFinished(1, 5000));
  EXPECT_EQ(other.received(0), directRequest("/n/r2", other.port()));
  EXPECT_EQ(cli_.location(), url(other.port(), "/n/r2"));
  EXPECT_EQ(first.accepted(), 1);
}

TEST_F(HttpClientTest, HeadAndPostRequests) {
  ScriptedPeer peer;
  std::string port = std::to_string(peer.port());
  const std::string post =
      "POST /form HTTP/1.0\r\nAccept: " + std::string(httptest::kAccept) +
      "\r\nContent-Type: application/x-www-form-urlencoded\r\nUser-Agent: " + httptest::kAgent +
      "\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 7\r\n\r\na=1&b=2";
  answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n");
  peer.nextConnection();
  peer.read(post.size()).send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndone");
  peer.start();
  cli_.url = url(peer.port(), "/h");
  cli_.head();
  EXPECT_EQ(cli_.bodyLength(), 5);
  EXPECT_EQ(stream_.data(), "");

  MemoryStream form("a=1&b=2");
  cli_.sendStream = &form;
  cli_.url = url(peer.port(), "/form");
  cli_.post();
  EXPECT_EQ(stream_.data(), "done");
  ASSERT_TRUE(peer.waitFinished(2, 5000));
  EXPECT_EQ(peer.received(1), post);
}

TEST_F(HttpClientTest, MultiThreadedWaitPumpsTheSocket) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nmt");
  peer.start();
  cli_.multiThreaded = true;
  cli_.url = url(peer.port(), "/");
  EXPECT_FALSE(runGet(cli_).raised);
  EXPECT_EQ(stream_.data(), "mt");
}

TEST_F(HttpClientTest, RedirectOnAKeptOpenConnectionIsNotFollowed) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\nConnection: keep-alive\r\n\r\n");
  peer.staySilent();
  peer.start();
  cli_.url = url(peer.port(), "/r1");
  auto out = runGet(cli_);
  EXPECT_FALSE(out.raised);
  EXPECT_EQ(cli_.statusCode(), 302);
  EXPECT_EQ(peer.accepted(), 1);
}

TEST_F(HttpClientTest, UnsupportedSchemesEndWith501) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.0 302 Found\r\nLocation: ftp://127.0.0.1/file\r\n\r\n");
  peer.start();
  for (std::string url : {std::string("gopher://127.0.0.1/x"), url(peer.port(), "/r")}) {
    cli_.url = url;
    auto out = runGet(cli_);
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(out.code, 501);
  }
  EXPECT_EQ(cli_.statusText(), "Protocol \"ftp\" not implemented");
}

TEST_F(HttpClientTest, AbortInEveryStateEndsGet) {
  for (HttpState at :
       {HttpState::DnsLookup, HttpState::Connected, HttpState::WaitingHeader, HttpState::WaitingBody}) {
    SCOPED_TRACE(static_cast<int>(at));
    ScriptedPeer peer;
    peer.readUntil(kEnd).send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nsome").staySilent();
    peer.start();
    ClassicHttpClient client;
    client.url = "http://localhost:" + std::to_string(peer.port()) + "/x";
    // A Stop click arrives through the message loop once the state is reached.
    struct StopClick {};
    platform::Mailbox<StopClick> stop([&](StopClick&) { client.abort(); });
    bool posted = false;
    client.onStateChange = [&](ClassicHttpClient* c) {
      if (c->state() == at && !posted) posted = stop.post(StopClick{});
    };
    bool done = false;
    std::uint16_t doneError = 0;
    client.onRequestDone = [&](ClassicHttpClient*, RequestType, std::uint16_t e) {
      done = true;
      doneError = e;
    };
    auto out = runGet(client);
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(out.code, 404);
    EXPECT_EQ(out.message, "Connection aborted on request");
    EXPECT_EQ(client.state(), HttpState::Ready);
    platform::waitSynchronously([&] { return done; }, 1000);
    EXPECT_EQ(doneError, HttpError::Aborted);
  }
}

// A Stop (abort) or the end of the client (a closed window) while a slow name server still works on the
// lookup returns at once; nothing of the request comes later, and the lookup's late answer is dropped.
// The lookup may be the target's or the SOCKS proxy's.
TEST_F(HttpClientTest, StopDuringASlowLookupReturnsAtOnce) {
  using Clock = std::chrono::steady_clock;
  const struct {
    const char* name;
    bool destroy;      // destroy the client instead of aborting
    bool socksByName;  // the lookup running is that of the SOCKS proxy's name
  } cases[] = {{"abort", false, false},
               {"destroy", true, false},
               {"abort, SOCKS proxy", false, true},
               {"destroy, SOCKS proxy", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    socket_tests::SlowNameServer names({{"video.test", "127.0.0.1"}, {"socks.test", "127.0.0.1"}});
    ScriptedPeer peer;
    peer.staySilent();
    peer.start();
    auto client = std::make_unique<ClassicHttpClient>();
    client->url = "http://video.test:" + std::to_string(peer.port()) + "/clip";
    if (c.socksByName) {
      client->socksServer = "socks.test";
      client->socksPort = std::to_string(peer.port());
    }
    std::vector<std::string> events;
    client->onStateChange = [&](ClassicHttpClient* cli) {
      events.push_back("state " + std::to_string(static_cast<int>(cli->state())));
    };
    client->onRequestDone = [&](ClassicHttpClient*, RequestType, std::uint16_t e) {
      events.push_back("done " + std::to_string(e));
    };
    client->startRequest(RequestType::Get);
    ASSERT_EQ(client->state(), HttpState::DnsLookup);
    events.clear();
    const Clock::time_point start = Clock::now();
    if (c.destroy) {
      client.reset();
    } else {
      client->abort();
      EXPECT_EQ(client->statusText(), "Connection aborted on request");
    }
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
    EXPECT_EQ(net::HostLookup::running(), 1) << "nobody waited for the lookup";
    platform::waitSynchronously(nullptr, 50);
    const std::vector<std::string> expected =
        c.destroy
            ? std::vector<std::string>{}
            : std::vector<std::string>{"state 10", "state 0", "done " + std::to_string(HttpError::Aborted)};
    EXPECT_EQ(events, expected);
    names.open();
    ASSERT_TRUE(net::HostLookup::waitUntilNoneRunning(5000));
    platform::waitSynchronously(nullptr, 200);
    EXPECT_EQ(events, expected) << "something of the request came after it ended";
    EXPECT_EQ(peer.accepted(), 0);
  }
}

// The SOCKS proxy's name is looked up like any other, without blocking: one that no name server knows
// ends the request saying so.
TEST_F(HttpClientTest, SocksProxyNameThatCannotBeResolved) {
  socket_tests::SlowNameServer names({});
  names.open();
  cli_.socksServer = "no-such-proxy.test";
  cli_.socksPort = "1080";
  cli_.url = "http://127.0.0.1/clip";
  auto out = runGet(cli_);
  EXPECT_TRUE(out.raised);
  EXPECT_EQ(cli_.statusCode(), 404);
  EXPECT_EQ(cli_.statusText(), "can't resolve the SOCKS proxy's hostname to IP address");
  EXPECT_EQ(cli_.requestDoneError(), net::SocketError::HostNotFound);
}

TEST_F(HttpClientTest, AbortWhenReadyReportsAtOnce) {
  bool done = false;
  cli_.onRequestDone = [&](ClassicHttpClient*, RequestType, std::uint16_t e) { done = e == 0; };
  cli_.abort();
  EXPECT_TRUE(done);
  EXPECT_EQ(cli_.statusCode(), 200);
  EXPECT_EQ(cli_.state(), HttpState::Ready);
}

TEST_F(HttpClientTest, BusyAndVersionChecks) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx");
  peer.start();
  cli_.url = url(peer.port(), "/");
  std::string busy;
  cli_.onHeaderData = [&](ClassicHttpClient* c) {
    try {
      c->get();
    } catch (const HttpException& e) {
      busy = std::to_string(e.errorCode()) + " " + e.what();
    }
  };
  runGet(cli_);
  EXPECT_EQ(busy, "1 HTTP component httpClient is busy");

  cli_.setRequestVer("1.1");
  try {
    cli_.setRequestVer("2.0");
    ADD_FAILURE() << "no exception";
  } catch (const HttpException& e) {
    EXPECT_STREQ(e.what(), "Insupported HTTP version");
    EXPECT_EQ(e.errorCode(), 5);
  }
  EXPECT_EQ(cli_.requestVer(), "1.1");
  cli_.sendStream = nullptr;
  EXPECT_THROW(cli_.post(), HttpException);
}

TEST_F(HttpClientTest, FailuresEndWithStatusAndText) {
  struct {
    const char* name;
    std::string response;  // empty: nobody listens
    int status;
    std::uint16_t error;
    std::string text;
    bool reset = false;  // the server resets the connection after the response
  } cases[] = {
      {"refused", "", 404, 10061, "Connection refused (Error #10061)"},
      {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", 200, HttpError::CutShort,
       "Transfer cut short: the connection closed after 10 of 1000 bytes"},
      {"cut in chunk", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", 200,
       HttpError::CutShort,
       "Transfer cut short: the connection closed inside the chunked body after 3 bytes"},
      {"bad chunk", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 200, HttpError::BadChunk,
       "Bad chunked body: chunk size line without hex digits"},
      {"no chunk end", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab", 200,
       HttpError::BadChunk, "Bad chunked body: missing line end after chunk data"},
      {"status", "HTTP/1.0 2x0 OK\r\n\r\n", 0, HttpError::BadStatusLine,
       "Invalid status code in \"HTTP/1.0 2x0 OK\""},
      {"no answer", "", 0, HttpError::NoResponse, "Connection closed before a response arrived"},
      {"server error", "HTTP/1.0 500 Oops\r\n\r\n", 500, 0, "Oops"},
      {"reset cuts a body without length", "HTTP/1.0 200 OK\r\n\r\n0123456789", 200, HttpError::CutShort,
       "Transfer cut short: the connection was reset after 10 bytes", true},
      {"reset cuts a body with length", "HTTP/1.0 200 OK\r\nContent-Length: 99\r\n\r\n0123456789", 200,
       HttpError::CutShort, "Transfer cut short: the connection was reset after 10 of 99 bytes", true},
      {"reset before a response", "", 0, HttpError::NoResponse,
       "Connection was reset before a response arrived", true},
      {"two lengths", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\nContent-Length: 12\r\n\r\n0123456789", 200,
       HttpError::BadLength, "Conflicting Content-Length values: \"10\" and \"12\""},
      {"long header line", "HTTP/1.0 200 OK\r\nX-Long: " + std::string(20000, 'l') + "\r\n\r\n", 200,
       HttpError::HeaderLineTooLong, "Response header line longer than 8189 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    peer.readUntil(kEnd);
    if (!c.response.empty()) peer.send(c.response);
    if (c.reset) peer.reset();
    peer.start();
    ClassicHttpClient client;
    client.url = url(std::string(c.name) == "refused" ? ScriptedPeer::unusedPort() : peer.port(), "/");
    auto out = runGet(client);
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(client.statusCode(), c.status);
    EXPECT_EQ(client.requestDoneError(), c.error);
    EXPECT_EQ(client.statusText(), c.text);
    EXPECT_EQ(client.socket().state(), net::SocketState::Closed);
  }
}

TEST_F(HttpClientTest, EndlessHeaderEndsTheRequest) {
  ScriptedPeer peer;
  std::string lines = "HTTP/1.0 200 OK\r\n";
  for (int i = 0; i < 40000; ++i) lines += "X-Filler: 0123456789\r\n";
  peer.readUntil(kEnd).send(lines).staySilent();
  peer.start();
  cli_.url = url(peer.port(), "/");
  auto out = runGet(cli_);
  EXPECT_TRUE(out.raised);
  EXPECT_EQ(cli_.requestDoneError(), HttpError::HeaderTooLarge);
  EXPECT_EQ(cli_.statusText(), "Response header too large");
}

TEST_F(HttpClientTest, AddressWithBlanksAndLineBreaksIsEncoded) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.0 204 No Content\r\n\r\n");
  peer.start();
  cli_.url = url(peer.port(), "/a b\r\nX-Injected: 1");
  runGet(cli_);
  ASSERT_TRUE(peer.waitFinished(1, 5000));
  EXPECT_EQ(peer.received(0), directRequest("/a%20b%0D%0AX-Injected:%201", peer.port()));

  cli_.url = "http://bad\r\nhost/";
  auto out = runGet(cli_);
  EXPECT_TRUE(out.raised);
  EXPECT_EQ(cli_.requestDoneError(), HttpError::BadAddress);
}

TEST_F(HttpClientTest, KeptOpenConnectionIsReusedForTheSameServer) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none");
  peer.read(directRequest("/2", peer.port(), "1.1").size())
      .send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo");
  peer.start();
  cli_.setRequestVer("1.1");
  cli_.url = url(peer.port(), "/1");
  EXPECT_FALSE(runGet(cli_).raised);
  cli_.url = url(peer.port(), "/2");
  EXPECT_FALSE(runGet(cli_).raised);
  EXPECT_EQ(stream_.data(), "onetwo");
  EXPECT_EQ(peer.accepted(), 1);
  cli_.close();  // the close request ends the kept-open connection
  EXPECT_EQ(cli_.socket().state(), net::SocketState::Closed);
  EXPECT_EQ(cli_.statusCode(), 200);
}

// The relocated request's own failure is what the request reports: no response is awaited from the
// new address before the request has gone out to it.
TEST_F(HttpClientTest, RelocationToARefusedPortEndsWithTheConnectError) {
  ScriptedPeer peer;
  answer(peer, "HTTP/1.0 302 Found\r\nLocation: " + url(ScriptedPeer::unusedPort(), "/gone") + kEnd);
  peer.start();
  cli_.url = url(peer.port(), "/");
  auto out = runGet(cli_);
  EXPECT_TRUE(out.raised);
  EXPECT_EQ(cli_.statusCode(), 404);
  EXPECT_EQ(cli_.requestDoneError(), 10061);
  EXPECT_EQ(cli_.statusText(), "Connection refused (Error #10061)");
}

// Through a SOCKS 4A or 5 proxy the host name goes to the proxy as it is, without a lookup here: a name
// that no resolver knows (".invalid") still reaches its server through the proxy.
TEST_F(HttpClientTest, SocksProxyGetsTheHostNameUnlookedUp) {
  using namespace std::string_literals;
  const std::string http = "HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\ntunnel!";
  const std::string name = "video.invalid";
  const struct {
    const char* level;
    std::string request;  // the proxy's part of what the proxy receives
    std::string script;   // what the proxy answers to it, before the HTTP answer
  } cases[] = {
      {"5", "\x05\x01\x00"s + "\x05\x01\x00\x03\x0d"s + name + "\x1f\x90"s,
       "\x05\x00"s + "\x05\x00\x00\x01\x7f\x00\x00\x01\x04\x38"s},
      {"4A", "\x04\x01\x1f\x90\x00\x00\x00\x01"s + "clip\0"s + name + "\0"s,
       "\x00\x5a\x00\x00\x00\x00\x00\x00"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    ScriptedPeer proxy;
    if (std::string(c.level) == "5") proxy.read(3).send(c.script.substr(0, 2)).read(c.request.size() - 3);
    if (std::string(c.level) == "4A") proxy.read(c.request.size());
    proxy.send(std::string(c.level) == "5" ? c.script.substr(2) : c.script);
    answer(proxy, http);
    proxy.start();
    ClassicHttpClient client;
    httptest::configureLikeDownload(client);
    MemoryStream body;
    client.setReceiveStream(&body);
    client.socksServer = "127.0.0.1";
    client.socksPort = std::to_string(proxy.port());
    client.socksLevel = c.level;
    client.socksUsercode = "clip";  // the user id of version 4A; no authentication asked for version 5
    client.url = "http://" + name + ":8080/clip";
    auto out = runGet(client);
    EXPECT_FALSE(out.raised) << out.message;
    EXPECT_EQ(body.data(), "tunnel!");
    ASSERT_TRUE(proxy.waitFinished(1, 5000));
    const std::string received = proxy.received(0);
    EXPECT_EQ(received.substr(0, c.request.size()), c.request);
    EXPECT_EQ(received.substr(c.request.size()),
              "GET /clip HTTP/1.0\r\nAccept: " + std::string(httptest::kAccept) +
                  "\r\nUser-Agent: " + httptest::kAgent + "\r\nHost: video.invalid:8080\r\n\r\n");
  }
}

// SOCKS values that cannot be sent are refused before anything goes out, naming the value.
TEST_F(HttpClientTest, SocksValuesTooLongAreRefusedByName) {
  const struct {
    const char* level;
    std::string host, user, password;
    std::string text;
  } cases[] = {
      {"5", "h.example", std::string(126, 'u'), "p",
       "can't connect: Connect: socks user code too long (126 bytes, at most 125 with the password)"},
      {"5", "h.example", "user", std::string(122, 'p'),
       "can't connect: Connect: socks password too long (122 bytes, at most 121 with this socks user code)"},
      {"5", std::string(256, 'h'), "", "",
       "can't connect: Connect: host name too long (256 bytes, at most 255 for a socks server)"},
      {"4", "127.0.0.1", std::string(120, 'u'), "",
       "can't connect: Connect: socks user code too long (120 bytes, at most 119)"},
      {"4A", std::string(200, 'h'), "user", "",
       "can't connect: Connect: host name too long (200 bytes, at most 114 with this socks user code)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedPeer proxy;
    proxy.start();
    ClassicHttpClient client;
    client.socksServer = "127.0.0.1";
    client.socksPort = std::to_string(proxy.port());
    client.socksLevel = c.level;
    client.socksUsercode = c.user;
    client.socksPassword = c.password;
    if (!c.password.empty()) client.socksAuthentication = net::SocksAuthentication::UserCode;
    client.url = "http://" + c.host + "/clip";
    auto out = runGet(client);
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(client.statusText(), c.text);
    EXPECT_EQ(client.requestDoneError(), HttpError::ConnectFailed);
    EXPECT_EQ(proxy.accepted(), 0) << "nothing was sent";
  }
}

}  // namespace
