/*
 * Checks the station tool's text handling without an engine or a terminal: command line parsing,
 * help texts, callsigns and paths, line splitting, tilde commands and column counting. Most tests
 * walk a table of inputs and expected results, so a new case is usually one more row. Refused
 * input is expected to arrive as a UsageError, whose text is compared word for word; changing a
 * message in the tool means changing it here.
 */
#include "station/Cli.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "station/Callsign.h"
#include "station/Converse.h"
#include "station/Terminal.h"

namespace ravelin::station {
namespace {

Options Parse(std::vector<std::string> args) {
  return ParseCommandLine(args);
}

// Turns the outcome into a string that tables can compare. A command line that is wrongly accepted
// yields "(accepted)" and so fails against the expected message; exceptions of other types pass
// through to the test framework.
std::string UsageMessage(std::vector<std::string> args) {
  try {
    ParseCommandLine(args);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(StationCli, DefaultsAndCommonOptionsAnywhere) {
  const Options o = Parse({"info"});
  EXPECT_EQ(o.Command, "info");
  EXPECT_EQ(o.Host, "127.0.0.1");
  EXPECT_EQ(o.Port, 8000);
  EXPECT_FALSE(o.EngineGiven);
  EXPECT_TRUE(o.LogFile.empty());

  // Options stand before, between and after the positional arguments, and a value may follow its
  // option as the next word or after "=".
  const Options p = Parse({"--host", "engine.local", "connect", "n0call", "--port=8001", "N1CALL",
                           "--via", "A,B", "--radio-port", "2", "--log", "x.log", "--trace", "4"});
  EXPECT_EQ(p.Command, "connect");
  // Only the positional words remain, in order and as typed: the parser leaves "n0call" in lower
  // case, and CheckCallsign is what raises it.
  EXPECT_EQ(p.Args, (std::vector<std::string>{"n0call", "N1CALL"}));
  EXPECT_EQ(p.Host, "engine.local");
  EXPECT_EQ(p.Port, 8001);
  EXPECT_TRUE(p.EngineGiven);
  EXPECT_EQ(p.Via, "A,B");
  EXPECT_EQ(p.RadioPort, 2);
  EXPECT_EQ(p.LogFile, "x.log");
  EXPECT_EQ(p.Trace, 4);
}

TEST(StationCli, TextArgumentsJoinAndDoubleDashEndsOptions) {
  // The text is the last positional argument, so the words left over are joined with single
  // spaces: "hello" and "there" become one entry.
  EXPECT_EQ(Parse({"unproto", "A", "B", "hello", "there"}).Args,
            (std::vector<std::string>{"A", "B", "hello there"}));
  // After "--" a word that begins with dashes is plain text; the "--" itself does not appear in
  // Args.
  EXPECT_EQ(Parse({"unproto", "A", "B", "--", "--not-an-option"}).Args,
            (std::vector<std::string>{"A", "B", "--not-an-option"}));
  EXPECT_EQ(Parse({"beacon", "A", "--every", "60", "--count", "2", "on air"}).Args,
            (std::vector<std::string>{"A", "on air"}));
  EXPECT_TRUE(Parse({"station", "--template"}).Template);
  EXPECT_EQ(Parse({"station", "my.form"}).Args, (std::vector<std::string>{"my.form"}));
}

TEST(StationCli, UsageErrorsAreOneLine) {
  // Each row has one mistake. The numeric rows pin the limits quoted in the messages: 70000 is
  // above 65535, 9 above 5 and 30 below 60. An option name that follows an option wanting a value
  // is not swallowed as that value, so "--via --radio-port 2" reports the missing value of --via.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"info", "--bogus"}, "unknown option '--bogus'"},
      {{"info", "-x"}, "unknown option '-x'"},
      {{"info", "--port"}, "--port needs a value (N)"},
      {{"info", "--port", "http"}, "--port must be a number from 1 to 65535, not 'http'"},
      {{"info", "--port", "70000"}, "--port must be a number from 1 to 65535, not '70000'"},
      {{"info", "--trace", "9"}, "--trace must be a number from 1 to 5, not '9'"},
      {{"info", "--raw"}, "option '--raw' does not apply to 'info'"},
      {{"monitor", "--echo=1"}, "--echo takes no value"},
      {{"connect", "A"}, "'connect' needs MYCALL REMOTE"},
      {{"listen", "A", "B"}, "unexpected argument 'B' for 'listen'"},
      {{"unproto", "A", "B"}, "'unproto' needs MYCALL DEST TEXT"},
      {{"beacon", "A", "x", "--every", "30"}, "--every must be a number of at least 60, not '30'"},
      {{"station"}, "'station' needs FILE (or --template)"},
      {{"station", "--template", "extra"}, "unexpected argument 'extra' for 'station'"},
      {{"unproto", "A", "B", "--via", "--radio-port", "2", "hi"},
       "--via needs a value (CALL,CALL)"},
      {{"digi", "A", "--repeat", "1:3", "--alias"}, "--alias needs a value (CALLS)"},
      {{"connect", "A", "B", "--radio-port", "3", "--call", "X"},
       "option '--call' does not apply to 'connect'"},
      {{"help", "bogus"}, "unknown command 'bogus'"},
  };
  for (const auto& c : cases) {
    const std::string message = UsageMessage(c.args);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

TEST(StationCli, OwnCallFromTheEnvironmentWhenMycallIsLeftOut) {
  ::setenv(kOwnCallVariable, "N0CALL-3", 1);
  // A callsign given explicitly wins over the variable; otherwise the variable's value goes in
  // front. The "unproto" row has three words, enough for MYCALL DEST TEXT, yet "CQ" is expected as
  // the destination and the other two as the text.
  const struct {
    std::vector<std::string> args, expected;
  } cases[] = {
      {{"connect", "N0CALL-2"}, {"N0CALL-3", "N0CALL-2"}},
      {{"connect", "N0CALL-1", "N0CALL-2"}, {"N0CALL-1", "N0CALL-2"}},
      {{"listen"}, {"N0CALL-3"}},
      {{"digi", "N0CALL-7"}, {"N0CALL-7"}},
      {{"unproto", "CQ", "hi", "all"}, {"N0CALL-3", "CQ", "hi all"}},
      {{"beacon", "on", "air"}, {"N0CALL-3", "on air"}},
      {{"panel"}, {"N0CALL-3"}},
      {{"panel", "N0CALL-4"}, {"N0CALL-4"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.args).Args, c.expected) << c.args[0];
  ::unsetenv(kOwnCallVariable);
  // The environment belongs to the whole process, so the variable has to be gone before this
  // point: with it set, "listen" would be accepted and "panel" would gain an argument.
  EXPECT_EQ(UsageMessage({"listen"}), "'listen' needs MYCALL");
  EXPECT_TRUE(Parse({"panel"}).Args.empty()) << "its callsign stays optional";
  // Options of one name may differ by command.
  EXPECT_EQ(Parse({"connect", "A", "B"}).RadioPort, 1);
  // For "monitor" the radio port is a filter, so it matters whether one was given at all, which a
  // default number alone could not tell.
  EXPECT_FALSE(Parse({"monitor"}).RadioPortGiven);
  EXPECT_TRUE(Parse({"monitor", "--radio-port", "2"}).RadioPortGiven);
  EXPECT_TRUE(Parse({"monitor", "--version"}).Version);
}

TEST(StationCli, HelpTextsNameTheirOptions) {
  const std::string general = HelpText("");
  for (const char* command :
       {"info", "monitor", "connect", "listen", "unproto", "beacon", "digi", "station"}) {
    EXPECT_TRUE(IsCommand(command));
    // The two leading spaces look for the command as an indented entry, not just as a word
    // somewhere in the running text.
    EXPECT_NE(general.find(std::string("  ") + command), std::string::npos) << command;
    const std::string help = HelpText(command);
    // Searching backwards from position 0 can match only at the start, so this requires the help
    // to begin with the usage line.
    EXPECT_EQ(help.rfind(std::string("usage: ravelin ") + command, 0), 0u) << help;
    EXPECT_NE(help.find("--host HOST"), std::string::npos);
    EXPECT_NE(help.find("default 127.0.0.1"), std::string::npos);
    EXPECT_NE(help.find("default 8000"), std::string::npos);
    EXPECT_NE(help.find("exit status"), std::string::npos);
  }
  EXPECT_NE(HelpText("connect").find("--via CALL,CALL"), std::string::npos);
  EXPECT_NE(HelpText("monitor").find("--json"), std::string::npos);
  EXPECT_NE(HelpText("monitor").find("only frames of this radio port"), std::string::npos);
  EXPECT_NE(HelpText("connect").find("the engine's radio port (default 1)"), std::string::npos);
  EXPECT_NE(HelpText("digi").find("5 times (KeepAlive), every 20000 ms (TimeOut)"),
            std::string::npos);
  EXPECT_NE(HelpText("digi").find("RAVELIN_CALL"), std::string::npos);
  EXPECT_NE(HelpText("panel").find("RAVELIN_CALL"), std::string::npos);
  EXPECT_EQ(HelpText("info").find("RAVELIN_CALL"), std::string::npos);
  EXPECT_EQ(HelpText("info").find("--json"), std::string::npos);
  // Help is granted although no callsign follows, but the command name is still checked: "nope
  // --help" stays an error.
  EXPECT_TRUE(Parse({"digi", "--help"}).Help);
  EXPECT_EQ(Parse({"digi", "--help"}).Command, "digi");
  EXPECT_EQ(UsageMessage({"nope", "--help"}), "unknown command 'nope'");
}

TEST(StationCallsign, ValidatesAndNormalises) {
  // Letters are raised to upper case and an SSID of 0 is dropped, so "N0CALL-0" and "N0CALL" come
  // out as the same callsign.
  EXPECT_EQ(CheckCallsign("n0call-7", "MYCALL"), "N0CALL-7");
  EXPECT_EQ(CheckCallsign("N0CALL-0", "MYCALL"), "N0CALL");
  EXPECT_EQ(CheckCallsign("A", "MYCALL"), "A");
  // The rows sit at the edges of the rules: 16 is one past the highest SSID, and "001" is refused
  // for its form although its value would fit. Spaces are reported rather than trimmed, even at
  // the end.
  struct Case {
    const char* call;
    const char* problem;
  } bad[] = {
      {"", "no callsign before the SSID"},
      {"-1", "no callsign before the SSID"},
      {"TOOLONG1", "more than 6 characters before the SSID"},
      {"N0 CAL", "a callsign has no spaces"},
      {"N0CALL ", "a callsign has no spaces"},
      {"N0/P", "only letters and digits may come before the SSID"},
      {"N0CALL-", "the SSID must be a number from 0 to 15"},
      {"N0CALL-16", "the SSID must be a number from 0 to 15"},
      {"N0CALL-1A", "the SSID must be a number from 0 to 15"},
      {"N0CALL-1-2", "the SSID must be a number from 0 to 15"},
      {"N0CALL-001", "the SSID must be a number from 0 to 15"},
  };
  for (const auto& c : bad) EXPECT_EQ(CallsignProblem(c.call), c.problem) << c.call;
  try {
    CheckCallsign("N0CALL-99", "REMOTE");
    // Reached only if nothing was thrown; without it, an accepted callsign would let the test pass
    // unnoticed.
    FAIL();
  } catch (const UsageError& e) {
    EXPECT_STREQ(e.what(),
                 "invalid callsign 'N0CALL-99' for REMOTE: the SSID must be a number from 0 to 15");
  }
}

TEST(StationCallsign, PathsHoldAtMostEightValidCalls) {
  EXPECT_EQ(CheckPath("wide1-1,RELAY"), (std::vector<std::string>{"WIDE1-1", "RELAY"}));
  // Two commas in a row, or one at the end, leave an empty entry, which is refused rather than
  // skipped.
  EXPECT_THROW(CheckPath("A,,B"), UsageError);
  EXPECT_THROW(CheckPath("A,"), UsageError);
  EXPECT_THROW(CheckPath("A,B,C,D,E,F,G,H,I"), UsageError);
  EXPECT_EQ(CheckPath("A,B,C,D,E,F,G,H").size(), 8u);
}

TEST(StationConverse, LinesEndAtCrLfOrCrLfAcrossPiecesAndLongOnesComeInPieces) {
  using Pieces = std::vector<LinePiece>;
  // With a limit of 4, longer lines come in pieces. The second member of a piece tells whether the
  // line ends there, the third whether it begins there; a piece given by its text alone is a whole
  // line.
  LineBuffer lines(4);
  EXPECT_EQ(lines.Add("one\ntwo\r"), (Pieces{{"one"}, {"two"}}));
  EXPECT_TRUE(lines.Add("\n").empty());  // the LF of a CR LF split over two reads
  // Only one LF belongs to the CR before it. That one was used up by the previous call, so this LF
  // ends an empty line, and "thr" waits for more.
  EXPECT_EQ(lines.Add("\nthr"), (Pieces{{""}}));
  EXPECT_FALSE(lines.Empty());
  // The waiting "thr" and "ee" make five characters, one over the limit, hence "thre" and "e".
  // "four" just fits and is held until Finish hands it out.
  EXPECT_EQ(lines.Add("ee\r\nfour"), (Pieces{{"thre", false, true}, {"e", true, false}}));
  EXPECT_EQ(lines.Finish(), (LinePiece{"four"}));
  EXPECT_TRUE(lines.Empty());
  EXPECT_EQ(lines.Add("abcdefghij\n"),
            (Pieces{{"abcd", false, true}, {"efgh", false, false}, {"ij", true, false}}));

  LineEnds ends;
  EXPECT_EQ(ends.Convert("a\rb\r"), "a\nb\n");
  // The converter remembers the CR that ended the last call, so the leading LF adds nothing; then
  // CR LF gives one line end and the lone LF another.
  EXPECT_EQ(ends.Convert("\nc\r\n\n"), "c\n\n");
  EXPECT_EQ(AirLine("hi"), "hi\r");
  EXPECT_EQ(AirLine("hi", LineEndNamed("crlf")), "hi\r\n");
}

TEST(StationConverse, TildeCommandsAtTheStartOfALine) {
  // A command of 0 marks an ordinary line, and only then is the text to send compared. Just one
  // leading tilde is taken off, and only before another: "~~~" goes out as "~~", "~x" unchanged.
  const struct {
    std::string line;
    char command;
    std::string sent;
  } cases[] = {
      {"~.", '.', ""}, {"~?", '?', ""},     {"~.more", '.', ""}, {"~~.", 0, "~."}, {"~x", 0, "~x"},
      {"~", 0, "~"},   {"a ~.", 0, "a ~."}, {"~~~", 0, "~~"},    {"", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeCommand(c.line), c.command) << c.line;
    if (c.command == 0) {
      EXPECT_EQ(WithoutEscape(c.line), c.sent) << c.line;
    }
  }
}

// What the bottom line takes decides how many rows are wiped before it is drawn again.
TEST(StationTerminal, CellsCountColumnsAsATerminalShowsThem) {
  // The tab row counts from column 0: "a" fills one column, the tab runs on to column 8, and "b"
  // makes it nine.
  const struct {
    std::string text;
    std::size_t cells;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\tb", 9},
      {"\xC3\xA9t\xC3\xA9", 3},         // two-byte letters
      {"e\xCC\x81", 1},                 // a combining accent takes no column
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // CJK: two columns each
      {"\xEF\xBC\xA1", 2},              // a fullwidth letter
      {"\xF0\x9F\x98\x80!", 3},         // an emoji, then one column
      {"\xFF\xE6\x97", 2},              // bytes of no whole sequence: one each start
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalCells(c.text), c.cells) << c.text;
}

}  // namespace
}  // namespace ravelin::station
