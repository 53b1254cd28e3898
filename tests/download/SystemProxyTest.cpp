// The system proxy: environment values as list entries, the list text forms, the environment read on
// every call, and the no_proxy host rules.
#include "ProxyEnvironment.h"

#include "common/SystemProxy.h"

#include <gtest/gtest.h>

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

}  // namespace
