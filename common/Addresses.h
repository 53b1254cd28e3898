// Video page addresses and web addresses. The video page rules ask the site table (SiteConfig.h) of the
// configuration in use; letter case is ignored for ASCII letters only, so nothing here depends on the
// locale, and nothing can fail.
#pragma once

#include <string>

namespace common {

// True for an address of a supported video page: an address on a known site that holds "watch" where the
// site asks for it (YouTube, Metacafe), or any address of a site that does not (Google Video). Letter case
// is ignored.
bool isVideoPageUrl(const std::string& address);

// Rewrites an address of a site with a single-video watch form (YouTube) into that form; any other address
// comes back unchanged.
std::string normalizeVideoUrl(const std::string& address);

// True for copied text (trimmed) that the main window's address field takes from the clipboard: text that
// holds ".com" and is not a site's stream address.
bool clipboardTakes(const std::string& text);

// True for an http: or https: address (letter case aside) with a host name after the "//" and no
// blank or control character anywhere: what the stream resolver may be given.
bool isWebAddress(const std::string& address);

}  // namespace common
