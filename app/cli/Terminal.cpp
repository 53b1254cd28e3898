#include "app/cli/Terminal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace cli {
namespace {

constexpr std::size_t kLongestAnswer = 64;

bool isYes(const std::string& answer) {
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace

// A question waiting on the terminal: the notifier reads what was typed once the terminal has it (a whole
// line, in the terminal's usual line mode), so the event loop never waits in read().
class Terminal::Question final : public common::PendingQuestion {
 public:
  Question(Terminal& terminal, int fd, std::function<void(bool)> answered)
      : terminal_(terminal), notifier_(fd, QSocketNotifier::Read), answered_(std::move(answered)) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readSome(); });
  }
  ~Question() override {
    if (waiting_) end();
  }

 private:
  void readSome() {
    char buffer[256];
    const ssize_t n = ::read(notifier_.socket(), buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;  // asked again when there is something
    if (n <= 0) {                                              // the end of input (or a read error): no
      end();
      deliver(false);
      return;
    }
    for (ssize_t k = 0; k < n; ++k) {
      if (buffer[k] == '\n') {
        notifier_.setEnabled(false);
        waiting_ = false;
        terminal_.prompt_.clear();  // the line typed ended the question's line
        deliver(isYes(line_));
        return;
      }
      if (line_.size() < kLongestAnswer) line_.push_back(buffer[k]);
    }
  }
  // The answer goes to the event loop, where whoever gets it may destroy this question; a question destroyed
  // first gives none.
  void deliver(bool yes) {
    QMetaObject::invokeMethod(
        &notifier_, [answered = answered_, yes] { answered(yes); }, Qt::QueuedConnection);
  }
  // Stops waiting; the cursor, left after the question, goes to the next line.
  void end() {
    notifier_.setEnabled(false);
    waiting_ = false;
    terminal_.prompt_.clear();
    terminal_.write("\n");
  }

  Terminal& terminal_;
  QSocketNotifier notifier_;
  std::function<void(bool)> answered_;
  std::string line_;
  bool waiting_ = true;
};

Terminal::Terminal(int fd, bool quiet)
    : fd_(fd), answerFd_(STDIN_FILENO), terminal_(::isatty(fd) == 1), quiet_(quiet) {}

Terminal::~Terminal() {
  if (ownAnswerFd_) ::close(answerFd_);
}

void Terminal::answerFromTty() {
  if (ownAnswerFd_) return;
  answerFd_ = terminal_ ? ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1;
  ownAnswerFd_ = answerFd_ >= 0;
}

bool Terminal::canAsk() const {
  return terminal_ && answerFd_ >= 0 && ::isatty(answerFd_) == 1;
}

int Terminal::columns() const {
  struct winsize size {};
  if (terminal_ && ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void Terminal::write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write to: nothing more can be said
    done += static_cast<std::size_t>(n);
  }
}

void Terminal::line(const std::string& text) {
  if (quiet_) return;
  endInPlace();
  writeLine(text);
}

void Terminal::message(const std::string& text) {
  endInPlace();
  writeLine("clipwave-cli: " + text);
}

// A line written while a question waits comes below the question, which is asked again after it.
void Terminal::writeLine(const std::string& text) {
  if (prompt_.empty()) {
    write(text + "\n");
    return;
  }
  write("\n" + text + "\n" + prompt_);
}

void Terminal::drawInPlace(const std::string& text) {
  if (quiet_ || !terminal_ || !prompt_.empty()) return;
  // A line longer than the terminal would wrap, and the carriage return would then redraw only its end.
  const std::size_t width = static_cast<std::size_t>(columns() - 1);
  std::string shown = text.size() > width ? text.substr(0, width) : text;
  write("\r" + shown + "\x1b[K");
  inPlace_ = true;
}

void Terminal::endInPlace() {
  if (!inPlace_) return;
  inPlace_ = false;
  write("\n");
}

std::unique_ptr<common::PendingQuestion> Terminal::askLater(const std::string& question,
                                                            std::function<void(bool yes)> answered) {
  endInPlace();
  prompt_ = question + " [y/N] ";
  write(prompt_);
  if (answerFd_ < 0) {
    // Nowhere to read an answer from: no, as at the end of input.
    prompt_.clear();
    write("\n");
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [answered = std::move(answered)] { answered(false); },
        Qt::QueuedConnection);
    return nullptr;
  }
  return std::make_unique<Question>(*this, answerFd_, std::move(answered));
}

std::string oneLine(const std::string& text) {
  std::string result;
  bool pendingBlank = false;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      pendingBlank = !result.empty();
      continue;
    }
    if (pendingBlank && !result.empty() && result.back() != ' ') result.push_back(' ');
    pendingBlank = false;
    result.push_back(static_cast<unsigned char>(c) < ' ' || c == 0x7F ? ' ' : c);
  }
  return result;
}

}  // namespace cli
