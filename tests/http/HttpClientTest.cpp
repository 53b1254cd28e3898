// HttpClient against a scripted TCP server on 127.0.0.1: the exact request bytes, response handling over
// a real socket, relocation, abort, and the error paths.
#include "ClientFixture.h"
#include "ScriptedPeer.h"

#include "platform/Messages.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace http;
using httptest::DirectRequest;
using httptest::RunGet;
using httptest::Url;
using testing_support::ScriptedPeer;

const std::string kEnd = "\r\n\r\n";

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httptest::ConfigureLikeDownload(cli);
    cli.SetReceiveStream(&stream);
  }
  HttpClient cli;
  MemoryStream stream;
};

// A script that answers one request with `response`, sent in one piece or byte by byte.
void Answer(ScriptedPeer& peer, const std::string& response, bool byteByByte = false) {
  peer.ReadUntil(kEnd);
  if (!byteByByte) {
    peer.Send(response);
    return;
  }
  for (char c : response) peer.Send(std::string(1, c)).Delay(1);
}

TEST_F(HttpClientTest, DirectRequestSendsExactlyTheseLines) {
  ScriptedPeer peer;
  Answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  peer.Start();
  cli.URL = Url(peer.Port(), "/dir/video.flv?id=7&x=y");
  auto out = RunGet(cli);
  EXPECT_FALSE(out.raised) << out.message;
  ASSERT_TRUE(peer.WaitFinished(1, 5000));
  EXPECT_EQ(peer.Received(0), DirectRequest("/dir/video.flv?id=7&x=y", peer.Port()));
  EXPECT_EQ(cli.StatusCode(), 200);
  EXPECT_EQ(stream.Data(), "hello");
  EXPECT_EQ(cli.DocumentName(), "video.flv");
  EXPECT_EQ(cli.State(), HttpState::Ready);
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
    Answer(proxy, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    proxy.Start();
    HttpClient client;
    httptest::ConfigureLikeDownload(client);
    client.Proxy = "127.0.0.1";
    client.ProxyPort = std::to_string(proxy.Port());
    client.URL = c.url;
    auto out = RunGet(client);
    EXPECT_FALSE(out.raised) << out.message;
    ASSERT_TRUE(proxy.WaitFinished(1, 5000));
    EXPECT_EQ(proxy.Received(0), c.requestLine + "\r\nAccept: " + httptest::kAccept +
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
      {"long header line",
       "HTTP/1.0 200 OK\r\nX-Long: " + std::string(20000, 'l') + "\r\nContent-Length: 1\r\n\r\n!", "!", 200},
  };
  for (const auto& c : cases) {
    for (bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? " byte by byte" : ""));
      if (byteByByte && c.response.size() > 1000) continue;
      ScriptedPeer peer;
      Answer(peer, c.response, byteByByte);
      peer.Start();
      HttpClient client;
      MemoryStream body;
      client.SetReceiveStream(&body);
      client.SetRequestVer(c.requestVer);
      client.URL = Url(peer.Port(), "/x");
      int headerBegins = 0;
      client.OnHeaderBegin = [&](HttpClient*) { ++headerBegins; };
      auto out = RunGet(client);
      EXPECT_FALSE(out.raised) << out.message;
      EXPECT_EQ(body.Data(), c.body);
      EXPECT_EQ(client.StatusCode(), c.status);
      EXPECT_LE(headerBegins, 1);
    }
  }
}

TEST_F(HttpClientTest, EventsArriveInOrderAndRequestDoneComesAfterReady) {
  ScriptedPeer peer;
  Answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody");
  peer.Start();
  std::vector<std::string> events;
  cli.OnSessionConnected = [&](HttpClient*) { events.push_back("connected"); };
  cli.OnHeaderBegin = [&](HttpClient*) { events.push_back("headerBegin"); };
  cli.OnHeaderData = [&](HttpClient* c) { events.push_back("header " + c->HeaderLines().back()); };
  cli.OnHeaderEnd = [&](HttpClient*) { events.push_back("headerEnd"); };
  cli.OnDocBegin = [&](HttpClient*) { events.push_back("docBegin"); };
  cli.OnDocData = [&](HttpClient*, const char* p, int n) { events.push_back("data " + std::string(p, n)); };
  cli.OnDocEnd = [&](HttpClient*) { events.push_back("docEnd"); };
  cli.OnSessionClosed = [&](HttpClient*) { events.push_back("closed"); };
  bool done = false;
  cli.OnRequestDone = [&](HttpClient*, RequestType type, std::uint16_t error) {
    events.push_back("done " + std::to_string(static_cast<int>(type)) + " " + std::to_string(error));
    done = true;
  };
  cli.URL = Url(peer.Port(), "/");
  RunGet(cli);
  EXPECT_FALSE(done);  // posted: it comes after Get returned
  for (int i = 0; i < 100 && !done; ++i) platform::waitForMessage(20);
  EXPECT_EQ(events, (std::vector<std::string>{"connected", "headerBegin", "header HTTP/1.0 200 OK",
                                              "header Content-Length: 4", "headerEnd", "docBegin",
                                              "data body", "docEnd", "closed", "done 1 0"}));
}

TEST_F(HttpClientTest, ThreeRedirectsWithoutBodyFollowTwo) {
  ScriptedPeer peer;
  for (int i = 1; i <= 3; ++i) {
    Answer(peer, "HTTP/1.0 302 Found\r\nLocation: /r" + std::to_string(i + 1) + kEnd);
    peer.NextConnection();
  }
  Answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  peer.Start();
  cli.URL = Url(peer.Port(), "/r1");
  auto out = RunGet(cli);
  EXPECT_FALSE(out.raised);
  EXPECT_EQ(cli.StatusCode(), 302);
  EXPECT_EQ(cli.LocationChangeCurCount(), 6);  // each counted twice
  ASSERT_TRUE(peer.WaitFinished(3, 5000));
  EXPECT_EQ(peer.Accepted(), 3);
  EXPECT_EQ(peer.Received(2), DirectRequest("/r3", peer.Port()));
}

TEST_F(HttpClientTest, ExceededBudgetMayAllowMoreRelocations) {
  ScriptedPeer peer;
  for (int i = 1; i <= 2; ++i) {
    Answer(peer, "HTTP/1.0 302 Found\r\nLocation: /r" + std::to_string(i + 1) + kEnd);
    peer.NextConnection();
  }
  Answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  peer.Start();
  cli.LocationChangeMaxCount = 1;
  std::vector<int> asked;
  cli.OnLocationChangeExceeded = [&](HttpClient*, int count, bool& allowMore) {
    asked.push_back(count);
    allowMore = true;
  };
  cli.URL = Url(peer.Port(), "/r1");
  EXPECT_FALSE(RunGet(cli).raised);
  EXPECT_EQ(cli.StatusCode(), 200);
  EXPECT_EQ(stream.Data(), "ok");
  EXPECT_EQ(asked, (std::vector<int>{2, 3, 4}));
}

TEST_F(HttpClientTest, AbortFromTheDataEventStopsWriting) {
  ScriptedPeer peer;
  peer.ReadUntil(kEnd).Send("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n2\r\ncd\r\n");
  peer.StaySilent();
  peer.Start();
  cli.URL = Url(peer.Port(), "/");
  cli.OnDocData = [](HttpClient* c, const char*, int) { c->Abort(); };
  auto out = RunGet(cli);
  EXPECT_EQ(out.message, "Connection aborted on request");
  EXPECT_EQ(stream.Data(), "ab");
  EXPECT_EQ(cli.socket().State(), net::SocketState::Closed);
}

TEST_F(HttpClientTest, RelocationPathAbsoluteAndRelativeValuesKeepOnlyTheLastBody) {
  ScriptedPeer other;
  Answer(other, "HTTP/1.0 303 See Other\r\nLocation: r4\r\n\r\nbody of the 303");  // until close
  other.NextConnection();
  Answer(other, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nfinal");
  other.Start();
  ScriptedPeer first;
  Answer(first, "HTTP/1.0 301 Moved\r\nLocation: /a/r2\r\nContent-Length: 9\r\n\r\nmoved301!");
  first.NextConnection();
  Answer(first, "HTTP/1.0 302 Found\r\nLocation: " + Url(other.Port(), "/b/r3#frag") + kEnd);
  first.Start();
  cli.LocationChangeMaxCount = 10;
  std::vector<std::string> locations;
  cli.OnLocationChange = [&](HttpClient* c) { locations.push_back(c->Location()); };
  cli.URL = Url(first.Port(), "/r1");
  auto out = RunGet(cli);
  EXPECT_FALSE(out.raised) << out.message;
  EXPECT_EQ(cli.StatusCode(), 200);
  EXPECT_EQ(stream.Data(), "final");
  ASSERT_TRUE(other.WaitFinished(2, 5000));
  EXPECT_EQ(first.Received(1), DirectRequest("/a/r2", first.Port()));
  EXPECT_EQ(other.Received(0), DirectRequest("/b/r3", other.Port()));
  EXPECT_EQ(other.Received(1), DirectRequest("/b/r4", other.Port()));
  EXPECT_EQ(locations, (std::vector<std::string>{Url(first.Port(), "/a/r2"), Url(other.Port(), "/b/r3"),
                                                 Url(other.Port(), "/b/r4")}));
  EXPECT_EQ(cli.DocumentName(), "r4");
}

TEST_F(HttpClientTest, RelocationThroughAProxyAsksTheProxyForTheNewAddress) {
  ScriptedPeer proxy;
  Answer(proxy, "HTTP/1.0 302 Found\r\nLocation: /r2\r\n\r\n");
  proxy.NextConnection();
  Answer(proxy, "HTTP/1.0 302 Found\r\nLocation: http://other.example:8080/dir/r3\r\n\r\n");
  proxy.NextConnection();
  Answer(proxy, "HTTP/1.0 302 Found\r\nLocation: r4\r\n\r\n");
  proxy.NextConnection();
  Answer(proxy, "HTTP/1.0 302 Found\r\nLocation: http://bad\rhost/\r\n\r\n");
  proxy.Start();
  cli.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());  // the port in Proxy wins over ProxyPort
  cli.LocationChangeMaxCount = 10;
  cli.URL = "http://user:pw@first.example/r1";
  auto out = RunGet(cli);
  EXPECT_TRUE(out.raised);
  EXPECT_EQ(cli.RequestDoneError(), HttpError::BadAddress);  // the last value cannot go into a Host field
  ASSERT_TRUE(proxy.WaitFinished(4, 5000));
  auto firstLine = [&](int i) {
    std::string r = proxy.Received(i);
    std::size_t host = r.find("Host: ");
    return r.substr(0, r.find("\r\n")) + " | " + r.substr(host, r.find("\r\n", host) - host);
  };
  EXPECT_EQ(firstLine(0), "GET http://first.example/r1 HTTP/1.0 | Host: first.example");
  EXPECT_EQ(firstLine(1), "GET http://first.example/r2 HTTP/1.0 | Host: first.example");
  EXPECT_EQ(firstLine(2), "GET http://other.example:8080/dir/r3 HTTP/1.0 | Host: other.example:8080");
  EXPECT_EQ(firstLine(3), "GET http://other.example:8080/dir/r4 HTTP/1.0 | Host: other.example:8080");
}

TEST_F(HttpClientTest, HeadAndPostRequests) {
  ScriptedPeer peer;
  std::string port = std::to_string(peer.Port());
  const std::string post =
      "POST /form HTTP/1.0\r\nAccept: " + std::string(httptest::kAccept) +
      "\r\nContent-Type: application/x-www-form-urlencoded\r\nUser-Agent: " + httptest::kAgent +
      "\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 7\r\n\r\na=1&b=2";
  Answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n");
  peer.NextConnection();
  peer.Read(post.size()).Send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndone");
  peer.Start();
  cli.URL = Url(peer.Port(), "/h");
  cli.Head();
  EXPECT_EQ(cli.BodyLength(), 5);
  EXPECT_EQ(stream.Data(), "");

  MemoryStream form("a=1&b=2");
  cli.SendStream = &form;
  cli.URL = Url(peer.Port(), "/form");
  cli.Post();
  EXPECT_EQ(stream.Data(), "done");
  ASSERT_TRUE(peer.WaitFinished(2, 5000));
  EXPECT_EQ(peer.Received(1), post);
}

TEST_F(HttpClientTest, MultiThreadedWaitPumpsTheSocket) {
  ScriptedPeer peer;
  Answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nmt");
  peer.Start();
  cli.MultiThreaded = true;
  cli.URL = Url(peer.Port(), "/");
  EXPECT_FALSE(RunGet(cli).raised);
  EXPECT_EQ(stream.Data(), "mt");
}

TEST_F(HttpClientTest, RedirectOnAKeptOpenConnectionIsNotFollowed) {
  ScriptedPeer peer;
  Answer(peer, "HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\nConnection: keep-alive\r\n\r\n");
  peer.StaySilent();
  peer.Start();
  cli.URL = Url(peer.Port(), "/r1");
  auto out = RunGet(cli);
  EXPECT_FALSE(out.raised);
  EXPECT_EQ(cli.StatusCode(), 302);
  EXPECT_EQ(peer.Accepted(), 1);
}

TEST_F(HttpClientTest, UnsupportedSchemesEndWith501) {
  ScriptedPeer peer;
  Answer(peer, "HTTP/1.0 302 Found\r\nLocation: ftp://127.0.0.1/file\r\n\r\n");
  peer.Start();
  for (std::string url : {std::string("https://127.0.0.1/x"), Url(peer.Port(), "/r")}) {
    cli.URL = url;
    auto out = RunGet(cli);
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(out.code, 501);
  }
  EXPECT_EQ(cli.StatusText(), "Protocol \"ftp\" not implemented");
}

TEST_F(HttpClientTest, AbortInEveryStateEndsGet) {
  for (HttpState at :
       {HttpState::DnsLookup, HttpState::Connected, HttpState::WaitingHeader, HttpState::WaitingBody}) {
    SCOPED_TRACE(static_cast<int>(at));
    ScriptedPeer peer;
    peer.ReadUntil(kEnd).Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nsome").StaySilent();
    peer.Start();
    HttpClient client;
    client.URL = "http://localhost:" + std::to_string(peer.Port()) + "/x";
    // A Stop click arrives through the message loop once the state is reached.
    platform::FunctionTarget stop([&](platform::Message&) { client.Abort(); });
    bool posted = false;
    client.OnStateChange = [&](HttpClient* c) {
      if (c->State() == at && !posted) posted = platform::PostMessage(stop.Handle(), 1);
    };
    bool done = false;
    std::uint16_t doneError = 0;
    client.OnRequestDone = [&](HttpClient*, RequestType, std::uint16_t e) {
      done = true;
      doneError = e;
    };
    auto out = RunGet(client);
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(out.code, 404);
    EXPECT_EQ(out.message, "Connection aborted on request");
    EXPECT_EQ(client.State(), HttpState::Ready);
    for (int i = 0; i < 50 && !done; ++i) platform::waitForMessage(20);
    EXPECT_EQ(doneError, HttpError::Aborted);
  }
}

TEST_F(HttpClientTest, AbortWhenReadyReportsAtOnce) {
  bool done = false;
  cli.OnRequestDone = [&](HttpClient*, RequestType, std::uint16_t e) { done = e == 0; };
  cli.Abort();
  EXPECT_TRUE(done);
  EXPECT_EQ(cli.StatusCode(), 200);
  EXPECT_EQ(cli.State(), HttpState::Ready);
}

TEST_F(HttpClientTest, BusyAndVersionChecks) {
  ScriptedPeer peer;
  Answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx");
  peer.Start();
  cli.URL = Url(peer.Port(), "/");
  std::string busy;
  cli.OnHeaderData = [&](HttpClient* c) {
    try {
      c->Get();
    } catch (const HttpException& e) {
      busy = std::to_string(e.ErrorCode()) + " " + e.what();
    }
  };
  RunGet(cli);
  EXPECT_EQ(busy, "1 HTTP component httpClient is busy");

  cli.SetRequestVer("1.1");
  try {
    cli.SetRequestVer("2.0");
    ADD_FAILURE() << "no exception";
  } catch (const HttpException& e) {
    EXPECT_STREQ(e.what(), "Insupported HTTP version");
    EXPECT_EQ(e.ErrorCode(), 5);
  }
  EXPECT_EQ(cli.RequestVer(), "1.1");
  cli.SendStream = nullptr;
  EXPECT_THROW(cli.Post(), HttpException);
}

TEST_F(HttpClientTest, FailuresEndWithStatusAndText) {
  struct {
    const char* name;
    std::string response;  // empty: nobody listens
    int status;
    std::uint16_t error;
    std::string text;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    peer.ReadUntil(kEnd);
    if (!c.response.empty()) peer.Send(c.response);
    peer.Start();
    HttpClient client;
    client.URL = Url(std::string(c.name) == "refused" ? ScriptedPeer::UnusedPort() : peer.Port(), "/");
    auto out = RunGet(client);
    EXPECT_TRUE(out.raised);
    EXPECT_EQ(client.StatusCode(), c.status);
    EXPECT_EQ(client.RequestDoneError(), c.error);
    EXPECT_EQ(client.StatusText(), c.text);
    EXPECT_EQ(client.socket().State(), net::SocketState::Closed);
  }
}

TEST_F(HttpClientTest, EndlessHeaderEndsTheRequest) {
  ScriptedPeer peer;
  std::string lines = "HTTP/1.0 200 OK\r\n";
  for (int i = 0; i < 40000; ++i) lines += "X-Filler: 0123456789\r\n";
  peer.ReadUntil(kEnd).Send(lines).StaySilent();
  peer.Start();
  cli.URL = Url(peer.Port(), "/");
  auto out = RunGet(cli);
  EXPECT_TRUE(out.raised);
  EXPECT_EQ(cli.RequestDoneError(), HttpError::HeaderTooLarge);
  EXPECT_EQ(cli.StatusText(), "Response header too large");
}

TEST_F(HttpClientTest, AddressWithBlanksAndLineBreaksIsEncoded) {
  ScriptedPeer peer;
  Answer(peer, "HTTP/1.0 204 No Content\r\n\r\n");
  peer.Start();
  cli.URL = Url(peer.Port(), "/a b\r\nX-Injected: 1");
  RunGet(cli);
  ASSERT_TRUE(peer.WaitFinished(1, 5000));
  EXPECT_EQ(peer.Received(0), DirectRequest("/a%20b%0D%0AX-Injected:%201", peer.Port()));

  cli.URL = "http://bad\r\nhost/";
  auto out = RunGet(cli);
  EXPECT_TRUE(out.raised);
  EXPECT_EQ(cli.RequestDoneError(), HttpError::BadAddress);
}

TEST_F(HttpClientTest, KeptOpenConnectionIsReusedForTheSameServer) {
  ScriptedPeer peer;
  Answer(peer, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none");
  peer.Read(DirectRequest("/2", peer.Port(), "1.1").size())
      .Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo");
  peer.Start();
  cli.SetRequestVer("1.1");
  cli.URL = Url(peer.Port(), "/1");
  EXPECT_FALSE(RunGet(cli).raised);
  cli.URL = Url(peer.Port(), "/2");
  EXPECT_FALSE(RunGet(cli).raised);
  EXPECT_EQ(stream.Data(), "onetwo");
  EXPECT_EQ(peer.Accepted(), 1);
  cli.Close();  // the close request ends the kept-open connection
  EXPECT_EQ(cli.socket().State(), net::SocketState::Closed);
  EXPECT_EQ(cli.StatusCode(), 200);
}

}  // namespace
