// What the window shows of a video converted while it downloads: the download panel while the video
// downloads (with the converter already at work behind it), then the conversion panel for what remains; and
// the overwrite question, whose box waits without holding the download.
#include "ScriptedPeer.h"

#include "app/DownloadWindow.h"
#include "convert/ConvertProcess.h"
#include "convert/ConvertTestSupport.h"
#include "support/JobInputs.h"
#include "support/KnownStream.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/WindowRun.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A 12-second video made large by noise (7 MB), so that its download takes a while and the converter starts
// long before its end.
std::string makeNoisyVideo(const std::string& path) {
  convert_test::makeMedia(
      {"-f", "lavfi", "-i", "testsrc=duration=12:size=320x240:rate=25,noise=alls=100:allf=t", "-f", "lavfi",
       "-i", "sine=frequency=440:duration=12", "-q:v", "8", "-c:v", "flv", "-c:a", "libmp3lame", "-ar",
       "44100"},
      path);
  return testing_support::readFile(path);
}

TEST(PipelineWindowTest, TheDownloadPanelWhileBothRunThenTheConversionPanel) {
  testing_support::TempDir dir;
  const std::string video = makeNoisyVideo(dir.file("served.flv"));
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  testing_support::ScriptedPeer peer;
  peer.readUntil("\r\n\r\n")
      .send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(video.size()) + "\r\n\r\n" +
            video.substr(0, video.size() / 2))
      .delay(700)
      .send(video.substr(video.size() / 2))
      .halfClose();
  peer.start();
  {
    app::DownloadWindow window(
        nullptr,
        testing_support::jobInput("https://videos.example/clip/1", download::RequestMode::DownloadConvert,
                                  out, testing_support::audioFormat("mp3-128")),
        testing_support::knownStreamParts("http://127.0.0.1:" + std::to_string(peer.port()) + "/clip.flv",
                                          "clip.flv"));
    bool downloadPanelWhileConverting = false;
    bool conversionPanel = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
      const bool converterRuns = window.job().converter()->processId() != 0;
      if (window.convertPanel->isVisible()) {
        conversionPanel = true;
      } else if (converterRuns && window.downloadPanel->isVisible()) {
        downloadPanelWhileConverting = true;
      }
    });
    poll.start(5);
    testing_support::runShown(window, 60000);
    EXPECT_TRUE(downloadPanelWhileConverting) << "the converter ran behind the download panel";
    EXPECT_TRUE(conversionPanel) << "the conversion panel came for what remained";
  }
  EXPECT_EQ(convert_test::probeStream(out + "/clip.mp3", "codec_name"), "mp3");
  EXPECT_FALSE(std::filesystem::exists(out + "/clip.flv"));
}

// The overwrite question is a box that waits 5 s for its answer while the video comes slowly: the download
// goes on receiving all that time, with no converter yet; once the answer is yes, the converter reads the
// part from its first byte, and the audio is the whole video's.
TEST(PipelineWindowTest, TheDownloadGoesOnWhileTheOverwriteQuestionWaits) {
  testing_support::TempDir dir;
  const std::string video = makeNoisyVideo(dir.file("served.flv"));
  convert_test::makeMedia({"-i", dir.file("served.flv"), "-vn", "-ar", "44100", "-ab", "128k", "-ac", "2"},
                          dir.file("reference.mp3"));
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  std::ofstream(out + "/clip.mp3") << "an older audio file";
  // About 9 s for the whole video: 90 pieces, 100 ms apart.
  testing_support::ScriptedPeer peer;
  peer.readUntil("\r\n\r\n")
      .send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(video.size()) + "\r\n\r\n");
  const std::size_t piece = video.size() / 90 + 1;
  for (std::size_t at = 0; at < video.size(); at += piece) peer.send(video.substr(at, piece)).delay(100);
  peer.halfClose();
  peer.start();
  testing_support::ScriptedDialogs dialogs;
  dialogs.answerAfter(platform::ModalResult::Yes, 5000);
  {
    app::DownloadWindow window(
        nullptr,
        testing_support::jobInput("https://videos.example/clip/1", download::RequestMode::DownloadConvert,
                                  out, ".mp3", "-ar 44100 -ab 128kbit/s -ac 2 "),
        testing_support::knownStreamParts("http://127.0.0.1:" + std::to_string(peer.port()) + "/clip.flv",
                                          "clip.flv"));
    using Clock = std::chrono::steady_clock;
    Clock::time_point askedAt;
    int receivedWhenAsked = -1, receivedBeforeAnswer = -1;
    bool converterWhileAsked = false;
    dialogs.onShow([&](const testing_support::ShownDialog&) {
      askedAt = Clock::now();
      receivedWhenAsked = window.downloadProgressBar->value();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
      if (dialogs.openBoxes() == 0) return;
      converterWhileAsked = converterWhileAsked || window.job().converter()->processId() != 0;
      // The last look before the answer, which comes 5 s after the box opened.
      if (Clock::now() - askedAt < std::chrono::milliseconds(4900))
        receivedBeforeAnswer = window.downloadProgressBar->value();
    });
    poll.start(20);
    EXPECT_EQ(testing_support::runShown(window, 60000), platform::ModalResult::Cancel);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, out + "/clip.mp3 has existed,overite it?");
    EXPECT_EQ(dialogs.withdrawnBoxes(), 0);
    EXPECT_FALSE(converterWhileAsked) << "nothing is converted before the answer";
    ASSERT_GE(receivedWhenAsked, 0);
    EXPECT_LT(receivedWhenAsked, static_cast<int>(video.size() / 4)) << "asked at the first bytes";
    // 4.9 s of a 9 s download: well over a third of the video arrived while the box waited.
    EXPECT_GT(receivedBeforeAnswer - receivedWhenAsked, static_cast<int>(video.size() / 3))
        << "received " << receivedWhenAsked << " bytes when asked, " << receivedBeforeAnswer
        << " just before the answer, of " << video.size();
  }
  EXPECT_EQ(convert_test::audioPackets(out + "/clip.mp3"),
            convert_test::audioPackets(dir.file("reference.mp3")))
      << "every byte reached the converter";
  EXPECT_FALSE(std::filesystem::exists(out + "/clip.flv"));
}

}  // namespace
