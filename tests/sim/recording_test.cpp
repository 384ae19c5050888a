/*
 * Checks the line format of recordings, one JSON object with time_us and text per message, first
 * on strings and then on files. The string tests send messages through recording_line and
 * parse_recording_line and back, or offer lines that must be refused. The file tests fill a
 * temporary file through write and load it with load_recording; the fixture creates that file
 * before each test and removes it afterwards.
 */
#include "recording.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace tickerloom::sim {
namespace recording_test {

TEST(Recording, LinesReadBackAsWritten) {
  const RecordedMessage cases[] = {
      {1718000000123456, R"({"type":"ping"})"},
      {0, ""},
      {1, "quote \" backslash \\ newline \n tab \t cr \r nul \x01 del \x7f"},
      {42, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x88"},  // UTF-8 passes unchanged
      {-5, "{\"type\":\"update\",\"symbols\":[]} trailing"},
  };
  for (const RecordedMessage& m : cases) {
    SCOPED_TRACE(m.text);
    const std::string line = recording_line(m);
    ASSERT_TRUE(line.ends_with('\n'));
    // One message, one line: nothing inside may break it.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // The parser is given the line without its line feed.
    const auto back = parse_recording_line(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, m);
  }
}

TEST(Recording, RejectsLinesThatAreNotRecordings) {
  const char* cases[] = {
      "not json",
      R"({"text":"x"})",
      R"({"time_us":1})",
      R"({"time_us":1.5,"text":"x"})",
      R"({"time_us":"1","text":"x"})",
      R"({"time_us":1,"text":{"type":"ping"}})",
      R"([1,"x"])",
      R"({"time_us":1,"text":"x"} {"time_us":2,"text":"y"})",
  };
  // The time must be a whole number and the text a string, with one object to a line: 1.5, "1" and
  // a nested object all fail.
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(parse_recording_line(line));
  }
  // Members it does not know are left alone.
  EXPECT_TRUE(parse_recording_line(R"({"note":[1,2],"time_us":3,"text":"x"})"));
}

class RecordingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp writes the final name over the X characters, so this has to be a writable array.
    char name[] = "/tmp/tickerloom-recording-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override { std::remove(path_.c_str()); }
  // Opening truncates the file, so a second call replaces the content. The temporary stream closes
  // with the statement, so a load right after it sees everything.
  void write(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
  std::string path_;
};

TEST_F(RecordingFile, LoadsLinesInOrderAndSkipsBlankOnes) {
  write(recording_line({10, "a"}) + "\n   \n" + recording_line({5, "b"}) +
        R"({"time_us":20,"text":"c"})");  // the last line without its line feed
  const auto loaded = load_recording(path_);
  ASSERT_TRUE(loaded) << loaded.error().message;
  // The times 10, 5, 20 stay in file order; loading does not sort them.
  const std::vector<RecordedMessage> expected{{10, "a"}, {5, "b"}, {20, "c"}};
  EXPECT_EQ(*loaded, expected);
}

TEST_F(RecordingFile, ErrorsNameTheLine) {
  write(recording_line({10, "a"}) + "{\"time_us\":11}\n");
  const auto loaded = load_recording(path_);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().message.find(path_ + ":2: "), std::string::npos)
      << loaded.error().message;

  write("\n\n");
  // A file of blank lines alone is an error, not an empty recording.
  ASSERT_FALSE(load_recording(path_));
  EXPECT_FALSE(load_recording(path_ + ".missing"));
}

}  // namespace
}  // namespace tickerloom::sim
