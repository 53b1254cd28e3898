// The start flow of every front end, without widgets: the checks of Start (the source given, the output
// folder created with the user's consent, the page address or the local file), the one fill of the job's
// input from the chosen format and options, and the one rule for when a page is first asked whether it
// holds a list. The main window and clipwave-cli both go through here. Questions and notices go to
// common::frontEnd() (message boxes in the windows, the terminal on the command line).
#pragma once

#include "common/AudioFormats.h"
#include "download/JobInput.h"

#include <cstddef>
#include <optional>
#include <string>

namespace app {

// What a request carries beside its source: the output folder, the format and the options.
struct RequestChoices {
  std::string outputFolder;
  int formatIndex = common::kDefaultAudioFormat;  // an index of common::audioFormats(); -1: none selected
  bool splitChapters = false;                     // one file per chapter
  bool evenLoudness = false;                      // one loudness for every file
};

// An entry of a list (a playlist): its place, the list's length and name, for the audio file's tags. Empty
// for an item on its own.
struct ListPlace {
  std::optional<int> trackNumber{};
  std::optional<int> trackCount{};
  std::string album{};

  // The `index`th (from 0) of `count` entries of the list `album`.
  static ListPlace of(std::size_t index, std::size_t count, std::string album);
};

// The job's input for `source`, done as `mode` says, with the format at `choices.formatIndex` (nothing
// selected gives no extension and no converter arguments), the folder and options of `choices`, and the
// item's place in its list.
download::JobInput fillJobInput(std::string source, download::RequestMode mode, const RequestChoices& choices,
                                const ListPlace& list = {});

// The output folder, offered to be created with all its missing parents when it is not there. True when the
// folder exists afterwards; false when the user said No or it could not be created (no message for that).
bool ensureOutputFolder(const std::string& folder);

// True when a page address is first asked whether it holds a list of videos: the address may hold one, and
// the resolver is there to tell.
bool asksForList(const std::string& address);

// What Start is given, as the user left it.
struct StartInput {
  enum class Source {
    PageAddress,  // a video page's address is to be downloaded and converted
    LocalFile,    // a local video file is to be converted
    Unchosen,     // neither was chosen: taken as a local file, without the check for an empty name
  };
  Source source = Source::PageAddress;
  std::string address;
  std::string localFile;
  std::string outputFolder;
  int formatIndex = 1;         // an index of common::audioFormats(); -1 when nothing is selected
  bool splitChapters = false;  // one file per chapter
  bool evenLoudness = false;   // one loudness for every file
  ListPlace list{};            // the item's place in a list, when it is an entry of one
};

// What the checks of Start ended with.
struct StartCheck {
  std::optional<download::JobInput> job;  // nothing when a check stopped the request (after saying why)
  // The output folder as given, once the address or file is known to be given (the front end keeps it as
  // its folder); nothing when the request stopped before.
  std::optional<std::string> outputFolder;
};

// Checks `input` in order, answering each problem with its notice, and offers to create a missing output
// folder.
StartCheck checkStart(const StartInput& input);

// The notice for an address that is not a video page: "Please enter the url like " followed by the
// example watch-page address of the configured site.
std::string enterUrlLikeText();

}  // namespace app
