// The settings of a job's own HTTP clients, the video's download and the cover's fetch, made here alone: what
// each client says of itself, how many relocations it follows within which time limits, and the system
// proxy, so that every request of a job goes the same way.
#pragma once

#include "net/http/ClientSettings.h"
#include "net/http/UrlParts.h"

namespace download {

enum class JobClient {
  Stream,  // the video's download
  Cover,   // the page's picture
};

// The client settings for fetching `address` as `client`, with the system proxy for it (systemProxyFor).
http::ClientSettings jobClientSettings(JobClient client, const http::Url& address);

// The system proxy for `address`: the web proxy of http_proxy (https_proxy for an https: address, which
// goes through it with CONNECT), or else the SOCKS proxy of all_proxy; none when no_proxy names the host
// or no proxy is set.
http::ProxySettings systemProxyFor(const http::Url& address);

}  // namespace download
