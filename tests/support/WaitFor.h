// The tests' one wait: waitFor() runs the thread's events until `condition` holds or `limitMs` milliseconds
// have passed, and says whether it holds. The condition is looked at each time the events queued so far
// have been handled, and every few milliseconds for what changes outside this thread (a file, a process).
// It is not the program's synchronous wait: a test that proves a path never waits synchronously may use it.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace testing_support {

inline bool waitFor(const std::function<bool()>& condition, int limitMs = 5000) {
  if (condition()) return true;
  QEventLoop loop;
  const auto look = [&] {
    if (condition()) loop.quit();
  };
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                   look);
  QTimer outside;
  QObject::connect(&outside, &QTimer::timeout, &loop, look);
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.quit(); });
  outside.start(5);
  limit.start(limitMs);
  loop.exec();
  return condition();
}

// Runs the thread's events for `ms` milliseconds; with 0, handles what is queued now and returns.
inline void pumpEvents(int ms = 0) {
  if (ms <= 0) {
    QCoreApplication::processEvents();
    return;
  }
  waitFor([] { return false; }, ms);
}

}  // namespace testing_support
