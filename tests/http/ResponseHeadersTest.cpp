// The response's header by name: any letter case, every value of a repeated field in order, and the
// exact-case length the download's progress reads.
#include "net/http/ResponseHeaders.h"

#include <gtest/gtest.h>

namespace {

using http::ResponseHeaders;

TEST(ResponseHeaders, FieldsByNameInAnyLetterCaseWithEveryValueInOrder) {
  const ResponseHeaders headers = ResponseHeaders::fromLines({
      "HTTP/1.1 206 Partial Content",
      "content-RANGE:  bytes 0-9/100 \t",
      "Set-Cookie: a=1",
      "no colon here",
      "SET-COOKIE:b=2",
      "ETag: \"v1\"",
      "X-Empty:",
  });
  EXPECT_EQ(headers.lines().size(), 7u);
  EXPECT_EQ(headers.lines().front(), "HTTP/1.1 206 Partial Content");
  EXPECT_EQ(headers.fields().size(), 5u) << "the status line and a line without a colon are no fields";
  EXPECT_EQ(headers.first("Content-Range"), "bytes 0-9/100");
  EXPECT_EQ(headers.first("etag"), "\"v1\"");
  EXPECT_EQ(headers.first("x-empty"), "");
  EXPECT_EQ(headers.first("content-length"), std::nullopt);
  EXPECT_EQ(headers.first("HTTP/1.1 206 Partial Content"), std::nullopt);
  EXPECT_EQ(headers.all("set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_TRUE(headers.all("location").empty());
  EXPECT_EQ(headers.fields()[0].name, "content-RANGE") << "names are kept as sent";
}

TEST(ResponseHeaders, ExactCaseContentLengthReadsOnlyTheFirstLineOfThatLetterCase) {
  const struct {
    std::vector<std::string> lines;
    std::int64_t length;
  } cases[] = {
      {{"HTTP/1.0 200 OK", "Content-Type: video/x-flv", "Content-Length: 1048576"}, 1048576},
      {{"HTTP/1.0 200 OK", "Content-Length: 5000000000"}, 5000000000},
      {{"HTTP/1.0 200 OK", "content-length: 1048576"}, -1},
      {{"HTTP/1.0 200 OK", "CONTENT-LENGTH: 1048576"}, -1},
      {{"HTTP/1.0 200 OK", "Content-Length: 12ab"}, -1},
      {{"HTTP/1.0 200 OK", "Content-Length:7"}, -1},    // the value follows the first blank
      {{"HTTP/1.0 200 OK", "Content-Length:  7"}, -1},  // exactly the text after it
      {{"HTTP/1.0 200 OK", "Content-Length: 1234567890123456789"}, -1},
      {{"HTTP/1.0 200 OK", "Content-Length: 10", "Content-Length: 20"}, 10},
      {{"HTTP/1.0 200 OK", "Content-Length: x", "Content-Length: 20"}, -1},  // the first line decides
      {{"HTTP/1.0 200 OK"}, -1},
      {{}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResponseHeaders::fromLines(c.lines).exactCaseContentLength(), c.length)
        << (c.lines.empty() ? "(none)" : c.lines.back());
  }
  // The same header read by name in any letter case still gives the lower-case field.
  EXPECT_EQ(ResponseHeaders::fromLines({"HTTP/1.0 200 OK", "content-length: 9"}).first("Content-Length"),
            "9");
}

TEST(ResponseHeaders, ClearedForTheNextResponse) {
  ResponseHeaders headers = ResponseHeaders::fromLines({"HTTP/1.1 100 Continue", "X-A: 1"});
  headers.clear();
  headers.addLine("HTTP/1.1 200 OK");
  headers.addLine("X-A: 2");
  EXPECT_EQ(headers.lines().front(), "HTTP/1.1 200 OK");
  EXPECT_EQ(headers.all("x-a"), (std::vector<std::string>{"2"}));
}

}  // namespace
