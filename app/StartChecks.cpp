#include "app/StartChecks.h"

#include "common/Addresses.h"
#include "common/FrontEnd.h"
#include "common/SiteConfig.h"
#include "download/sites/PlaylistProbe.h"
#include "download/sites/ResolverProgram.h"
#include "platform/Paths.h"
#include "resources/Strings.h"
#include "resources/Translations.h"

#include <filesystem>
#include <system_error>

namespace app {
namespace {

// A notice about the request's `item` (its address or file; empty before one is given).
void notice(const std::string& text, const std::string& item = std::string()) {
  common::frontEnd().notice(item, text);
}

// The page address, normalised, or the local file; nothing when the address is not a video page or the file
// does not exist (after saying so).
std::optional<std::string> sourceOf(const StartInput& input) {
  if (input.source == StartInput::Source::PageAddress) {
    // Other sites' pages are taken while the stream resolver is there to read them.
    if (!common::isVideoPageUrl(input.address) &&
        !(common::isWebAddress(input.address) && download::isResolverEnabled())) {
      notice(enterUrlLikeText(), input.address);
      return std::nullopt;
    }
    return common::normalizeVideoUrl(input.address);
  }
  if (!platform::fileExists(input.localFile)) {
    notice(resources::loadString(resources::StringId::CheckVideoFile), input.localFile);
    return std::nullopt;
  }
  return input.localFile;
}

// True when converting the local file `source` would write the audio file over it (the same file, by
// any name or link), whatever the overwrite answer would be.
bool convertsOntoItself(const download::JobInput& job) {
  std::filesystem::path audio = std::filesystem::path(job.source).filename();
  audio.replace_extension(job.targetExt);
  std::error_code error;
  return std::filesystem::equivalent(job.source, std::filesystem::path(job.outputFolder) / audio, error);
}

}  // namespace

ListPlace ListPlace::of(std::size_t index, std::size_t count, std::string album) {
  return {.trackNumber = static_cast<int>(index + 1),
          .trackCount = static_cast<int>(count),
          .album = std::move(album)};
}

download::JobInput fillJobInput(std::string source, download::RequestMode mode, const RequestChoices& choices,
                                const ListPlace& list) {
  const common::AudioFormat* format = common::audioFormatAt(choices.formatIndex);
  download::JobInput job;
  job.source = std::move(source);
  job.mode = mode;
  job.outputFolder = choices.outputFolder;
  job.targetExt = format != nullptr ? std::string(format->extension) : std::string();
  job.convertArgs = format != nullptr ? std::string(format->converterArgs) : std::string();
  job.originalAudio = format != nullptr && format->keepsStream;
  job.splitChapters = choices.splitChapters;
  job.evenLoudness = choices.evenLoudness;
  job.trackNumber = list.trackNumber;
  job.trackCount = list.trackCount;
  job.album = list.album;
  return job;
}

bool ensureOutputFolder(const std::string& folder) {
  if (platform::directoryExists(folder)) return true;
  if (!common::frontEnd().confirmCreateFolder(folder)) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return platform::directoryExists(folder);
}

bool asksForList(const std::string& address) {
  return download::mayHoldPlaylist(address) && download::isResolverEnabled();
}

StartCheck checkStart(const StartInput& input) {
  StartCheck check;
  if (input.source == StartInput::Source::PageAddress && input.address.empty()) {
    notice(resources::loadString(resources::StringId::EnterVideoUrl));
    return check;
  }
  if (input.source == StartInput::Source::LocalFile && input.localFile.empty()) {
    notice(resources::loadString(resources::StringId::SelectLocalFile));
    return check;
  }
  check.outputFolder = input.outputFolder;
  if (!ensureOutputFolder(input.outputFolder)) return check;
  std::optional<std::string> source = sourceOf(input);
  if (!source) return check;
  download::JobInput job =
      fillJobInput(std::move(*source),
                   input.source == StartInput::Source::PageAddress ? download::RequestMode::DownloadConvert
                                                                   : download::RequestMode::ConvertLocalFile,
                   {.outputFolder = input.outputFolder,
                    .formatIndex = input.formatIndex,
                    .splitChapters = input.splitChapters,
                    .evenLoudness = input.evenLoudness},
                   input.list);
  if (job.mode == download::RequestMode::ConvertLocalFile && convertsOntoItself(job)) {
    notice(resources::translate("StartChecks",
                                "The audio file would replace the video file itself: choose "
                                "another output folder or format."),
           job.source);
    return check;
  }
  check.job = std::move(job);
  return check;
}

std::string enterUrlLikeText() {
  // The string table holds the text with the real site's example; a configured site brings its own.
  std::string text = resources::loadString(resources::StringId::EnterUrlLike);
  const std::string realExample = common::SiteConfig().sites().front().examplePage;
  if (text.size() >= realExample.size() &&
      text.compare(text.size() - realExample.size(), realExample.size(), realExample) == 0) {
    text.replace(text.size() - realExample.size(), realExample.size(), common::homeSite().examplePage);
  }
  return text;
}

}  // namespace app
