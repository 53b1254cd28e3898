// Where clipwave-cli writes: standard error, a terminal or not. On a terminal one line at a time can
// be drawn in place (a progress line redrawn with a carriage return, cut to the terminal's width);
// without one every line is plain. --quiet keeps only the messages.
#pragma once

#include "common/FrontEnd.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cli {

class Terminal {
 public:
  // Writes to `fd`; asks its questions on standard input when both are terminals.
  Terminal(int fd, bool quiet);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Standard input holds something else (a list of addresses): answers are read from /dev/tty, and
  // without one nothing is asked.
  void answerFromTty();

  bool isTerminal() const { return terminal_; }
  bool quiet() const { return quiet_; }
  bool canAsk() const;  // questions can be asked and answered here

  // A progress line that stays (nothing with --quiet).
  void line(const std::string& text);
  // A message: always shown, "clipwave-cli: " first.
  void message(const std::string& text);
  // On a terminal (and without --quiet): replaces the line drawn in place with `text`.
  void drawInPlace(const std::string& text);
  // Ends the line drawn in place, which stays as it was last drawn.
  void endInPlace();
  // Asks `question` on the terminal without waiting: the answer is read when the terminal has it (a notifier
  // on its descriptor), and `answered` gets it from the event loop: true for an answer starting with y or
  // Y, false for anything else and for the end of input. Destroying the returned question stops waiting, ends
  // the question's line and gives no answer (a stop signal ends the job that asked). While a question waits,
  // nothing is drawn in place, and a line or message written meanwhile is followed by the question again.
  std::unique_ptr<common::PendingQuestion> askLater(const std::string& question,
                                                    std::function<void(bool yes)> answered);

  // The terminal's width in columns (80 when unknown).
  int columns() const;

 private:
  class Question;

  void write(const std::string& text);
  void writeLine(const std::string& text);

  int fd_;
  int answerFd_;  // where answers are read; -1: nowhere
  bool ownAnswerFd_ = false;
  bool terminal_;
  bool quiet_;
  bool inPlace_ = false;  // a line is drawn in place and not yet ended
  std::string prompt_;    // the question waiting for its answer, as written; empty: none
};

// `text` on one line: every run of line breaks becomes one blank, other control characters blanks.
std::string oneLine(const std::string& text);

}  // namespace cli
