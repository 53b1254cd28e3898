// The header of a response as it arrived: its lines (status line first) and its fields by name. Names
// are matched without regard to letter case; a name given several times keeps each value, in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

class ResponseHeaders {
 public:
  struct Field {
    std::string name;   // as sent
    std::string value;  // without the blanks and tabs around it
  };

  // A header from its lines, the status line first.
  static ResponseHeaders fromLines(const std::vector<std::string>& lines);

  // Adds a line: the first one is the status line, each later one a field ("Name: value"; a line without
  // a colon is kept among the lines only).
  void addLine(const std::string& line);
  void clear();

  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return lines_.empty(); }

  // The first value of the field `name`; none when the header has no such field.
  std::optional<std::string> first(std::string_view name) const;
  // Every value of the field `name`, in the order received.
  std::vector<std::string> all(std::string_view name) const;

  // The length the first line that begins exactly "Content-Length:" (this letter case only) announces:
  // the text after the line's first blank read as a decimal number of at most 18 digits. -1 when no line
  // begins so, or when that first one holds no such number. The download's progress reads its total so.
  std::int64_t exactCaseContentLength() const;

 private:
  std::vector<std::string> lines_;
  std::vector<Field> fields_;
};

}  // namespace http
