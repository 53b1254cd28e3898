// The conversion object: runs the converter "ffmpeg" as a child process whose standard input,
// output and error are pipes, watches it with a ConvertWatcher, and reports progress and the end of
// the run to the order's notifyTarget by posting ConvertProgress records. Each job has one of its own; it
// asks nothing: whether an existing audio file is replaced comes with the order.
//
// Everything here runs on the thread that created the object (the main thread). run() raises
// ConvertError when the converter cannot be started; the end of a run is always a record:
// Status::Ok (output written, or an existing file kept), Status::Failed (with the converter's
// error line, or the signal that ended it) or Status::InUse.
//
// A run may be fed: the converter then reads its input from its standard input ("pipe:0"), which the
// program writes as the video's bytes arrive (writeInput) and closes once the video is whole (closeInput).
// The writes never block: a full pipe takes nothing, and the inputWritable callback follows once it has room,
// so the converter's pace holds the writer back without any buffer of its own here.
//
// The converter writes a temporary file beside the output file, which takes the output's name only once
// the converter has ended well: a failed or stopped run leaves no output, and an older file that the
// user agreed to replace is replaced by a finished one only. The converter gets no terminal input:
// "-nostdin", and a standard input that is empty and at its end (or the video, when fed), so nothing it might
// ask can block.
#pragma once

#include "convert/ConvertProgress.h"
#include "convert/ConvertWatcher.h"
#include "convert/ConverterCommand.h"
#include "convert/OutputParser.h"
#include "platform/ChildProcess.h"
#include "platform/Messages.h"

#include <QSocketNotifier>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// One run's order: what to convert into what, and where its records go.
struct ConvertOrder {
  std::string inputFile{};   // full path of the video (with feedInput only the name shown for it)
  std::string outputFile{};  // full path of the audio file to write
  std::string arguments{};   // the format's argument fragment, ending with a blank
  ExtraWords extraWords{};   // a part of the input to take, a filter, a network input's options
  // For an input read over the network (an HLS or DASH playlist): the length the resolver gave, its options
  // being in `extraWords.beforeInput`. A run that reports a segment it could not fetch, or whose output stays
  // more than kShortOutputSeconds shorter than that length, has failed even when the converter ends well. 0
  // for a file.
  double expectedDurationSeconds = 0;
  // The converter reads its input from its standard input, written with writeInput().
  bool feedInput = false;
  // An existing outputFile is replaced (the user was asked before, and agreed). Otherwise it is kept: nothing
  // runs, and the end record says Ok at once.
  bool replaceExisting = false;
  platform::MailboxRef<ConvertProgress> notifyTarget{};  // receives the progress and the end record
};

class ConvertProcess {
 public:
  static constexpr std::int64_t kShortOutputSeconds = 2;

  ConvertProcess();
  ~ConvertProcess();  // a run still going is stopped as by kill()
  ConvertProcess(const ConvertProcess&) = delete;
  ConvertProcess& operator=(const ConvertProcess&) = delete;

  // Stops a run still going, then starts the converter and its watcher for `order`. An existing output file
  // that the order does not replace, or that is in use, ends the run at once with its end record.
  void run(ConvertOrder order);
  // Stops a run at once: the converter is ended and reaped, the watcher stopped, the pipes closed.
  // Does nothing unless active. Nothing is posted. The exit code cannot be imposed on Linux.
  void kill(int exitCode);
  // A run was started and not killed; a run that ended by itself leaves it set.
  bool active() const { return active_; }
  const ConvertOrder& order() const { return order_; }  // of the last run

  // Called (from the event loop) when the input pipe of a fed run, found full by writeInput(), has room
  // again.
  void setInputWritable(std::function<void()> inputWritable) { inputWritable_ = std::move(inputWritable); }
  // Of a fed run: writes at most `len` bytes of the input without blocking. The count taken; 0 when the
  // pipe is full (the inputWritable callback follows once it has room); -1 when the converter reads no more
  // (it ended, or closed its input) or the run is not fed.
  std::int64_t writeInput(const char* data, std::size_t len);
  // The input is complete: the converter reads its end.
  void closeInput();
  bool inputOpen() const { return stdinWrite_ >= 0; }
  // Bytes the pipe holds at most while the converter is slower than the writer.
  static constexpr int kInputPipeBytes = 1024 * 1024;

  // Turns one chunk of the converter's output into progress records, posted to the order's notifyTarget.
  void parseOutput(std::string_view chunk);
  // Where parseOutput() posts outside a run (output fed by hand); a run takes its order's.
  void setNotifyTarget(platform::MailboxRef<ConvertProgress> target) {
    order_.notifyTarget = std::move(target);
  }

  const std::string& commandLine() const { return commandLine_; }  // of the last run started
  // The file the converter of the current run writes, renamed to outputFile once it has ended well;
  // empty when no run is going.
  const std::string& partialFile() const { return partialFile_; }
  pid_t processId() const { return child_.pid(); }  // 0 when no converter runs
  std::int64_t duration() const { return durationSeconds_; }

 private:
  friend class ConvertWatcher;
  class OutputReader;

  void readStdout();
  void readStderr();
  void readPipe(int fd, const char* errorPrefix);
  void finish();
  void postEnd(ConvertProgress::Status status, std::string message = {});
  void createPipes();
  void closePipes();
  void prepareInputPipe();
  void closeChildEnds();
  void stopRun();
  void removePartialFile();
  void onWatcherCall(const ConvertWatcher::Call& call);
  std::string failureOfRun(const platform::ChildExit& exit) const;

  ConvertOrder order_;
  bool active_ = false;
  std::function<void()> inputWritable_;
  int stdinRead_ = -1, stdinWrite_ = -1;
  int stdoutRead_ = -1, stdoutWrite_ = -1;
  int stderrRead_ = -1, stderrWrite_ = -1;
  std::uint32_t bytesAvailable_ = 0;
  platform::ChildProcess child_;
  std::unique_ptr<ConvertWatcher> watcher_;
  std::chrono::steady_clock::time_point startTime_;
  std::int64_t durationSeconds_ = 0;

  std::string commandLine_;
  std::string partialFile_;
  OutputLines output_;
  std::string lastErrorLine_;      // the converter's last line that was not a status line
  std::string segmentFailure_;     // the converter's first line about a segment it could not fetch
  std::int64_t lastPosition_ = 0;  // the position of the last "time=" line, in seconds
  std::vector<char> readBuffer_;
  std::unique_ptr<QSocketNotifier> inputNotifier_;      // the fed input's room, while it is awaited
  platform::Mailbox<ConvertWatcher::Call> mainThread_;  // receives the watcher's calls
};

}  // namespace convert
