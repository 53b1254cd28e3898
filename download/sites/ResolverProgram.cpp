#include "download/sites/ResolverProgram.h"

#include "common/SiteConfig.h"
#include "common/Text.h"
#include "net/http/UrlParts.h"
#include "resources/Translations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace download {
namespace {

const char* const kDefaultProgram = "yt-dlp";
constexpr int kProbeLimitMs = 10000;
const char* const kInstallNewer = "pipx install 'yt-dlp[default]'";

// The runtimes yt-dlp can use, in the order it recommends them: the name `--js-runtimes` takes and the
// program looked for on PATH.
struct Runtime {
  const char* name;
  const char* program;
};
constexpr Runtime kRuntimes[] = {{"deno", "deno"}, {"node", "node"}, {"quickjs", "qjs"}, {"bun", "bun"}};
constexpr int kOldestNode = 20;

bool isExecutableFile(const std::string& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// The full path of `name` on PATH (or `name` itself when it holds a '/'); empty when it is not there.
std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string file = dir + "/" + name;
    if (isExecutableFile(file)) return file;
    start = end + 1;
  }
  return {};
}

// What was learnt of the program, for as long as the same program file is found on the same PATH.
struct CachedSetup {
  std::string key;
  ResolverSetup setup;
};
CachedSetup& cachedSetup() {
  static CachedSetup cached;
  return cached;
}

std::string setupKey(const std::string& program) {
  const std::string file = findProgram(program);
  struct stat info {};
  if (file.empty() || ::stat(file.c_str(), &info) != 0) return {};
  const char* path = std::getenv("PATH");
  return file + "\n" + std::to_string(info.st_size) + "\n" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + "\n" + (path != nullptr ? path : "");
}

// The leading numbers of a version text ("2025.11.12.123456" -> 2025, 11, 12, 123456; "v20.1.0" -> 20, 1,
// 0); empty when it does not start with one.
std::vector<long> versionNumbers(std::string text) {
  std::vector<long> numbers;
  text = common::trim(text, common::Trim::Spaces);
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.erase(0, 1);
  std::size_t at = 0;
  while (at < text.size() && numbers.size() < 4) {
    std::size_t end = at;
    while (end < text.size() && end - at < 9 && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at) break;
    numbers.push_back(std::strtol(text.substr(at, end - at).c_str(), nullptr, 10));
    if (end >= text.size() || text[end] != '.') break;
    at = end + 1;
  }
  return numbers;
}

std::string firstLine(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  std::string line = common::trim(text.substr(0, end), common::Trim::Spaces);
  if (line.size() > 40) line.resize(40);
  return line;
}

bool containsAny(const std::string& text, std::initializer_list<const char*> needles) {
  for (const char* needle : needles)
    if (common::containsNoCase(text, needle)) return true;
  return false;
}

}  // namespace

std::string resolverProgram() {
  const char* chosen = std::getenv("CLIPWAVE_YTDLP");
  return chosen != nullptr && *chosen != '\0' ? chosen : kDefaultProgram;
}

bool isResolverEnabled() {
  const char* setting = std::getenv("CLIPWAVE_RESOLVER");
  if (setting != nullptr && std::string(setting) == "off") return false;
  return !findProgram(resolverProgram()).empty();
}

int resolverTimeLimitMs() {
  const char* setting = std::getenv("CLIPWAVE_RESOLVER_TIMEOUT");
  if (setting != nullptr) {
    char* end = nullptr;
    const long seconds = std::strtol(setting, &end, 10);
    if (end != setting && *end == '\0' && seconds >= 1 && seconds <= 3600)
      return static_cast<int>(seconds * 1000);
  }
  return 90 * 1000;
}

bool takesJsRuntimes(const std::string& version) {
  const std::vector<long> n = versionNumbers(version);
  if (n.size() < 3) return false;
  return std::vector<long>(n.begin(), n.begin() + 3) >= std::vector<long>{2025, 11, 12};
}

std::optional<ResolverSetup> knownResolverSetup(const std::string& program) {
  const std::string key = setupKey(program);
  if (key.empty() || cachedSetup().key != key) return std::nullopt;
  return cachedSetup().setup;
}

void forgetResolverSetup() {
  cachedSetup() = {};
}

std::vector<std::string> runtimeArguments(const ResolverSetup& setup) {
  if (!setup.takesJsRuntimes || setup.runtime.empty()) return {};
  return {"--js-runtimes", setup.runtime};
}

std::string resolverAdvice(const ResolverSetup& setup, const std::string& page, const std::string& errors) {
  const std::optional<common::Site> site = common::siteServing(page, http::splitAddress(page).host);
  const bool runtimeSite = site && site->needsJsRuntime;
  if (!setup.version.empty() && !setup.takesJsRuntimes) {
    return common::fillIn(
        runtimeSite
            ? resources::translate("ResolverLocator",
                                   "yt-dlp %1 is too old for today's YouTube: install a newer one with %2")
            : resources::translate("ResolverLocator",
                                   "yt-dlp %1 may be too old for this site: install a newer one with %2"),
        {setup.version, kInstallNewer});
  }
  if (setup.takesJsRuntimes && setup.runtime.empty() &&
      (runtimeSite || containsAny(errors, {"javascript runtime", "js runtime", "challenge solv"}))) {
    return resources::translate(
               "ResolverLocator",
               "yt-dlp found no JavaScript runtime, which today's YouTube needs: install deno, or "
               "node 20 or newer, quickjs or bun") +
           (setup.runtimeNote.empty() ? "" : " (" + setup.runtimeNote + ")");
  }
  if (containsAny(errors, {"solver script", "ejs:", "yt-dlp-ejs", "remote component"}))
    return common::fillIn(
        resources::translate("ResolverLocator",
                             "yt-dlp is missing its EJS scripts: install it with them, with %1"),
        {kInstallNewer});
  return {};
}

void ResolverProgramProbe::start(const std::string& program, Done done) {
  program_ = program;
  done_ = std::move(done);
  setup_ = {};
  const int limitMs = std::min(kProbeLimitMs, resolverTimeLimitMs());
  process_.start(program_, {program_, "--version"},
                 {.outputCap = 4096, .errorCap = 4096, .timeLimitMs = limitMs},
                 [this, limitMs](ProcessRun run) {
                   if (run.end != ProcessRun::End::Exited) {
                     finish(resolverRunFailure(run, limitMs));
                     return;
                   }
                   onVersion(run);
                 });
}

void ResolverProgramProbe::stop() {
  done_ = nullptr;
  process_.stop();
}

void ResolverProgramProbe::onVersion(const ProcessRun& run) {
  const std::string line = firstLine(run.output);
  if (run.exit.exited && run.exit.code == 0 && versionNumbers(line).size() >= 3) setup_.version = line;
  setup_.takesJsRuntimes = takesJsRuntimes(setup_.version);
  // Older versions know nothing of runtimes: none is looked for.
  probeRuntimes(setup_.takesJsRuntimes ? 0 : std::size(kRuntimes));
}

// The first runtime on PATH that can serve; node tells its version first.
void ResolverProgramProbe::probeRuntimes(std::size_t next) {
  for (; next < std::size(kRuntimes); ++next) {
    const Runtime& runtime = kRuntimes[next];
    const std::string path = findProgram(runtime.program);
    if (path.empty()) continue;
    if (std::string(runtime.name) == "node") {
      process_.start(path, {path, "--version"},
                     {.outputCap = 4096, .errorCap = 4096, .timeLimitMs = kProbeLimitMs},
                     [this, path, next](ProcessRun run) { onNodeVersion(run, path, next + 1); });
      return;
    }
    setup_.runtime = std::string(runtime.name) + ":" + path;
    break;
  }
  cachedSetup() = {setupKey(program_), setup_};
  finish({});
}

void ResolverProgramProbe::onNodeVersion(const ProcessRun& run, const std::string& path, std::size_t next) {
  const std::string line = firstLine(run.output);
  const std::vector<long> numbers = versionNumbers(line);
  if (run.end == ProcessRun::End::Exited && !numbers.empty() && numbers[0] >= kOldestNode) {
    setup_.runtime = "node:" + path;
    probeRuntimes(std::size(kRuntimes));
    return;
  }
  if (!numbers.empty())
    setup_.runtimeNote = common::fillIn(resources::translate("ResolverLocator", "node %1 is older than %2"),
                                        {line, std::to_string(kOldestNode)});
  probeRuntimes(next);
}

void ResolverProgramProbe::finish(std::string failure) {
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(setup_, std::move(failure));
}

}  // namespace download
