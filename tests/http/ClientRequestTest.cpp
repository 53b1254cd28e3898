// HttpClient as the program runs it: settings and each request as values, the end and the header through
// its listener, the response's header by name.
#include "ClientFixture.h"
#include "ScriptedPeer.h"
#include "support/WaitFor.h"

#include "net/http/HttpClient.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace http;
using testing_support::ScriptedPeer;

// Records the ends it hears and adds a field of its own to every request but a proxy's CONNECT.
class RecordingListener : public HttpClientListener {
 public:
  void requestDone(RequestType /*type*/, std::uint16_t error) override { errors.push_back(error); }
  void beforeHeaderSend(const std::string& method, std::vector<std::string>& lines) override {
    if (method != "CONNECT") lines.push_back("Cookie: c=1");
  }
  std::vector<std::uint16_t> errors;
};

ClientSettings likeDownload() {
  ClientSettings settings;
  settings.agent = httptest::kAgent;
  settings.accept = httptest::kAccept;
  return settings;
}

TEST(ClientRequest, TheRequestValueGoesOutWithEveryRelocation) {
  ScriptedPeer peer;
  peer.readUntil("\r\n\r\n").send("HTTP/1.0 302 Found\r\nLocation: /r2#part\r\n\r\n");
  peer.nextConnection();
  peer.readUntil("\r\n\r\n").send("HTTP/1.0 206 Partial Content\r\ncontent-length: 3\r\n\r\nend");
  peer.start();
  HttpClient client;
  RecordingListener listener;
  client.setListener(&listener);
  client.setSettings(likeDownload());
  MemoryStream body;
  client.setReceiveStream(&body);
  Request request;
  request.url = Url::parse(httptest::url(peer.port(), "/r1?x=1#top"));
  request.range = {.first = 100, .last = -1};
  request.headers = {"X-Stream: 1"};
  client.start(request);
  ASSERT_TRUE(testing_support::waitFor([&] { return !listener.errors.empty(); }, 5000));
  ASSERT_TRUE(peer.waitFinished(2, 5000));
  const std::string host = "127.0.0.1:" + std::to_string(peer.port());
  const auto sent = [&](const std::string& target) {
    return "GET " + target + " HTTP/1.0\r\nAccept: " + httptest::kAccept +
           "\r\nUser-Agent: " + httptest::kAgent + "\r\nHost: " + host +
           "\r\nRange: bytes=100-\r\nX-Stream: 1\r\nCookie: c=1\r\n\r\n";
  };
  EXPECT_EQ(peer.received(0), sent("/r1?x=1"));
  EXPECT_EQ(peer.received(1), sent("/r2"));
  EXPECT_EQ(listener.errors, (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(client.statusCode(), 206);
  EXPECT_EQ(client.location(), "http://" + host + "/r2");
  EXPECT_EQ(client.headers().first("Content-Length"), "3");
  EXPECT_EQ(client.headers().exactCaseContentLength(), -1);
  EXPECT_EQ(body.data(), "end");
  EXPECT_EQ(client.request().url.text, httptest::url(peer.port(), "/r1?x=1#top"));
}

TEST(ClientRequest, SettingsAreCheckedWhole) {
  HttpClient client;
  ClientSettings settings = likeDownload();
  settings.version = "2.0";
  try {
    client.setSettings(settings);
    ADD_FAILURE() << "an unknown version was taken";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.errorCode(), 5);
  }
  EXPECT_EQ(client.settings().version, "1.0");
  Request post;
  post.method = RequestType::Post;
  post.url = Url::parse("http://127.0.0.1:9/form");
  EXPECT_THROW(client.start(post), HttpException) << "a POST without a body";
  EXPECT_EQ(client.state(), HttpState::Ready);
}

}  // namespace
