// A locator that answers what the test says, when it says (or never), and keeps a log of what was asked of
// it: the one stand-in for the page rules and the resolver in the tests that run a search or a job.
#pragma once

#include "download/StreamSearch.h"
#include "download/sites/StreamLocator.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// What a scripted locator was asked, held by the test.
struct LocatorLog {
  std::vector<std::string> started;  // the pages it was asked to search
  int stopped = 0;
  bool oneAttempt = false;  // told that another search runs beside it
  int answered = 0;         // answers it gave
};

// It answers `answer` (nullopt: never) `afterMs` after start(). With `answersAfterStop`, the answer is
// already on its way when stop() comes: it is sent from that object's timer (which outlives the locator), not
// held back by stop(), and whoever stopped the locator must drop it.
class ScriptedLocator final : public download::StreamLocator {
 public:
  ScriptedLocator(std::optional<download::LocatorResult> answer, LocatorLog* log, int afterMs = 0,
                  QObject* answersAfterStop = nullptr)
      : answer_(std::move(answer)), log_(log), afterMs_(afterMs), answersAfterStop_(answersAfterStop) {}

  void start(const std::string& page, Done done) override {
    if (log_ != nullptr) log_->started.push_back(page);
    if (!answer_) return;
    QObject* sender = answersAfterStop_ != nullptr ? answersAfterStop_ : context_.get();
    QTimer::singleShot(afterMs_, sender, [log = log_, answer = *answer_, done = std::move(done)] {
      if (log != nullptr) ++log->answered;
      done(answer);
    });
  }
  void stop() override {
    if (log_ != nullptr) ++log_->stopped;
    context_.reset();  // what was not yet sent is not sent
  }
  void limitToOneAttempt() override {
    if (log_ != nullptr) log_->oneAttempt = true;
  }

 private:
  std::optional<download::LocatorResult> answer_;
  LocatorLog* log_;
  int afterMs_;
  QObject* answersAfterStop_;
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

// A factory of scripted locators; each one made writes into `log` when given.
inline download::LocatorFactory scriptedLocator(std::optional<download::LocatorResult> answer,
                                                LocatorLog* log = nullptr, int afterMs = 0,
                                                QObject* answersAfterStop = nullptr) {
  return [answer = std::move(answer), log, afterMs, answersAfterStop] {
    return std::unique_ptr<download::StreamLocator>(
        std::make_unique<ScriptedLocator>(answer, log, afterMs, answersAfterStop));
  };
}

// A locator that never answers: the search stays on until it is stopped.
inline download::LocatorFactory silentLocator(LocatorLog* log = nullptr) {
  return scriptedLocator(std::nullopt, log);
}

// The answers a locator gives.
inline download::LocatorResult foundStream(download::FoundStream stream) {
  return {.status = download::LocatorResult::Status::Found, .stream = std::move(stream), .message = {}};
}
inline download::LocatorResult foundStream(const std::string& url, const std::string& fileName = "v.mp4",
                                           const std::string& title = {}) {
  return foundStream(
      {.url = url, .fileName = fileName, .title = title, .headers = {}, .downloadOnly = false});
}
inline download::LocatorResult locatorEnd(download::LocatorResult::Status status, std::string message = {}) {
  return {.status = status, .stream = {}, .message = std::move(message)};
}

}  // namespace testing_support
