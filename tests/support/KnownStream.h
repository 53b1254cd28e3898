// The parts of a job whose page has a stream the test knows already, for tests that start a job at its
// download: the stream is reported from the event loop, as a page or the resolver would once they had found
// it.
#pragma once

#include "download/Job.h"
#include "support/ScriptedLocator.h"

#include <string>

namespace testing_support {

// The parts of a job whose page (a known site's or another's) has `stream`.
inline download::JobParts knownStreamParts(const download::FoundStream& stream) {
  download::JobParts parts = download::standardJobParts();
  const download::LocatorFactory locator = scriptedLocator(foundStream(stream));
  parts.pageRules = locator;
  parts.resolver = locator;
  return parts;
}

// The parts of a job whose page has the stream at `url`, to be saved as `fileName`.
inline download::JobParts knownStreamParts(const std::string& url, const std::string& fileName,
                                           bool downloadOnly = false) {
  return knownStreamParts(
      {.url = url, .fileName = fileName, .title = {}, .headers = {}, .downloadOnly = downloadOnly});
}

}  // namespace testing_support
