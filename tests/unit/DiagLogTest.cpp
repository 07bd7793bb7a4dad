#include "ravelin/DiagLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TempLog.h"
#include "ravelin/AGWAPI.h"

namespace ravelin {
namespace {

using namespace std::string_literals;
using test::ReadFile;

class DiagLogTest : public ::testing::Test {
 protected:
  DiagLogTest() {
    log.DEBUG = "YES";
    log.TRACE = 5;
    log.LogFileName = dir.File("trace.log");
  }
  bool FileExists() const { return std::filesystem::exists(log.LogFileName); }

  test::TempDir dir;
  TDiagnostic log;
};

TEST_F(DiagLogTest, SwitchAndLevelGateLinesAndDumps) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  struct Case {
    std::string debug;
    int trace;
    std::uint8_t level;
    bool written;
  };
  const Case cases[] = {
      {"YES", 3, 3, true},  {"YES", 2, 3, false}, {"yes", 5, 1, false},
      {"Yes", 5, 1, false}, {"", 5, 1, false},    {"YES ", 5, 1, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    log.DEBUG = c.debug;
    log.TRACE = c.trace;
    log.LogFileName = dir.File("line" + std::to_string(n) + ".log");
    log.Log(c.level, "{T} <Gate> message");
    EXPECT_EQ(FileExists(), c.written) << "line, case " << n;
    log.LogFileName = dir.File("dump" + std::to_string(n) + ".log");
    log.DumpHex(c.level, "AB");
    EXPECT_EQ(FileExists(), c.written) << "dump, case " << n;
    ++n;
  }
}

TEST_F(DiagLogTest, LineIsTimestampSpaceMessage) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.Log(1, "{T} <Run> n=", 42, ' ', "done"s, std::string_view("!"));
  const std::string text = ReadFile(log.LogFileName);
  const std::string tail = " {T} <Run> n=42 done!\n";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  // The time ends in its milliseconds: ".ddd".
  const std::string stamp = text.substr(0, text.size() - tail.size());
  ASSERT_GE(stamp.size(), 4u);
  EXPECT_EQ(stamp[stamp.size() - 4], '.') << stamp;
  for (std::size_t i = stamp.size() - 3; i < stamp.size(); ++i)
    EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
}

TEST_F(DiagLogTest, ExistingFileIsAppendedToNeverTruncated) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  std::ofstream(log.LogFileName) << "earlier\n";
  log.Log(1, "one");
  log.DumpHex(1, "A");
  log.Log(1, "two");
  const std::string text = ReadFile(log.LogFileName);
  EXPECT_EQ(text.rfind("earlier\n", 0), 0u);
  EXPECT_NE(text.find(" one\n |41 "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 5), " two\n");
}

TEST_F(DiagLogTest, OnDebugGetsWhatTheFileGetsAndAloneWithoutAFile) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  std::vector<std::string> shown;
  log.OnDebug = [&](const std::string& line) { shown.push_back(line); };
  log.Log(1, "one");
  log.DumpHex(1, "A");
  const std::string text = ReadFile(log.LogFileName);
  std::string joined;
  for (const auto& line : shown) joined += line + "\n";
  EXPECT_EQ(joined, text);
  ASSERT_EQ(shown.size(), 2u);

  log.LogFileName.clear();
  log.Log(1, "two");
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.back().substr(shown.back().size() - 4), " two");
}

TEST_F(DiagLogTest, EmptyDumpDoesNotTouchTheFile) {
  log.DumpHex(5, "");
  EXPECT_FALSE(FileExists());
}

TEST_F(DiagLogTest, DumpLinesCarryNoTimestamp) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.DumpHex(5,
              "Az \x1F\x00{|}~\x7F\x80\xFF"
              "0123WXYZ"s);
  std::string fillers;
  for (int i = 0; i < 12; ++i) fillers += "-- ";
  EXPECT_EQ(ReadFile(log.LogFileName),
            " |41 7A 20 1F 00 7B 7C 7D 7E 7F 80 FF 30 31 32 33 |Az .........0123\n"
            " |57 58 59 5A " +
                fillers + "|WXYZ" + std::string(12, ' ') + "\n");
}

TEST_F(DiagLogTest, WriteFailureIsSwallowed) {
  log.LogFileName = dir.File("no-such-dir/trace.log");
  EXPECT_NO_THROW(log.Log(1, "lost"));
  EXPECT_NO_THROW(log.DumpHex(1, "lost"));
  EXPECT_FALSE(FileExists());
  const std::string line = "x";
  EXPECT_FALSE(AppendLogLines(log.LogFileName, &line, 1));
}

// A piece that counts how often it is turned into text.
struct CountingPiece {
  int* conversions;
  operator std::string_view() const {
    ++*conversions;
    return "piece";
  }
};

template <class T>
concept LogPiece = requires(std::string& out, const T& piece) {
  detail::AppendPiece(out, piece);
};

TEST_F(DiagLogTest, PiecesAreJoinedOnlyWhenTheLineIsWritten) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  int conversions = 0;
  log.TRACE = 2;
  log.Log(3, "{T} ", CountingPiece{&conversions});
  EXPECT_EQ(conversions, 0);
  EXPECT_FALSE(FileExists());
  log.Log(2, "{T} ", CountingPiece{&conversions});
  EXPECT_EQ(conversions, 1);
  EXPECT_NE(ReadFile(log.LogFileName).find(" {T} piece\n"), std::string::npos);
  // Booleans are pieces too, so that no caller turns them into text before the switch; a pointer
  // is not one.
  log.Log(2, "{T} ", true, "/", false);
  EXPECT_NE(ReadFile(log.LogFileName).find(" {T} TRUE/FALSE\n"), std::string::npos);
  static_assert(LogPiece<bool> && !LogPiece<const int*>);
}

#if !RAVELIN_LOGGING
// Built without logging, the switch is a constant: whatever the properties say, nothing is joined
// or written, and the facade neither starts its file nor raises OnDebug.
TEST_F(DiagLogTest, CompiledOutNothingIsJoinedOrWritten) {
  int conversions = 0;
  EXPECT_FALSE(log.LogEnabled(1));
  log.Log(1, "{T} ", CountingPiece{&conversions});
  log.PutLog(1, "{T} line");
  log.DumpHex(1, "AB");
  EXPECT_EQ(conversions, 0);
  EXPECT_FALSE(FileExists());

  TAGWAPI api;
  api.Log = dir.File("agw.log");
  api.Trace = 5;
  int events = 0;
  api.OnDebug = [&](const std::string&) { ++events; };
  api.SetDebug(true);
  EXPECT_TRUE(api.Debug());
  EXPECT_FALSE(api.LogEnabled(1));
  api.PutLog(1, "{T} line");
  api.DumpHex(1, "AB");
  api.SetCallSign("N0CALL-1");  // traced at level 3 when logging is built in
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(std::filesystem::exists(api.Log));
}
#endif

}  // namespace
}  // namespace ravelin
