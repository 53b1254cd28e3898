#include "net/http/ResponseHeaders.h"

#include "common/Text.h"

namespace http {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A decimal number of 1 to 18 digits (so it fits in 64 bits); -1 for anything else.
std::int64_t decimalValue(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoll(text);
}

}  // namespace

ResponseHeaders ResponseHeaders::fromLines(const std::vector<std::string>& lines) {
  ResponseHeaders headers;
  for (const std::string& line : lines) headers.addLine(line);
  return headers;
}

void ResponseHeaders::addLine(const std::string& line) {
  const bool statusLine = lines_.empty();
  lines_.push_back(line);
  if (statusLine) return;
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  fields_.push_back(
      {line.substr(0, colon), common::trim(line.substr(colon + 1), common::Trim::SpacesAndTabs)});
}

void ResponseHeaders::clear() {
  lines_.clear();
  fields_.clear();
}

std::optional<std::string> ResponseHeaders::first(std::string_view name) const {
  for (const Field& field : fields_) {
    if (sameName(field.name, name)) return field.value;
  }
  return std::nullopt;
}

std::vector<std::string> ResponseHeaders::all(std::string_view name) const {
  std::vector<std::string> values;
  for (const Field& field : fields_) {
    if (sameName(field.name, name)) values.push_back(field.value);
  }
  return values;
}

std::int64_t ResponseHeaders::exactCaseContentLength() const {
  static constexpr std::string_view kName = "Content-Length:";
  for (const std::string& line : lines_) {
    if (line.compare(0, kName.size(), kName) != 0) continue;
    const std::size_t blank = line.find(' ');
    return blank == std::string::npos ? -1 : decimalValue(line.substr(blank + 1));
  }
  return -1;
}

}  // namespace http
