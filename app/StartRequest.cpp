#include "app/StartRequest.h"

#include "app/DownloadLauncher.h"
#include "common/Addresses.h"
#include "common/AudioFormats.h"
#include "common/FrontEnd.h"
#include "common/SiteConfig.h"
#include "common/Text.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "resources/Strings.h"
#include "resources/Translations.h"

#include <QtGlobal>

#include <cstring>
#include <unordered_set>
#include <vector>

namespace app {
namespace {

// The file filter of the local-file picker.
constexpr const char* kVideoFileFilter =
    QT_TRANSLATE_NOOP("StartRequest", "Flv files(*.flv)|*.flv| Any file(*.*)|*.*");

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find(separator, begin)) != std::string::npos; begin = end + 1) {
    parts.push_back(text.substr(begin, end - begin));
  }
  parts.push_back(text.substr(begin));
  return parts;
}

}  // namespace

std::optional<std::string> startRequest(QWidget* owner, const StartInput& input) {
  std::optional<std::string> folder;
  try {
    StartCheck check = checkStart(input);
    folder = std::move(check.outputFolder);
    if (check.job) showDownloadWindow(owner, *check.job);
  } catch (...) {
    // A failed request leaves nothing to report; the main window stays as it was.
  }
  return folder;
}

void showFiles(const std::string& outputFolder) {
  if (platform::directoryExists(outputFolder)) {
    platform::openFolder(outputFolder);
    return;
  }
  common::frontEnd().failure(outputFolder,
                             resources::loadString(resources::StringId::OutputDirMissing, {outputFolder}));
}

std::vector<std::string> selectLocalFiles() {
  return platform::currentDialogs().openFiles(
      std::string(), toPickerFilter(resources::translate("StartRequest", kVideoFileFilter)), std::string());
}

std::vector<std::string> addressesIn(const std::string& text) {
  std::vector<std::string> addresses;
  std::unordered_set<std::string> seen;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n\f\v", at);
    if (begin == std::string::npos) break;
    std::size_t end = text.find_first_of(" \t\r\n\f\v", begin);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(begin, end - begin);
    at = end;
    if ((common::isWebAddress(word) || common::isVideoPageUrl(word)) && seen.insert(word).second)
      addresses.push_back(std::move(word));
  }
  return addresses;
}

download::JobInput queuedInput(const std::string& item, RequestChoices choices, const ListPlace& list) {
  if (common::audioFormatAt(choices.formatIndex) == nullptr)
    choices.formatIndex = common::kDefaultAudioFormat;
  const bool file = platform::fileExists(item);
  return fillJobInput(file ? item : common::normalizeVideoUrl(item),
                      file ? download::RequestMode::ConvertLocalFile : download::RequestMode::DownloadConvert,
                      choices, list);
}

bool isQueueItem(const std::string& item) {
  return platform::fileExists(item) || common::isWebAddress(item) || common::isVideoPageUrl(item);
}

bool ensureQueueFolder(const std::string& folder) {
  if (folder.empty()) {
    common::frontEnd().failure(folder,
                               resources::loadString(resources::StringId::OutputDirMissing, {folder}));
    return false;
  }
  return ensureOutputFolder(folder);
}

std::string signInAddress(const std::string& typed) {
  for (const char* scheme : {"http://", "https://"}) {
    if (typed.size() > std::strlen(scheme) && common::startsWithNoCase(typed, scheme)) return typed;
  }
  return common::homeSite().signInPage;
}

std::string toPickerFilter(const std::string& filter) {
  const std::vector<std::string> parts = split(filter, '|');
  std::string result;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string text = common::trim(parts[i], common::Trim::Spaces);
    // The patterns usually repeat in the text itself: "Flv files(*.flv)" shows as "Flv files".
    const std::size_t open = text.rfind('(');
    if (open != std::string::npos && !text.empty() && text.back() == ')')
      text = common::trim(text.substr(0, open), common::Trim::Spaces);
    std::string patterns;
    for (const std::string& pattern : split(parts[i + 1], ';')) {
      const std::string p = common::trim(pattern, common::Trim::Spaces) == "*.*"
                                ? "*"
                                : common::trim(pattern, common::Trim::Spaces);
      if (p.empty()) continue;
      patterns += (patterns.empty() ? "" : " ") + p;
    }
    if (!result.empty()) result += ";;";
    result += text + " (" + patterns + ")";
  }
  return result;
}

}  // namespace app
