// A job's listener that writes down what the job told: the stages as short texts, the last figures, the
// notes and the outcomes (one, unless the job is at fault). onDownloadProgress, when set, is called at each
// of the download's figures, for a test that looks at something while the video downloads.
#pragma once

#include "download/JobListener.h"
#include "download/JobOutcome.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Not final: a test may add what it samples beside.
class RecordingListener : public download::JobListener {
 public:
  void searching(const std::string&) override { stages.push_back("search"); }
  void downloading(const std::string& file) override { stages.push_back("download " + file); }
  void downloadProgress(const download::DownloadFigures& figures) override {
    received = figures.received;
    total = figures.total;
    if (onDownloadProgress) onDownloadProgress();
  }
  void converting(const std::string& file) override {
    stages.push_back("convert " + file);
    convertingFile = file;
  }
  void conversionProgress(const download::ConversionFigures& figures) override { percent = figures.percent; }
  void conversionAlongside(const download::ConversionFigures&) override { ++alongside; }
  void note(const std::string& text) override { notes.push_back(text); }
  void finished(const download::JobOutcome& outcome) override { outcomes.push_back(outcome); }

  bool ended() const { return !outcomes.empty(); }
  const download::JobOutcome& outcome() const { return outcomes.back(); }

  std::vector<std::string> stages;  // "search", "download FILE", "convert FILE"
  std::string convertingFile;       // set once the audio file is being made
  std::int64_t received = 0, total = -1;
  int percent = 0;    // the conversion's last
  int alongside = 0;  // figures of a conversion while the video still downloads
  std::vector<std::string> notes;
  std::vector<download::JobOutcome> outcomes;
  std::function<void()> onDownloadProgress;
};

}  // namespace testing_support
