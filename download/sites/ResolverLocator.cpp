#include "download/sites/ResolverLocator.h"

#include "common/Text.h"
#include "download/VideoFileName.h"
#include "net/http/UrlParts.h"
#include "platform/browser/WebEngineModule.h"
#include "resources/Translations.h"

#include <QTimer>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>

namespace download {
namespace {

// How long the engine's profile is given to read its cookies from disk once it is loaded for them.
constexpr int kCookieLoadMs = 1500;

bool containsAny(const std::string& text, std::initializer_list<const char*> needles) {
  for (const char* needle : needles)
    if (common::containsNoCase(text, needle)) return true;
  return false;
}

LocatorResult failure(std::string message) {
  return {.status = LocatorResult::Status::Failed, .stream = {}, .message = std::move(message)};
}

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ResolverCookieSource profileCookieSource() {
  return {
      .ready = [] { return platform::webEngineModuleLoaded(); },
      .fetch =
          [](std::function<void(std::vector<platform::BrowserCookie>)> answer) {
            if (platform::webEngineModuleLoaded()) {
              QTimer::singleShot(0, [answer = std::move(answer)] { answer(platform::engineCookies()); });
              return;
            }
            // The profile is opened with a control of the engine, which reads its cookies from disk in the
            // background; they are taken a moment later.
            std::shared_ptr<platform::WebBrowser> browser;
            try {
              browser = platform::createEngineBrowser();
              browser->navigateBlank();
            } catch (const std::exception&) {
              QTimer::singleShot(0, [answer = std::move(answer)] { answer({}); });
              return;
            }
            QTimer::singleShot(kCookieLoadMs,
                               [answer = std::move(answer), browser] { answer(platform::engineCookies()); });
          },
  };
}

std::string explainingWarning(const std::string& errors) {
  std::string found;
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find_first_of("\r\n", start);
    if (end == std::string::npos) end = errors.size();
    const std::string line = lastErrorLine(errors.substr(start, end - start));
    start = end + 1;
    if (!common::startsWithNoCase(line, "WARNING:")) continue;
    if (containsAny(line, {"javascript runtime", "js runtime", "challenge solv", "ejs", "remote component",
                           "sign in", "--cookies", "po token"}))
      found = line;
  }
  return found;
}

bool needsSignIn(const std::string& errors) {
  return containsAny(errors, {"sign in to confirm", "use --cookies", "--cookies-from-browser",
                              "login required", "requires login", "granted access", "account cookies"});
}

ResolverLocator::ResolverLocator() : ResolverLocator(profileCookieSource()) {}

ResolverLocator::ResolverLocator(ResolverCookieSource cookies) : cookieSource_(std::move(cookies)) {}

ResolverLocator::~ResolverLocator() {
  *alive_ = false;
  done_ = nullptr;
  programProbe_.stop();
  process_.stop();
  cookieFile_.remove();
}

void ResolverLocator::start(const std::string& page, Done done) {
  page_ = page;
  done_ = std::move(done);
  program_ = resolverProgram();
  cookiesAsked_ = false;
  givenCookies_.clear();
  // Cookie folders that a program which crashed left behind go before anything else is done.
  removeStaleResolverCookieFolders();
  if (const std::optional<ResolverSetup> known = knownResolverSetup(program_)) {
    setup_ = *known;
    resolve(false);
    return;
  }
  setup_ = {};
  programProbe_.start(program_, [this](ResolverSetup setup, std::string failure) {
    if (!failure.empty()) return fail(std::move(failure));
    setup_ = std::move(setup);
    resolve(false);
  });
}

void ResolverLocator::stop() {
  done_ = nullptr;
  *alive_ = false;
  alive_ = std::make_shared<bool>(true);
  programProbe_.stop();
  process_.stop();
  cookieFile_.remove();
}

void ResolverLocator::resolve(bool signedIn) {
  // With the engine loaded, its cookies are there to be given at once.
  if (!signedIn && !cookiesAsked_ && cookieSource_.ready && cookieSource_.ready()) {
    resolveSignedIn({});
    return;
  }
  // The page address comes after "--": whatever it holds, it is never read as an option.
  std::vector<std::string> args{program_, "--ignore-config"};
  for (std::string& arg : runtimeArguments(setup_)) args.push_back(std::move(arg));
  if (signedIn) {
    args.emplace_back("--cookies");
    args.push_back(cookieFile_.path());
  }
  for (const char* arg : {"--dump-single-json", "--no-playlist", "--no-progress", "--"})
    args.emplace_back(arg);
  args.push_back(page_);
  process_.start(
      program_, args,
      {.outputCap = kMaxResolverOutput, .errorCap = 64 * 1024, .timeLimitMs = resolverTimeLimitMs()},
      [this, signedIn](ProcessRun run) { onResolved(std::move(run), signedIn); });
}

// Reads the profile's cookies of the page's registrable domain into a cookies file, then runs the resolver
// with it. `failure` is the message of the run without cookies (empty when there was none).
void ResolverLocator::resolveSignedIn(const std::string& failure) {
  cookiesAsked_ = true;
  if (!cookieSource_.fetch) {
    if (failure.empty()) return resolve(false);
    return fail(failure);
  }
  std::weak_ptr<bool> alive = alive_;
  cookieSource_.fetch([this, alive, failure](std::vector<platform::BrowserCookie> cookies) {
    const std::shared_ptr<bool> still = alive.lock();
    if (!still || !*still || !done_) return;
    givenCookies_ =
        cookiesForResolver(cookies, common::lowerAscii(http::splitAddress(page_).host), nowSeconds());
    if (givenCookies_.empty()) {
      if (failure.empty()) {
        resolve(false);
        return;
      }
      fail(common::fillIn(
          resources::translate(
              "ResolverLocator",
              "%1\nNo sign-in of this site was found: sign in with \"Sign in to a site...\" and try again."),
          {failure}));
      return;
    }
    std::string error;
    if (!cookieFile_.write(givenCookies_, error)) {
      if (failure.empty()) {
        resolve(false);
        return;
      }
      fail(common::fillIn(
          resources::translate("ResolverLocator", "%1\nThe sign-in could not be given to yt-dlp: %2"),
          {failure, error}));
      return;
    }
    resolve(true);
  });
}

void ResolverLocator::onResolved(ProcessRun run, bool signedIn) {
  // The cookies file goes as soon as the resolver has ended, whatever it answered.
  cookieFile_.remove();
  std::string message = resolverRunFailure(run, resolverTimeLimitMs());
  if (run.end != ProcessRun::End::Exited) return fail(message);
  if (!message.empty()) {
    const std::string warning = explainingWarning(run.errors);
    if (!warning.empty() && warning != message) message += "\n" + warning;
    const std::string advice = resolverAdvice(setup_, page_, run.errors);
    if (!advice.empty()) message += "\n" + advice;
    // A sign-in wall or a bot check: once more with the profile's sign-in.
    if (!signedIn && !cookiesAsked_ && needsSignIn(run.errors)) return resolveSignedIn(message);
    return fail(message);
  }
  if (run.outputTooLong)
    return fail(
        resources::translate("ResolverLocator", "yt-dlp gave no usable answer: the output is too large"));
  // The answer is parsed once, for the stream and for what it says of the video.
  ResolverDocumentRead read = readResolverDocument(run.output);
  ResolverAnswer answer = read.document ? chooseStream(*read.document)
                                        : ResolverAnswer{.found = false, .stream = {}, .error = read.why};
  if (!answer.found)
    return fail(common::fillIn(resources::translate("ResolverLocator", "yt-dlp gave no usable answer: %1"),
                               {answer.error}));
  ResolvedStream& stream = answer.stream;
  const std::string ext = "." + (stream.ext.empty() ? std::string("video") : stream.ext);
  std::string fileName = titleToFileName(stream.title, ext);
  if (fileName.empty()) fileName = "get_video" + ext;
  finish({.status = LocatorResult::Status::Found,
          .stream = {.url = stream.url,
                     .fileName = std::move(fileName),
                     .title = stream.title,
                     .headers = std::move(stream.headers),
                     .downloadOnly = false,
                     .chunkSize = stream.chunkSize,
                     .segmented = stream.segmented,
                     .durationSeconds = stream.durationSeconds,
                     .cookies = std::move(stream.cookies),
                     .metadata = readVideoMetadata(*read.document, stream.url)},
          .message = {}});
}

void ResolverLocator::fail(std::string message) {
  finish(failure(withoutCookieValues(std::move(message))));
}

void ResolverLocator::finish(LocatorResult result) {
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(std::move(result));
}

// A cookie's value never reaches a message, even where the resolver quoted one.
std::string ResolverLocator::withoutCookieValues(std::string text) const {
  for (const platform::BrowserCookie& cookie : givenCookies_) {
    if (cookie.value.size() < 4) continue;
    for (std::size_t at = text.find(cookie.value); at != std::string::npos; at = text.find(cookie.value, at))
      text.replace(at, cookie.value.size(), "(hidden)");
  }
  return text;
}

}  // namespace download
