// The outside resolver as a locator: the `yt-dlp` program (CLIPWAVE_YTDLP names another), asked for the
// page's formats as JSON (argument vector, no shell) while the event loop runs, so Stop ends it at once; a
// time limit ends it too. What it printed is read by readResolverOutput.
//
// At its first use in a run the program's version and runtime are learnt (ResolverProgram.h). yt-dlp's
// warnings are kept, so that a failure can be told with its last error and the warning that explains it,
// and with the fix when the program is too old or has no runtime. `--ignore-config` keeps the user's own
// configuration out of what it prints.
//
// The sign-in: yt-dlp starts at once without cookies while the browser engine is not loaded yet. When it
// fails on a sign-in wall or a bot check (or at once, when the engine is already loaded), it runs with the
// profile's cookies of the page's registrable domain, in a private cookies file (ResolverCookieFile.h) that
// goes when the run ends.
#pragma once

#include "download/ResolverOutput.h"
#include "download/sites/ResolverCookieFile.h"
#include "download/sites/ResolverProcess.h"
#include "download/sites/ResolverProgram.h"
#include "download/sites/StreamLocator.h"
#include "platform/browser/BrowserCookie.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace download {

// Where the profile's cookies come from: whether they can be read at once (the engine is loaded), and a
// way to read them that loads the engine when need be and answers later, from the event loop.
struct ResolverCookieSource {
  std::function<bool()> ready;
  std::function<void(std::function<void(std::vector<platform::BrowserCookie>)>)> fetch;
};
// The browser engine's profile.
ResolverCookieSource profileCookieSource();

// The warning of the error output that explains a failure (a missing runtime, unsolved challenges, missing
// scripts, a sign-in wall); empty when none does. Cleaned as lastErrorLine cleans the error.
std::string explainingWarning(const std::string& errors);

// True when the error output says that the page needs a signed-in user (a sign-in wall, a bot check).
bool needsSignIn(const std::string& errors);

class ResolverLocator final : public StreamLocator {
 public:
  ResolverLocator();
  explicit ResolverLocator(ResolverCookieSource cookies);
  ~ResolverLocator() override;  // a resolver still running is ended, and its cookies file removed

  void start(const std::string& page, Done done) override;
  void stop() override;

 private:
  void resolve(bool signedIn);
  void onResolved(ProcessRun run, bool signedIn);
  void resolveSignedIn(const std::string& failure);
  void fail(std::string message);
  void finish(LocatorResult result);
  std::string withoutCookieValues(std::string text) const;

  ResolverCookieSource cookieSource_;
  std::string program_;
  std::string page_;
  Done done_;
  ResolverSetup setup_;
  ResolverProgramProbe programProbe_;
  ResolverProcess process_;
  ResolverCookieFile cookieFile_;
  std::vector<platform::BrowserCookie> givenCookies_;  // to keep their values out of every message
  bool cookiesAsked_ = false;                          // the profile's cookies were asked for in this run
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for answers that come after stop()
};

}  // namespace download
