// What is known and learnt of the resolver program (yt-dlp): which program is asked, whether it may be asked,
// how long it is given, and, at its first use in a run, its version (`--version`) and the JavaScript runtime
// found on PATH for it (deno, node from version 20, quickjs, bun): versions that take `--js-runtimes` are
// given the runtime found, which today's YouTube needs. What was learnt is kept for as long as the same
// program file is found on the same PATH. The help told with a failure that comes from the program itself
// (too old, no runtime, no scripts) is made here too.
#pragma once

#include "download/sites/ResolverProcess.h"

#include <functional>
#include <optional>
#include <string>

namespace download {

// The program asked: $CLIPWAVE_YTDLP when set, else "yt-dlp" (looked up on PATH).
std::string resolverProgram();

// True when pages may be sent to the resolver: CLIPWAVE_RESOLVER is not "off" and the program is there.
bool isResolverEnabled();

// The time limit in milliseconds: CLIPWAVE_RESOLVER_TIMEOUT seconds when set to a whole number of 1 and
// more, else 90 seconds.
int resolverTimeLimitMs();

// What a run of the program learnt of it at its first use: its version and the runtime it is given.
struct ResolverSetup {
  std::string version;  // as `--version` printed it ("2025.11.12"); empty when it said nothing usable
  bool takesJsRuntimes = false;  // the version knows `--js-runtimes`
  std::string runtime;           // "NAME:PATH" for `--js-runtimes`; empty when none was found (or not asked)
  std::string runtimeNote;  // a runtime that was found but cannot serve ("node 18.19.0 is older than 20")
};

// Versions of yt-dlp from this date on take `--js-runtimes` and need a runtime for YouTube.
bool takesJsRuntimes(const std::string& version);

// What was learnt of `program` before, while it is the same file on the same PATH.
std::optional<ResolverSetup> knownResolverSetup(const std::string& program);

// Forgets what was learnt of the program, so that the next use asks again (tests).
void forgetResolverSetup();

// The options that give the program its runtime; none when it takes none or none was found.
std::vector<std::string> runtimeArguments(const ResolverSetup& setup);

// The help added to a failure: the program's version when it is too old, a missing runtime, missing
// scripts; empty when there is none to give. `errors` is the program's error output; `page` the address
// it was given (a site whose pages need a runtime is told so).
std::string resolverAdvice(const ResolverSetup& setup, const std::string& page, const std::string& errors);

// Learns the program's setup: its version, then the first runtime on PATH that can serve. Reports once,
// from the event loop, unless stop() comes first; what it learnt is kept for knownResolverSetup. A program
// that cannot be run, or gives no answer in time, ends the probe with the run's failure.
class ResolverProgramProbe {
 public:
  using Done = std::function<void(ResolverSetup setup, std::string failure)>;

  void start(const std::string& program, Done done);
  void stop();

 private:
  void onVersion(const ProcessRun& run);
  void probeRuntimes(std::size_t next);
  void onNodeVersion(const ProcessRun& run, const std::string& path, std::size_t next);
  void finish(std::string failure);

  std::string program_;
  ResolverSetup setup_;
  Done done_;
  ResolverProcess process_;
};

}  // namespace download
