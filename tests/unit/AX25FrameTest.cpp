// The complete decoder: every frame type of both moduli, the marks of each address, and frames
// cut short anywhere.
#include "ravelin/AX25Frame.h"

#include <gtest/gtest.h>

#include <string>

#include "FrameBuilder.h"

namespace ravelin::test {
namespace {

// Takes the PID place for frames that carry none, such as the supervisory frame at the end of
// these tests.
constexpr std::optional<std::uint8_t> kNoPid = std::nullopt;

// Mirrors the decoder's result so that each row can be written as a plain braced list. NR and NS
// are 0 where a frame kind has no such number. Type is empty for an unnumbered frame the decoder
// does not know, and Size counts the control bytes used.
struct Control {
  std::string Type;
  char Kind;
  int NR, NS;
  bool PF;
  std::size_t Size;
};

// In modulo 8 one byte holds everything: 0x78 is 0111 1000, so bit 0 clear means I, bits 1 to 3
// give N(S) 4, bit 4 is P/F, and the top three bits give N(R) 3. In modulo 128 the second byte
// holds P/F in bit 0 and N(R) above it: 0xC9 gives P/F set and N(R) 100. Unnumbered frames keep
// one byte in both. A lone first byte of a two-byte field still yields type and kind, but Size 0
// marks it incomplete.
TEST(AX25Frame, ControlFieldOfEitherModulus) {
  const struct {
    std::string bytes;
    bool extended;
    Control expected;
  } cases[] = {
      {"\x78", false, {"I", 'I', 3, 4, true, 1}},
      {"\xB1", false, {"RR", 'S', 5, 0, true, 1}},
      {"\x45", false, {"RNR", 'S', 2, 0, false, 1}},
      {"\x0D", false, {"SREJ", 'S', 0, 0, false, 1}},
      {"\x6F", false, {"SABME", 'U', 0, 0, false, 1}},
      {"\x7F", true, {"SABME", 'U', 0, 0, true, 1}},
      {"\x2F", false, {"SABM", 'U', 0, 0, false, 1}},
      {"\xBF", false, {"XID", 'U', 0, 0, true, 1}},
      {"\xE3", false, {"TEST", 'U', 0, 0, false, 1}},
      {"\x97", false, {"FRMR", 'U', 0, 0, true, 1}},
      {"\x13", true, {"UI", 'U', 0, 0, true, 1}},
      {"\x8B", false, {"", 'U', 0, 0, false, 1}},
      // Modulo 128: N(S) in the first byte, N(R) and P/F in the second.
      {std::string("\x02\x00", 2), true, {"I", 'I', 0, 1, false, 2}},
      {"\xFE\xFF", true, {"I", 'I', 127, 127, true, 2}},
      {"\x01\x04", true, {"RR", 'S', 2, 0, false, 2}},
      {"\x09\xC9", true, {"REJ", 'S', 100, 0, true, 2}},
      {"\x0D\x02", true, {"SREJ", 'S', 1, 0, false, 2}},
      {"\x01", true, {"RR", 'S', 0, 0, false, 0}},  // second byte missing
      {"", false, {"", 0, 0, 0, false, 0}},
  };
  for (const auto& c : cases) {
    const AX25Control d = DecodeAX25Control(c.bytes, c.extended);
    const Control got{d.Type, d.Kind, d.NR, d.NS, d.PF, d.Size};
    EXPECT_EQ(got.Type, c.expected.Type) << c.expected.Type;
    EXPECT_EQ(got.Kind, c.expected.Kind) << c.expected.Type;
    EXPECT_EQ(got.NR, c.expected.NR) << c.expected.Type;
    EXPECT_EQ(got.NS, c.expected.NS) << c.expected.Type;
    EXPECT_EQ(got.PF, c.expected.PF) << c.expected.Type;
    EXPECT_EQ(got.Size, c.expected.Size) << c.expected.Type;
  }
}

TEST(AX25Frame, AddressMarksPidAndInformation) {
  KissFrameFields fields{"CQ", "N0CALL-1", {{"RELAY", true}, {"WIDE2-1"}}, 0x03, 0xF0, "hi"};
  fields.DestC = true;
  AX25Frame f;
  ASSERT_TRUE(DecodeAX25(BuildKissFrame(fields), false, f));
  EXPECT_EQ(f.Dest.Call, "CQ");
  EXPECT_EQ(f.Source.Call, "N0CALL-1");
  EXPECT_EQ(f.CommandResponse(), 1);
  ASSERT_EQ(f.Digis.size(), 2u);
  EXPECT_EQ(f.Digis[0].Call, "RELAY");
  EXPECT_TRUE(f.Digis[0].Bit7);
  EXPECT_FALSE(f.Digis[1].Bit7);
  // The two reserved bits of the SSID byte, 0x60, are both set and read as the number 3.
  EXPECT_EQ(f.Digis[1].Reserved, 3);
  EXPECT_EQ(f.Control.Type, "UI");
  EXPECT_TRUE(f.HasPid);
  EXPECT_EQ(f.Pid, 0xF0);
  EXPECT_EQ(f.Info, "hi");

  // A modulo-128 I frame; an XID's information follows its control byte, without a PID.
  ASSERT_TRUE(DecodeAX25(BuildKissFrame("B", "A", {}, 0x02, 0x00, "\xF0text"), true, f));
  // The frame's second control byte went in through the PID argument, so 0x02 0x00 decodes as N(S)
  // 1, and the 0xF0 leading the text is the real PID.
  EXPECT_EQ(f.Control.Type, "I");
  EXPECT_EQ(f.Control.NS, 1);
  EXPECT_EQ(f.Pid, 0xF0);
  EXPECT_EQ(f.Info, "text");
  // Here the PID argument 0x82 is simply the first information byte. The frame before left a PID
  // in f, so this also shows that a decode replaces the old state.
  ASSERT_TRUE(
      DecodeAX25(BuildKissFrame("B", "A", {}, 0xAF, 0x82, std::string("\x80\x00", 2)), true, f));
  EXPECT_EQ(f.Control.Type, "XID");
  EXPECT_FALSE(f.HasPid);
  EXPECT_EQ(f.Info, std::string("\x82\x80\x00", 3));
  EXPECT_EQ(f.CommandResponse(), 0);
}

TEST(AX25Frame, RefusesFramesWithoutAWholeAddressFieldOrControl) {
  const std::string whole = BuildKissFrame("B", "A", {{"C"}}, 0x00, 0xF0, "x");
  AX25Frame f;
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const bool ok = DecodeAX25(whole.substr(0, size), false, f);
    // The address field ends at 22 bytes, the control byte makes 23.
    EXPECT_EQ(ok, size >= 23) << size;
  }
  KissFrameFields unended{"B", "A", {{"C"}}, 0x03, kNoPid, ""};
  // With no end bit on the last address, nothing tells where the control byte starts.
  unended.EndMark = false;
  EXPECT_FALSE(DecodeAX25(BuildKissFrame(unended), false, f));
  // Eight digipeaters are the most accepted. The two frames differ only in that count, so nothing
  // else can explain the refusal.
  std::vector<Hop> nine(9, Hop{"D"});
  EXPECT_FALSE(DecodeAX25(BuildKissFrame("B", "A", nine, 0x03, 0xF0, "x"), false, f));
  std::vector<Hop> eight(8, Hop{"D"});
  EXPECT_TRUE(DecodeAX25(BuildKissFrame("B", "A", eight, 0x03, 0xF0, "x"), false, f));
  EXPECT_EQ(f.Digis.size(), 8u);
  // A modulo-128 S frame cut after its first control byte.
  EXPECT_FALSE(DecodeAX25(BuildKissFrame("B", "A", {}, 0x01, kNoPid), true, f));
}

}  // namespace
}  // namespace ravelin::test
