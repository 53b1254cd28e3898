// The system's web proxy, read from the environment on every call: http_proxy (or HTTP_PROXY) for plain
// web requests, https_proxy (or HTTPS_PROXY) for secure ones, no_proxy (or NO_PROXY) for the hosts reached
// directly, all_proxy (or ALL_PROXY) for a SOCKS proxy. The lower-case name wins when both are set.
#pragma once

#include <cstddef>
#include <string>

namespace common {

// True when a proxy is set for plain or secure web requests.
bool isSystemProxyEnabled();

// The usable proxies as a list text: "host:port" when one proxy serves both protocols, else
// "http=host:port;https=host:port" with an entry for each protocol that has one; empty when none.
std::string systemProxyList();

struct ProxyAddress {
  std::string host;  // empty when no proxy
  int port = 0;
};

// The proxy for `protocol` (such as "http") in systemProxyList; an empty host and port 0 when none.
ProxyAddress systemProxy(const std::string& protocol);

// The hosts reached without proxy (no_proxy) as a list text of entries joined by ";"; empty when none.
std::string systemProxyBypass();

// True when `host` is matched by an entry of the bypass list text `bypass`: "*" matches every host,
// "example.com", ".example.com" and "*.example.com" match that domain and every host below it, an IPv4
// network "10.0.0.0/8" matches the addresses in it, anything else must equal the host. Letter case
// is ignored and a port after an entry is not compared.
bool isProxyBypassed(const std::string& bypass, const std::string& host);

// The steps of the lookup that read text, apart from the environment, so that each form can be checked
// on its own.

// The longest environment value looked at; a longer one is not used.
constexpr std::size_t kMaxProxyValue = 1024;

// A proxy as the environment gives it ("host:port", "http://user:password@host:port/", "host") as
// a list entry "host:port", with port 80 when none is given; empty when the value cannot serve plain
// web requests (another scheme, an IPv6 address, a bad port, characters a list entry cannot hold).
std::string proxyListEntry(const std::string& value);

// The proxy for `protocol` in a list text: the entry after "protocol=" (up to the next ";") in a
// per-protocol list, or the whole text of a single-proxy list, split at its first ":" into host and
// port (0 when the rest is not a port number). A per-protocol list without an entry for `protocol`
// gives no proxy.
ProxyAddress findProxyInList(const std::string& list, const std::string& protocol);

// The no_proxy value ("a.example, .b.example 10.0.0.0/8") as a bypass list text "a.example;.b.example;...".
std::string bypassListFromValue(const std::string& value);

// A SOCKS proxy, as all_proxy names one.
struct SocksProxy {
  std::string level;  // "4", "4A" or "5"; empty when there is none
  std::string host;
  int port = 0;
  std::string user, password;  // percent-decoded; the user is the user id of versions 4 and 4A
};

// The SOCKS proxy of an all_proxy value: "socks4://", "socks4a://", "socks5://" or "socks5h://" (letter case
// aside), an optional "user:password@", a host name or IPv4 address, and an optional port (1080 when
// none). Both version 5 forms give level "5": the proxy is always given the host name to look up.
// Anything else (another scheme, no scheme, an IPv6 address, a bad port) gives none.
SocksProxy socksProxyFromValue(const std::string& value);

// The SOCKS proxy of all_proxy (or ALL_PROXY), read now; none when neither names one.
SocksProxy systemSocksProxy();

}  // namespace common
