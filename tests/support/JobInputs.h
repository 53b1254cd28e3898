// A job's input as tests write it: the source, the mode, the folder and the format, nothing of a list. The
// formats are the program's own (common/AudioFormats.h), named as the command line names them.
#pragma once

#include "common/AudioFormats.h"
#include "download/JobInput.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace testing_support {

// The program's audio format that the command line calls `name` ("mp3-128", "mp3-64", "wma", ...).
inline const common::AudioFormat& audioFormat(std::string_view name) {
  const common::AudioFormat* format = common::audioFormatAt(common::audioFormatIndex(name));
  if (format == nullptr) std::abort();  // a test names a format the program does not have
  return *format;
}

// The converter's arguments of the format `name`.
inline std::string converterArgs(std::string_view name) {
  return std::string(audioFormat(name).converterArgs);
}

inline download::JobInput jobInput(std::string source, download::RequestMode mode, std::string outputFolder,
                                   std::string targetExt = ".mp3", std::string convertArgs = {}) {
  download::JobInput input;
  input.source = std::move(source);
  input.mode = mode;
  input.outputFolder = std::move(outputFolder);
  input.targetExt = std::move(targetExt);
  input.convertArgs = std::move(convertArgs);
  return input;
}

// A job's input that makes `format`.
inline download::JobInput jobInput(std::string source, download::RequestMode mode, std::string outputFolder,
                                   const common::AudioFormat& format) {
  return jobInput(std::move(source), mode, std::move(outputFolder), std::string(format.extension),
                  std::string(format.converterArgs));
}

}  // namespace testing_support
