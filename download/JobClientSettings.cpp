#include "download/JobClientSettings.h"

#include "common/SystemProxy.h"

#include <string>

namespace download {

http::ClientSettings jobClientSettings(JobClient client, const http::Url& address) {
  http::ClientSettings settings;
  switch (client) {
    case JobClient::Stream:
      settings.agent = "Mozilla/3.0 (compatible)";
      settings.accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
      settings.version = "1.0";
      break;
    case JobClient::Cover:
      settings.agent = "Mozilla/5.0 (compatible)";
      settings.accept = "image/jpeg, image/png, image/webp, image/*";
      settings.version = "1.1";
      break;
  }
  settings.followRelocation = true;
  settings.maxRelocations = 5;
  settings.limits = http::TimeLimits{};
  settings.localAddress = "0.0.0.0";
  settings.proxy = systemProxyFor(address);
  return settings;
}

http::ProxySettings systemProxyFor(const http::Url& address) {
  http::ProxySettings proxy;
  if (common::isProxyBypassed(common::systemProxyBypass(), address.host)) return proxy;
  if (common::isSystemProxyEnabled()) {
    const common::ProxyAddress web = common::systemProxy(address.scheme == "https" ? "https" : "http");
    if (!web.host.empty()) {
      proxy.kind = http::ProxyKind::Http;
      proxy.host = web.host;
      proxy.port = web.port;
      return proxy;
    }
  }
  const common::SocksProxy socks = common::systemSocksProxy();
  if (socks.level.empty()) return proxy;
  proxy.kind = socks.level == "4"    ? http::ProxyKind::Socks4
               : socks.level == "4A" ? http::ProxyKind::Socks4a
                                     : http::ProxyKind::Socks5;
  proxy.host = socks.host;
  proxy.port = socks.port;
  proxy.user = socks.user;
  // Version 5 asks for user and password only when a user is named.
  if (proxy.kind != http::ProxyKind::Socks5 || !socks.user.empty()) proxy.password = socks.password;
  return proxy;
}

}  // namespace download
