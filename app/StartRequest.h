// What the main window's Start, Show Files and local-file Browse buttons do, over the values of the window's
// fields, so that the logic runs without widgets. Start's checks are StartChecks.h; the job goes to the
// download window through showDownloadWindow; the file picker is platform::currentDialogs().
#pragma once

#include "app/StartChecks.h"

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace app {

// Start: the checks, then the download window, shown modally with `owner` as its owner. The folder text once
// the address or file is known to be given (the window keeps it as its output folder), else nothing. Nothing
// escapes: any error ends the request silently and leaves the window usable.
std::optional<std::string> startRequest(QWidget* owner, const StartInput& input);

// Show Files: opens the output folder in the file browser, or shows an error box when it does not exist.
// Nothing is created.
void showFiles(const std::string& outputFolder);

// The local-file Browse button: the file picker for video files, which takes several; the chosen files, in
// the picker's order, or none when the user cancelled.
std::vector<std::string> selectLocalFiles();

// The web addresses of pasted or dropped text, in order, each once: the words separated by line breaks or
// blanks that are web or video page addresses. Other words are left out.
std::vector<std::string> addressesIn(const std::string& text);

// What a queued item is to do, with the main window's folder, format (the default one when none is
// selected) and options: its mode from what it is (an existing file is converted, anything else is a page
// address, normalised). No checks that would ask: the item's job tells its own failure in its row.
download::JobInput queuedInput(const std::string& item, RequestChoices choices, const ListPlace& list = {});

// True for an item the queue takes: an existing file, or a web or video page address.
bool isQueueItem(const std::string& item);

// The output folder for queued items: an empty name is told as a missing folder; a missing one is made, with
// the user's consent (ensureOutputFolder). False when it is not there afterwards.
bool ensureQueueFolder(const std::string& folder);

// The address the sign-in window opens on: the address field's text (`typed`, without the blanks around it)
// when it is a web address of more than its scheme, else the home site's sign-in page.
std::string signInAddress(const std::string& typed);

// A file filter in the "Text|patterns|Text|patterns" form, patterns separated by ";", turned into the
// picker's "Text (patterns);;Text (patterns)" form. "*.*" becomes "*", which matches every file.
std::string toPickerFilter(const std::string& filter);

}  // namespace app
