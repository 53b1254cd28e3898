// The search stage over scripted locators: both searches asked at once, the first stream wins and the other
// search is stopped, a failure of both told with the resolver's words, and Stop ending either search.
#include "common/SiteConfig.h"
#include "download/StreamSearch.h"
#include "download/sites/PageRules.h"
#include "support/ScriptedLocator.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QObject>

#include <optional>
#include <string>

namespace {

using download::JobOutcome;
using download::LocatorResult;
using testing_support::foundStream;
using testing_support::locatorEnd;
using testing_support::LocatorLog;
using testing_support::scriptedLocator;

const std::string kSitePage = "http://www.youtube.com/watch?v=abc";
const std::string kGooglePage = "http://video.google.com/videoplay?docid=1";
const std::string kOtherPage = "https://videos.example/clip/7";

// One way of searching in a row: what it answers (nullopt: never) and when.
struct Way {
  std::optional<LocatorResult> answer;
  int afterMs = 0;
};
Way answers(LocatorResult answer, int afterMs = 0) {
  return {.answer = std::move(answer), .afterMs = afterMs};
}
Way never() {
  return {.answer = std::nullopt, .afterMs = 0};
}

TEST(StreamSearchTest, TheFirstStreamWinsOrTheReasonThereIsNoneIsTold) {
  using S = LocatorResult::Status;
  using Cause = JobOutcome::Cause;
  common::SiteConfig::reset();
  const std::string age = download::ageVerificationNotice();
  const struct {
    const char* name;
    std::string page;
    std::optional<Way> pageRules;  // nullopt: no page rules at all
    std::optional<Way> resolver;   // nullopt: no resolver at all
    // What the search ends with: the stream's address, or the cause and message.
    std::string url;
    Cause cause;
    std::string message;
  } rows[] = {
      // Both searches run at once on a site's page; the first stream wins, and a failure of both is told
      // with the resolver's words (the age notice once the resolver has failed too).
      {"site page, found by its rules", kSitePage, answers(foundStream("http://v/1", "a.flv")),
       answers(locatorEnd(S::Failed)), "http://v/1", Cause::None, ""},
      {"site page, then the resolver", kSitePage, answers(locatorEnd(S::NotFound)),
       answers(foundStream("http://v/2", "b.mp4")), "http://v/2", Cause::None, ""},
      {"the resolver first, the page rules never", kSitePage, never(), answers(foundStream("http://r/1"), 10),
       "http://r/1", Cause::None, ""},
      {"the page rules first", kSitePage, answers(foundStream("http://p/1"), 10),
       answers(foundStream("http://r/1"), 5000), "http://p/1", Cause::None, ""},
      {"the page rules find nothing, the resolver later", kSitePage, answers(locatorEnd(S::NotFound), 5),
       answers(foundStream("http://r/1"), 50), "http://r/1", Cause::None, ""},
      {"site page, both find nothing", kSitePage, answers(locatorEnd(S::NotFound)),
       answers(locatorEnd(S::Failed, "ERROR: gone")), "", Cause::ResolverFailed, "ERROR: gone"},
      {"both fail, the page rules last: the resolver's reason", kSitePage,
       answers(locatorEnd(S::NotFound), 50), answers(locatorEnd(S::Failed, "ERROR: gone"), 5), "",
       Cause::ResolverFailed, "ERROR: gone"},
      {"the page unreadable, the resolver fails", kSitePage, answers(locatorEnd(S::Unreadable), 5),
       answers(locatorEnd(S::Failed, "ERROR: x"), 20), "", Cause::ResolverFailed, "ERROR: x"},
      {"the age page, the resolver finds it", kSitePage, answers(locatorEnd(S::AgeRestricted)),
       answers(foundStream("http://v/3", "c.mp4")), "http://v/3", Cause::None, ""},
      {"the age page, then the resolver finds it", kSitePage, answers(locatorEnd(S::AgeRestricted), 5),
       answers(foundStream("http://r/1"), 50), "http://r/1", Cause::None, ""},
      {"the age page, the resolver fails", kSitePage, answers(locatorEnd(S::AgeRestricted)),
       answers(locatorEnd(S::Failed, "x")), "", Cause::AgeRestricted, age},
      {"the age page, the resolver fails later", kSitePage, answers(locatorEnd(S::AgeRestricted), 5),
       answers(locatorEnd(S::Failed, "ERROR: x"), 50), "", Cause::AgeRestricted, age},
      {"refused by the browser, the resolver finds it", kSitePage,
       answers(locatorEnd(S::Refused, "engine missing")), answers(foundStream("http://v/3", "c.mp4")),
       "http://v/3", Cause::None, ""},
      // Without the resolver the page rules' own end is told.
      {"site page without a resolver", kSitePage, answers(locatorEnd(S::NotFound)), std::nullopt, "",
       Cause::NoStreamFound, "Unable get html from " + kSitePage},
      {"no resolver: the page rules' own end, later", kSitePage, answers(locatorEnd(S::NotFound), 5),
       std::nullopt, "", Cause::NoStreamFound, "Unable get html from " + kSitePage},
      {"unreadable text without a resolver", kSitePage, answers(locatorEnd(S::Unreadable)), std::nullopt, "",
       Cause::PageUnreadable, "Unable get html from the url. Please try again later!"},
      // Another site's page is the resolver's alone.
      {"other site, resolver finds it", kOtherPage, answers(foundStream("http://v/9", "x.mp4")),
       answers(foundStream("http://v/4", "d.webm")), "http://v/4", Cause::None, ""},
      {"other site, resolver fails with its words", kOtherPage, std::nullopt,
       answers(locatorEnd(S::Failed, "ERROR: private")), "", Cause::ResolverFailed, "ERROR: private"},
      {"other site, the page rules would be first: the resolver alone", kOtherPage,
       answers(foundStream("http://p/1"), 1), answers(locatorEnd(S::Failed, "ERROR: y"), 5), "",
       Cause::ResolverFailed, "ERROR: y"},
      {"other site without a resolver", kOtherPage, std::nullopt, std::nullopt, "", Cause::NoStreamFound,
       "Unable get html from " + kOtherPage},
      {"a Google Video page stays download-only", kGooglePage, never(), answers(foundStream("http://r/1"), 5),
       "http://r/1", Cause::None, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LocatorLog pageLog, resolverLog;
    download::StreamSearch search(
        row.pageRules ? scriptedLocator(row.pageRules->answer, &pageLog, row.pageRules->afterMs) : nullptr,
        row.resolver ? scriptedLocator(row.resolver->answer, &resolverLog, row.resolver->afterMs) : nullptr);
    std::optional<download::SearchResult> result;
    search.start(row.page, [&](download::SearchResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value()) << "never told inside start()";
    ASSERT_TRUE(testing_support::waitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->found, !row.url.empty());
    EXPECT_EQ(result->stream.url, row.url);
    EXPECT_EQ(result->cause, row.cause);
    EXPECT_EQ(result->message, row.message);
    if (row.cause == Cause::AgeRestricted) {
      EXPECT_NE(result->message.find("verify you are 18 or older"), std::string::npos);
    }
    const bool sitePage = row.page != kOtherPage;
    EXPECT_EQ(pageLog.started.size(), sitePage && row.pageRules ? 1u : 0u);
    EXPECT_EQ(resolverLog.started.size(), row.resolver ? 1u : 0u);
    // Beside the resolver the page rules try once; the search that lost was stopped.
    EXPECT_EQ(pageLog.oneAttempt, sitePage && row.pageRules && row.resolver);
    if (result->found && sitePage && row.pageRules && row.resolver) {
      const bool resolverWon = row.resolver->answer && row.url == row.resolver->answer->stream.url;
      EXPECT_EQ((resolverWon ? pageLog : resolverLog).stopped, 1);
    }
    EXPECT_EQ(result->stream.downloadOnly, row.page == kGooglePage);
  }
}

// Stop ends the search at whichever way is still looking, and nothing is told afterwards: not even an answer
// that was already on its way when Stop came.
TEST(StreamSearchTest, StopEndsEitherSearchWithoutAWord) {
  for (const bool inResolver : {false, true}) {
    SCOPED_TRACE(inResolver ? "resolver" : "page rules");
    QObject onItsWay;  // sends the late answers; outlives the locators
    LocatorLog pageLog, resolverLog;
    // The page rules find nothing at once when the resolver is the one stopped; the way stopped answers a
    // stream 100 ms after it started, Stop or no Stop.
    download::StreamSearch search(
        inResolver ? scriptedLocator(locatorEnd(LocatorResult::Status::NotFound), &pageLog)
                   : scriptedLocator(foundStream("http://p/1"), &pageLog, 100, &onItsWay),
        scriptedLocator(foundStream("http://r/1"), &resolverLog, inResolver ? 100 : 20000,
                        inResolver ? &onItsWay : nullptr));
    bool told = false;
    search.start(kSitePage, [&](download::SearchResult) { told = true; });
    if (inResolver) {
      ASSERT_TRUE(testing_support::waitFor([&] { return pageLog.answered == 1; }, 5000));
    }
    search.stop();
    LocatorLog& stopped = inResolver ? resolverLog : pageLog;
    ASSERT_TRUE(testing_support::waitFor([&] { return stopped.answered == 1; }, 5000))
        << "the late answer came";
    testing_support::pumpEvents();
    EXPECT_FALSE(told);
    EXPECT_EQ(stopped.stopped, 1);
  }
}

}  // namespace
