// The system proxy: environment values as list entries, the list text forms, the environment read on
// every call, the no_proxy host rules, the SOCKS proxy of all_proxy, and downloads through microsocks
// and dante's server named there, as the download window runs them.
#include "LocalServers.h"
#include "ProxyEnvironment.h"
#include "ScriptedPeer.h"

#include "common/SystemProxy.h"
#include "download/StreamDownload.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using common::findProxyInList;
using common::proxyListEntry;

TEST(SystemProxy, EnvironmentValuesBecomeListEntries) {
  const struct {
    const char* value;
    const char* entry;
  } cases[] = {
      {"proxy.example:8080", "proxy.example:8080"},
      {"http://proxy.example:3128/", "proxy.example:3128"},
      {"HTTP://Proxy.Example:3128", "Proxy.Example:3128"},
      {"http://user:secret@10.1.2.3:8000/path?x#y", "10.1.2.3:8000"},
      {"  proxy.example  ", "proxy.example:80"},  // no port: the scheme's
      {"http://proxy.example", "proxy.example:80"},
      {"https://proxy.example:443", ""},  // only a plain HTTP proxy serves here
      {"socks5://127.0.0.1:1080", ""},
      {"http://[::1]:3128", ""},
      {"proxy.example:0", ""},
      {"proxy.example:65536", ""},
      {"proxy.example:80x", ""},
      {"proxy.example:", ""},
      {"http://:8080", ""},
      {"prox;y=1:80", ""},  // would break the list text
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(proxyListEntry(c.value), c.entry) << c.value;
  EXPECT_EQ(proxyListEntry(std::string(common::kMaxProxyValue, 'a') + ":80"), "");
}

TEST(SystemProxy, ListTextForms) {
  const struct {
    const char* list;
    const char* host;
    int port;
  } cases[] = {
      {"proxy.example:8080", "proxy.example", 8080},                                    // one proxy for all
      {"ftp=f.example:21;http=h.example:3128;https=s.example:443", "h.example", 3128},  // entry in the middle
      {"http=h.example:3128", "h.example", 3128},
      {"https=s.example:443;http=h.example:81", "h.example", 81},  // "https=" is not "http="
      {"https=s.example:443", "", 0},                 // per-protocol list without an entry for http: no proxy
      {"http=h.example;https=s.example:443", "", 0},  // an entry without ":"
      {"proxy.example", "", 0},
      {":3128", "", 0},                           // no host
      {"proxy.example:abc", "proxy.example", 0},  // the port is not a number
      {"proxy.example:99999", "proxy.example", 0},
      {"HTTP=h.example:3128", "", 0},  // the marker is matched with its letter case
      {"", "", 0},
  };
  for (const auto& c : cases) {
    const common::ProxyAddress proxy = findProxyInList(c.list, "http");
    EXPECT_EQ(proxy.host, c.host) << c.list;
    EXPECT_EQ(proxy.port, c.port) << c.list;
  }
}

TEST(SystemProxy, ReadFromTheEnvironmentOnEveryCall) {
  const struct {
    const char* http;       // http_proxy
    const char* httpUpper;  // HTTP_PROXY
    const char* https;      // https_proxy
    bool enabled;
    const char* list;
    const char* host;
    int port;
  } cases[] = {
      {nullptr, nullptr, nullptr, false, "", "", 0},
      {"", "  ", nullptr, false, "", "", 0},
      {"http://127.0.0.1:3128", nullptr, nullptr, true, "http=127.0.0.1:3128", "127.0.0.1", 3128},
      {nullptr, "upper.example:8080", nullptr, true, "http=upper.example:8080", "upper.example", 8080},
      {"lower.example:1", "upper.example:2", nullptr, true, "http=lower.example:1", "lower.example", 1},
      {"same.example:3128", nullptr, "http://same.example:3128/", true, "same.example:3128", "same.example",
       3128},
      {"h.example:3128", nullptr, "s.example:8443", true, "http=h.example:3128;https=s.example:8443",
       "h.example", 3128},
      {nullptr, nullptr, "s.example:8443", true, "https=s.example:8443", "", 0},  // nothing for plain http
      {"socks5://127.0.0.1:1080", nullptr, nullptr, true, "", "", 0},             // on, but not usable
  };
  for (const auto& c : cases) {
    download_test::ProxyEnvironment env;
    env.set("http_proxy", c.http);
    env.set("HTTP_PROXY", c.httpUpper);
    env.set("https_proxy", c.https);
    SCOPED_TRACE(std::string(c.http ? c.http : "-") + " " + (c.httpUpper ? c.httpUpper : "-") + " " +
                 (c.https ? c.https : "-"));
    EXPECT_EQ(common::isSystemProxyEnabled(), c.enabled);
    EXPECT_EQ(common::systemProxyList(), c.list);
    EXPECT_EQ(common::systemProxy("http").host, c.host);
    EXPECT_EQ(common::systemProxy("http").port, c.port);
  }
}

TEST(SystemProxy, NoProxyHosts) {
  download_test::ProxyEnvironment env;
  env.set("NO_PROXY", "upper.example");
  EXPECT_EQ(common::systemProxyBypass(), "upper.example");
  env.set("no_proxy", " localhost, .corp.example ;10.0.0.0/8  *.shop.example,host.example:8080 ");
  const std::string bypass = common::systemProxyBypass();
  EXPECT_EQ(bypass, "localhost;.corp.example;10.0.0.0/8;*.shop.example;host.example:8080");

  const struct {
    const char* host;
    bool bypassed;
  } cases[] = {
      {"localhost", true},        {"LocalHost", true},        {"localhost.", true},
      {"corp.example", true},     {"a.b.corp.example", true}, {"notcorp.example", false},
      {"10.200.3.4", true},       {"11.0.0.1", false},        {"shop.example", true},
      {"www.shop.example", true}, {"host.example", true},     {"www.host.example", true},
      {"xhost.example", false},   {"127.0.0.1", false},       {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(common::isProxyBypassed(bypass, c.host), c.bypassed) << c.host;

  EXPECT_TRUE(common::isProxyBypassed("*", "anything.example"));
  EXPECT_TRUE(common::isProxyBypassed("127.0.0.0/8", "127.0.0.1"));
  EXPECT_TRUE(common::isProxyBypassed("0.0.0.0/0", "192.0.2.1"));
  EXPECT_FALSE(common::isProxyBypassed("127.0.0.0/33", "127.0.0.1"));
  EXPECT_FALSE(common::isProxyBypassed("example.com/8", "example.com"));
  EXPECT_TRUE(common::isProxyBypassed("[::1]:80", "[::1]"));
  EXPECT_TRUE(common::isProxyBypassed("::1", "::1"));
  EXPECT_FALSE(common::isProxyBypassed("", "localhost"));
}

TEST(SystemProxy, SocksProxyFromAllProxyValues) {
  const struct {
    const char* value;
    const char* level;
    const char* host;
    int port;
    const char* user;
    const char* password;
  } cases[] = {
      {"socks5://127.0.0.1:1080", "5", "127.0.0.1", 1080, "", ""},
      {"socks5h://proxy.example:9050/", "5", "proxy.example", 9050, "", ""},
      {"SOCKS4://proxy.example:1081", "4", "proxy.example", 1081, "", ""},
      {"socks4a://proxy.example", "4A", "proxy.example", 1080, "", ""},  // no port: 1080
      {"socks5://me:se%40cret%3A1@proxy.example:1080", "5", "proxy.example", 1080, "me", "se@cret:1"},
      {"socks5://only-user@proxy.example:1080", "5", "proxy.example", 1080, "only-user", ""},
      {"socks5://a%zz@proxy.example:1", "5", "proxy.example", 1, "a%zz", ""},  // no escape: kept
      {"  socks5://proxy.example:1080  ", "5", "proxy.example", 1080, "", ""},
      {"http://proxy.example:3128", "", "", 0, "", ""},  // a web proxy is not a SOCKS one
      {"proxy.example:1080", "", "", 0, "", ""},         // no scheme
      {"socks6://proxy.example:1080", "", "", 0, "", ""},
      {"socks5://[::1]:1080", "", "", 0, "", ""},
      {"socks5://proxy.example:0", "", "", 0, "", ""},
      {"socks5://proxy.example:65536", "", "", 0, "", ""},
      {"socks5://:1080", "", "", 0, "", ""},
      {"", "", "", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const common::SocksProxy proxy = common::socksProxyFromValue(c.value);
    EXPECT_EQ(proxy.level, c.level);
    EXPECT_EQ(proxy.host, c.host);
    EXPECT_EQ(proxy.port, c.port);
    EXPECT_EQ(proxy.user, c.user);
    EXPECT_EQ(proxy.password, c.password);
  }
  EXPECT_EQ(common::socksProxyFromValue("socks5://" + std::string(common::kMaxProxyValue, 'a')).level, "");

  download_test::ProxyEnvironment env;
  EXPECT_EQ(common::systemSocksProxy().level, "");
  env.set("ALL_PROXY", "socks4://upper.example:1");
  EXPECT_EQ(common::systemSocksProxy().host, "upper.example");
  env.set("all_proxy", "socks5h://lower.example:2");  // the lower-case name wins
  EXPECT_EQ(common::systemSocksProxy().host, "lower.example");
  EXPECT_EQ(common::systemSocksProxy().port, 2);
}

using testing_support::readFile;

// A download stage once it has ended: its client's settings and last reply, and how it ended.
struct Downloaded {
  std::unique_ptr<download::StreamDownload> stage;
  std::optional<download::DownloadResult> result;
  const http::HttpClient& client() const { return stage->client(); }
  const http::ProxySettings& proxy() const { return stage->client().settings().proxy; }
  std::string failure() const { return result ? result->failure : "(no end)"; }
};

// Downloads through the SOCKS proxy that all_proxy names, as a job's download stage does.
class SocksDownload : public ::testing::Test {
 protected:
  SocksDownload() : video_(std::string(300000, 'v') + "end"), nginx_(served_.path()) {
    served_.write("clip.flv", video_);
  }

  // Downloads `url` with all_proxy set to `allProxy`.
  std::unique_ptr<Downloaded> download(const std::string& allProxy, const std::string& url) {
    env_.set("all_proxy", allProxy.c_str());
    auto downloaded = std::make_unique<Downloaded>();
    downloaded->stage = std::make_unique<download::StreamDownload>();
    downloaded->stage->start(
        {.url = http::Url::parse(url), .videoPath = out_.file("clip.flv"), .headers = {}}, nullptr,
        [d = downloaded.get()](download::DownloadResult result) { d->result = result; });
    EXPECT_TRUE(testing_support::waitFor([&] { return downloaded->result.has_value(); }, 60000));
    return downloaded;
  }
  std::string video(std::uint16_t port, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port) + "/clip.flv";
  }
  std::string downloaded() const { return readFile(out_.file("clip.flv")); }

  download_test::ProxyEnvironment env_;
  testing_support::TempDir served_, out_;
  std::string video_;
  httptest::NginxServer nginx_;
};

TEST_F(SocksDownload, ThroughMicrosocks) {
  ASSERT_TRUE(nginx_.ready());
  httptest::Microsocks open;
  httptest::Microsocks locked("clip", "pa:ss@word");
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(locked.ready());
  const std::string at = "@127.0.0.1:";
  const struct {
    const char* name;
    std::string allProxy;
    std::string host;            // of the video's address; "localhost" only the proxy looks up
    std::string user, password;  // what the proxy is asked to check
  } cases[] = {
      {"socks5", "socks5://127.0.0.1:" + std::to_string(open.port()), "127.0.0.1", "", ""},
      {"socks5h with a name", "socks5h://127.0.0.1:" + std::to_string(open.port()), "localhost", "", ""},
      {"user and password", "socks5://clip:pa%3Ass%40word" + at + std::to_string(locked.port()), "localhost",
       "clip", "pa:ss@word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = download(c.allProxy, video(nginx_.port(), c.host));
    EXPECT_EQ(request->proxy().kind, http::ProxyKind::Socks5);
    EXPECT_EQ(request->proxy().host, "127.0.0.1");
    EXPECT_EQ(request->proxy().user, c.user);
    EXPECT_EQ(request->proxy().password, c.password);
    EXPECT_EQ(request->client().statusCode(), 200) << request->client().statusText();
    EXPECT_EQ(request->failure(), "");
    EXPECT_TRUE(downloaded() == video_);
  }

  std::filesystem::remove(out_.file("clip.flv"));
  auto request = download("socks5://clip:wrong" + at + std::to_string(locked.port()), video(nginx_.port()));
  EXPECT_EQ(request->client().statusText(), "SOCKS proxy: socks authentication failed (Error #20015)");
  EXPECT_NE(request->failure().find("socks authentication failed"), std::string::npos) << request->failure();
  EXPECT_FALSE(std::filesystem::exists(out_.file("clip.flv")));
  EXPECT_FALSE(std::filesystem::exists(out_.file("clip.flv.part")));
}

TEST_F(SocksDownload, ThroughDanteWithItsReasons) {
  ASSERT_TRUE(nginx_.ready());
  const std::uint16_t blocked = testing_support::ScriptedPeer::unusedPort();
  httptest::DanteServer dante(blocked);
  ASSERT_TRUE(dante.ready()) << dante.log();
  const std::string proxy = "127.0.0.1:" + std::to_string(dante.port());
  const struct {
    const char* name;
    std::string allProxy;
    std::string url;
    std::string failure;  // the client's status text; empty when the video arrives
    http::ProxyKind kind;
  } cases[] = {
      {"socks4", "socks4://" + proxy, video(nginx_.port()), "", http::ProxyKind::Socks4},
      {"socks5", "socks5://" + proxy, video(nginx_.port()), "", http::ProxyKind::Socks5},
      {"socks5h with a name", "socks5h://" + proxy, video(nginx_.port(), "localhost"), "",
       http::ProxyKind::Socks5},
      {"ruled out", "socks5://" + proxy, video(blocked),
       "SOCKS proxy: connection not allowed by ruleset (Error #20005)", http::ProxyKind::Socks5},
      {"nobody there", "socks5://" + proxy, video(testing_support::ScriptedPeer::unusedPort()),
       "SOCKS proxy: connection refused (Error #20008)", http::ProxyKind::Socks5},
      {"socks4 nobody there", "socks4://" + proxy, video(testing_support::ScriptedPeer::unusedPort()),
       "SOCKS proxy: request rejected or failed (Error #20016)", http::ProxyKind::Socks4},
      {"no proxy there", "socks5://127.0.0.1:" + std::to_string(testing_support::ScriptedPeer::unusedPort()),
       video(nginx_.port()), "can't reach the SOCKS proxy: Connection refused (Error #10061)",
       http::ProxyKind::Socks5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = download(c.allProxy, c.url);
    EXPECT_EQ(request->proxy().kind, c.kind);
    if (c.failure.empty()) {
      EXPECT_EQ(request->client().statusCode(), 200) << request->client().statusText();
      EXPECT_TRUE(downloaded() == video_);
    } else {
      EXPECT_EQ(request->client().statusText(), c.failure);
      EXPECT_NE(request->failure().find(c.failure.substr(0, c.failure.find(" (Error"))), std::string::npos)
          << request->failure();
    }
  }
}

TEST_F(SocksDownload, NoProxyAndAWebProxyComeFirst) {
  ASSERT_TRUE(nginx_.ready());
  const std::string nobody =
      "socks5://127.0.0.1:" + std::to_string(testing_support::ScriptedPeer::unusedPort());
  env_.set("no_proxy", "127.0.0.0/8");
  auto direct = download(nobody, video(nginx_.port()));
  EXPECT_EQ(direct->proxy().kind, http::ProxyKind::None);
  EXPECT_TRUE(downloaded() == video_);

  env_.set("no_proxy", nullptr);
  httptest::TinyProxy web;
  ASSERT_TRUE(web.ready());
  env_.set("http_proxy", ("127.0.0.1:" + std::to_string(web.port())).c_str());
  auto proxied = download(nobody, video(nginx_.port()));
  EXPECT_EQ(proxied->proxy().kind, http::ProxyKind::Http);
  EXPECT_EQ(proxied->proxy().host, "127.0.0.1");
  EXPECT_EQ(proxied->proxy().port, web.port());
  EXPECT_TRUE(downloaded() == video_);
}

}  // namespace
