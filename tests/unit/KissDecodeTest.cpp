#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodecFixture.h"
#include "FrameBuilder.h"

namespace ravelin::test {
namespace {

struct Decoded {
  std::string From, To, Via;
  char Kind = 0;
  std::uint8_t NR = 0, NS = 0;
  std::string FrameType;
  bool PF = false;
  std::uint8_t Pid = 0;
  std::uint32_t InfoLen = 0;
  std::string Info;

  bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& d) {
  return out << "From(" << d.From << ") To(" << d.To << ") Via(" << d.Via << ") Kind("
             << int(d.Kind) << ") NR(" << int(d.NR) << ") NS(" << int(d.NS) << ") Type("
             << d.FrameType << ") PF(" << d.PF << ") Pid(" << int(d.Pid) << ") InfoLen("
             << d.InfoLen << ") Info(" << d.Info << ")";
}

class KissDecodeTest : public CodecFixture {
 protected:
  Decoded Decode(const std::string& frame) {
    // Outputs start dirty: the decoder must clear them.
    Decoded d{"x", "x", "x", 'x', 9, 9, "x", true, 9, 9, "x"};
    link.KissDecode(frame, d.From, d.To, d.Via, d.Kind, d.NR, d.NS, d.FrameType, d.PF, d.Pid,
                    d.InfoLen, d.Info);
    return d;
  }
};

constexpr std::optional<std::uint8_t> kNoPid = std::nullopt;
const std::vector<Hop> kTwoDigis = {{"WIDE1-1"}, {"WIDE2-2"}};

TEST_F(KissDecodeTest, FrameTable) {
  const struct {
    const char* name;
    std::string frame;
    Decoded expected;
  } cases[] = {
      {"UI",
       BuildKissFrame("CQ", "N0CALL", {}, 0x03, 0xF0, "hi"),
       {"N0CALL", "CQ", "", 0, 0, 0, "UI", false, 0xF0, 2, "hi"}},
      {"UI poll",
       BuildKissFrame("CQ", "N0CALL", {}, 0x13, 0xF0, "hi"),
       {"N0CALL", "CQ", "", 0, 0, 0, "UI", true, 0xF0, 2, "hi"}},
      {"one digi",
       BuildKissFrame("APRS", "N0CALL-7", {{"WIDE1-1"}}, 0x03, 0xF0, "x"),
       {"N0CALL-7", "APRS", "WIDE1-1", 0, 0, 0, "UI", false, 0xF0, 1, "x"}},
      {"two digis",
       BuildKissFrame("APRS", "N0CALL", kTwoDigis, 0x03, 0xF0, "x"),
       {"N0CALL", "APRS", "WIDE1-1,WIDE2-2", 0, 0, 0, "UI", false, 0xF0, 1, "x"}},
      {"two digis repeated",
       BuildKissFrame("APRS", "N0CALL", {{"WIDE1-1", true}, {"WIDE2-2", true}}, 0x03, 0xF0, "x"),
       {"N0CALL", "APRS", "WIDE1-1,WIDE2-2", 0, 0, 0, "UI", false, 0xF0, 1, "x"}},
      {"I",
       BuildKissFrame("B", "A", {}, 0x78, 0xF0, "data"),
       {"A", "B", "", 'I', 3, 4, "I", true, 0xF0, 4, "data"}},
      {"I mod 8 max",
       BuildKissFrame("B", "A", {}, 0xEE, 0xCF, "d"),
       {"A", "B", "", 'I', 7, 7, "I", false, 0xCF, 1, "d"}},
      {"RR",
       BuildKissFrame("B", "A", {}, 0xB1, kNoPid),
       {"A", "B", "", 'S', 5, 0, "RR", true, 0, 0, ""}},
      {"RNR",
       BuildKissFrame("B", "A", {}, 0x45, kNoPid),
       {"A", "B", "", 'S', 2, 0, "RNR", false, 0, 0, ""}},
      {"REJ",
       BuildKissFrame("B", "A", {}, 0x19, kNoPid),
       {"A", "B", "", 'S', 0, 0, "REJ", true, 0, 0, ""}},
      {"S type 11",
       BuildKissFrame("B", "A", {}, 0x0D, kNoPid),
       {"A", "B", "", 'C', 0, 0, "", false, 0, 0, ""}},
      {"SABM",
       BuildKissFrame("B", "A", {}, 0x2F, kNoPid),
       {"A", "B", "", 'C', 0, 0, "SABM", false, 0, 0, ""}},
      {"SABM poll",
       BuildKissFrame("B", "A", {}, 0x3F, kNoPid),
       {"A", "B", "", 'C', 0, 0, "SABM", true, 0, 0, ""}},
      {"DM final",
       BuildKissFrame("B", "A", {}, 0x1F, kNoPid),
       {"A", "B", "", 'C', 0, 0, "DM", true, 0, 0, ""}},
      {"DISC",
       BuildKissFrame("B", "A", {}, 0x53, kNoPid),
       {"A", "B", "", 'C', 0, 0, "DISC", true, 0, 0, ""}},
      {"UA",
       BuildKissFrame("B", "A", {}, 0x63, kNoPid),
       {"A", "B", "", 'C', 0, 0, "UA", false, 0, 0, ""}},
      {"FRMR",
       BuildKissFrame("B", "A", {}, 0x87, 0x11, "ab"),
       {"A", "B", "", 'C', 0, 0, "FRMR", false, 0, 0, ""}},
      {"XID",
       BuildKissFrame("B", "A", {}, 0xAF, 0x82, "ab"),
       {"A", "B", "", 'C', 0, 0, "", false, 0, 0, ""}},
      {"I without info",
       BuildKissFrame("B", "A", {}, 0x00, 0xF0),
       {"A", "B", "", 'I', 0, 0, "", false, 0xF0, 0, ""}},
      {"UI without info",
       BuildKissFrame("B", "A", {}, 0x03, 0xF0),
       {"A", "B", "", 0, 0, 0, "UI", false, 0xF0, 0, ""}},
      {"UI without PID",
       BuildKissFrame("B", "A", {}, 0x03, kNoPid),
       {"A", "B", "", 0, 0, 0, "UI", false, 0, 0, ""}},
      // Too short for an address field: the KISS byte is taken for the control byte.
      {"10 bytes",
       std::string("\x00\x02\xF0"
                   "ABCDEFG",
                   10),
       {"", "", "", 'I', 0, 0, "I", false, 0x02, 8,
        "\xF0"
        "ABCDEFG"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.frame), c.expected) << c.name;
}

TEST_F(KissDecodeTest, LogsOfAFrameWithTwoDigipeaters) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Decode(BuildKissFrame("APRS", "N0CALL", {{"WIDE1-1", true}, {"WIDE2-2"}}, 0x03, 0xF0, "x"));
  EXPECT_EQ(trace.Messages(),
            (std::vector<std::string>{
                "{L2} Frame Digipeater(WIDE1-1)",
                "{L2} Frame Digipeater(WIDE2-2)",
                "{L2} Last Call of the Frame, abandon",
                "{L2} <KissDecode> Returned N(30) From(N0CALL) To(APRS) VIA(WIDE1-1,WIDE2-2)",
                "{L2} <KissCtl> U Frame Detected ",
            }));
}

TEST_F(KissDecodeTest, LogsOfShortAndUnusualFrames) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  const struct {
    const char* name;
    std::string frame;
    std::vector<std::string> logged;  // each must be among the lines written
  } cases[] = {
      {"empty",
       "",
       {"{L2} <KissDecode> Returned N(1) From() To() VIA()",
        "{L2} <KissDecode> Frame corrupted - too short "}},
      {"I ends after PID",
       BuildKissFrame("B", "A", {}, 0x00, 0xF0),
       {"{L2} <KissDecode> I Frame Detected ", "{L2} <KissDecode> Frame corrupted - too short "}},
      {"I", BuildKissFrame("B", "A", {}, 0x00, 0xF0, "abc"), {"{L2} Info Buffer decoded Len(3)"}},
      {"RR",
       BuildKissFrame("B", "A", {}, 0x01, kNoPid),
       {"{L2} <KissCtl> S Frame Detected ", "{L2} <KissDecode> S Frame Detected "}},
      {"S type 11",
       BuildKissFrame("B", "A", {}, 0x0D, kNoPid),
       {"{L2} <KissDecode> U Frame Detected "}},
      {"unended path",
       BuildKissFrame("B", "A", {{"C"}}, 0x03, 0xF0, "x").substr(0, 20),
       {"{L2} ERROR Frame too short Port(8000 From(A) To(B) ,discarded"}},
      {"path ends early",
       BuildKissFrame("B", "A", {{"C"}, {"D"}}, 0x03, 0xF0, "x").substr(0, 26),
       {"{L2} Frame Digipeater(C)", "{L2} Frame Processed Completed without processing"}},
  };
  for (const auto& c : cases) {
    trace.Clear();
    Decode(c.frame);
    for (const auto& line : c.logged) EXPECT_TRUE(trace.Has(line)) << c.name << ": " << line;
  }
}

// Every prefix of a UI frame with two digipeaters: what each stage reads must be inside the prefix.
TEST_F(KissDecodeTest, EveryTruncationOfATwoDigiFrame) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  const std::string full =
      BuildKissFrame("APRS", "N0CALL", {{"WIDE1-1", true}, {"WIDE2-2"}}, 0x03, 0xF0, "hello");
  ASSERT_EQ(full.size(), 36u);
  for (std::size_t len = 0; len <= full.size(); ++len) {
    const std::string frame = full.substr(0, len);
    const Decoded d = Decode(frame);
    SCOPED_TRACE("length " + std::to_string(len));
    EXPECT_EQ(d.InfoLen, d.Info.size());
    EXPECT_LE(d.Info.size(), len);
    EXPECT_EQ(d.Info, frame.substr(len - d.Info.size()));
    if (len <= 15) {
      EXPECT_EQ(d.From, "");
      // The KISS byte 00 reads as an I frame's control byte; it needs PID and information.
      EXPECT_EQ(d.Kind, len == 0 ? 0 : 'I');
      EXPECT_EQ(d.FrameType, len >= 3 ? "I" : "");
    } else {
      EXPECT_EQ(d.From, "N0CALL");
      EXPECT_EQ(d.To, "APRS");
      const char* via = len < 23 ? "" : len < 30 ? "WIDE1-1" : "WIDE1-1,WIDE2-2";
      EXPECT_EQ(d.Via, via);
    }
    if (len >= 30) {
      EXPECT_EQ(d.FrameType, "UI");
      EXPECT_EQ(d.Pid, len >= 31 ? 0xF0 : 0);
      EXPECT_EQ(d.Info, len > 31 ? full.substr(31, len - 31) : "");
    }
    EXPECT_EQ(trace.Has("{L2} <KissDecode> Frame corrupted - too short "),
              len <= 2 || (len >= 16 && len <= 17) || (len >= 23 && len <= 24) ||
                  (len >= 30 && len <= 31));
    trace.Clear();
  }
}

TEST_F(KissDecodeTest, KissHeaderLeavesAFrameWithoutAnAddressFieldAlone) {
  const std::string full = BuildKissFrame("B", "A", {{"C"}}, 0x03, 0xF0, "x");
  const struct {
    std::size_t length;
    std::uint32_t position;
    std::string from, via;
  } cases[] = {
      {15, 7, "keep", "keep"},  // up to 15 bytes: nothing changes
      {16, 16, "A", ""},        // a digipeater announced but no room for it
      {full.size(), 23, "A", "C"},
  };
  for (const auto& c : cases) {
    std::uint32_t position = 7;
    std::string from = "keep", to = "keep", via = "keep";
    link.KissHeader(full.substr(0, c.length), position, from, to, via);
    EXPECT_EQ(position, c.position) << c.length;
    EXPECT_EQ(from, c.from) << c.length;
    EXPECT_EQ(via, c.via) << c.length;
  }
}

TEST_F(KissDecodeTest, KissCmdRsp) {
  const std::string frame = BuildKissFrame("B", "A", {}, 0x03, 0xF0, "x");
  const struct {
    bool dest, source;
    std::uint8_t expected;
  } cases[] = {{true, false, 1}, {false, true, 2}, {true, true, 0}, {false, false, 0}};
  for (const auto& c : cases) {
    std::string f = frame;
    SetCommandResponse(f, c.dest, c.source);
    EXPECT_EQ(link.KissCmdRsp(f), c.expected) << c.dest << c.source;
    EXPECT_EQ(link.KissCmdRsp(f.substr(0, 14)), 0);
  }
  EXPECT_EQ(link.KissCmdRsp(""), 0);
}

struct Raw {
  std::string From, To, Via;
  char Kind = 0, Pid = 0;
  std::uint32_t InfoLen = 0;
  std::string Info;
  bool operator==(const Raw&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Raw& r) {
  return out << "From(" << r.From << ") To(" << r.To << ") Via(" << r.Via << ") Kind("
             << int(r.Kind) << ") Pid(" << int(static_cast<unsigned char>(r.Pid)) << ") InfoLen("
             << r.InfoLen << ") Info(" << r.Info << ")";
}

class RawDecodeTest : public KissDecodeTest {
 protected:
  Raw RawDecode(const std::string& frame) {
    Raw r{"x", "x", "x", 'x', 'x', 9, "x"};
    link.RawDecode(frame, r.From, r.To, r.Via, r.Kind, r.Pid, r.InfoLen, r.Info);
    return r;
  }
};

TEST_F(RawDecodeTest, Frames) {
  const std::string digiVia = std::string("WIDE1 \x01 WIDE2 \x02 ");
  const struct {
    const char* name;
    std::string frame;
    Raw expected;
  } cases[] = {
      {"UI",
       BuildKissFrame("CQ", "N0CALL", {}, 0x03, 0xF0, "hi"),
       {"N0CALL-0", "CQ-0", "", 'U', '\xF0', 2, "hi"}},
      {"two digis",
       BuildKissFrame("APRS-1", "N0CALL-9", {{"WIDE1-1", true}, {"WIDE2-2"}}, 0x13, 0xF0, "hi"),
       {"N0CALL-9", "APRS-1", digiVia, 'U', '\xF0', 2, "hi"}},
      {"RR", BuildKissFrame("B", "A", {}, 0x21, kNoPid), {"A-0", "B-0", "", 'S', 0, 0, ""}},
      {"I", BuildKissFrame("B", "A", {}, 0x22, 0xCF, "x"), {"A-0", "B-0", "", 'I', '\xCF', 1, "x"}},
      // Whatever follows the control byte is the PID, even where the frame type has none.
      {"SABM",
       BuildKissFrame("B", "A", {}, 0x2F, 0x55, "x"),
       {"A-0", "B-0", "", 'U', 0x55, 1, "x"}},
      {"no control byte",
       BuildKissFrame("B", "A", {}, 0x03, kNoPid).substr(0, 15),
       {"A-0", "B-0", "", 0, 0, 0, ""}},
      {"empty", "", {"NOBODY-0", "NOBODY-0", "", 0, 0, 0, ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(RawDecode(c.frame), c.expected) << c.name;
}

TEST_F(RawDecodeTest, EveryTruncationOfATwoDigiFrame) {
  const std::string full =
      BuildKissFrame("APRS", "N0CALL", {{"WIDE1-1", true}, {"WIDE2-2"}}, 0x03, 0xF0, "hello");
  for (std::size_t len = 0; len <= full.size(); ++len) {
    const std::string frame = full.substr(0, len);
    const Raw r = RawDecode(frame);
    SCOPED_TRACE("length " + std::to_string(len));
    EXPECT_EQ(r.To, len >= 8 ? "APRS-0" : "NOBODY-0");
    EXPECT_EQ(r.From, len >= 15 ? "N0CALL-0" : "NOBODY-0");
    EXPECT_EQ(r.Kind, len >= 30 ? 'U' : 0);
    EXPECT_EQ(r.Pid, len >= 31 ? '\xF0' : 0);
    EXPECT_EQ(r.Info, len > 31 ? full.substr(31, len - 31) : "");
    EXPECT_EQ(r.InfoLen, r.Info.size());
  }
}

}  // namespace
}  // namespace ravelin::test
