#include "download/sites/PageRules.h"

#include "common/SiteConfig.h"
#include "download/sites/SitePass.h"
#include "resources/Translations.h"

namespace download {

namespace sites {

SiteRules rulesOf(common::SiteId site) {
  switch (site) {
    case common::SiteId::YouTube:
      return runYouTube;
    case common::SiteId::Metacafe:
      return runMetacafe;
    case common::SiteId::GoogleVideo:
      return runGoogleVideo;
  }
  return nullptr;
}

}  // namespace sites

ExtractOutcome extractVideoAddress(std::string_view page, const std::string& address,
                                   ExtractionFields fields) {
  const common::SiteConfig config = common::SiteConfig::current();
  sites::Pass pass{page, address, fields, config};
  // Every site the address names, in the table's order, until one's rules end the pass.
  for (const common::Site& site : common::sitesOf(address, config)) {
    if (const sites::BlockEnd end = sites::rulesOf(site.id)(pass)) return *end;
  }
  return sites::nothingYet(pass);
}

// The notice as the user meets it here: the site's words, then where to sign in, which on this platform
// is the program's own sign-in window (the profile the pages and the downloads share).
std::string ageVerificationNotice() {
  return resources::translate(
      "PageRules",
      "This video may contain content that is inappropriate for some users, as flagged by YouTube\"s user "
      "commnunity. "
      "To view this video, please verify you are 18 or older by logging in or signing up."
      "\r\n\r\n"
      "Please log in your account in the window of \"Sign in to a site...\" (the program's menu) firstly. "
      "You need to check the option \"Stay signed in\". "
      "It\"s better to change the YouTube show languages to English. Then download the video again.");
}

}  // namespace download
