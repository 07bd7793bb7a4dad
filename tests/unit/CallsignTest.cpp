#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CodecFixture.h"
#include "FrameBuilder.h"

namespace ravelin::test {
namespace {

using CallsignTest = CodecFixture;

// Takes ints because a braced list of char would reject values such as 0x9C as narrowing where
// char is signed.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST_F(CallsignTest, XCallSignBytes) {
  // Each character is shifted left by one bit, so 'N' 0x4E becomes 0x9C. Short calls are padded
  // with spaces, which shift to 0x40, the '@' seen for "-5". The last byte is 0x60 plus twice the
  // SSID: 5 gives 0x6A, 15 gives 0x7E.
  const std::string n0call = Bytes({0x9C, 0x60, 0x86, 0x82, 0x98, 0x98});
  const struct {
    std::string call, address;
  } cases[] = {
      {"N0CALL-5", n0call + "\x6A"},  {"AB", Bytes({0x82, 0x84, 0x40, 0x40, 0x40, 0x40, 0x60})},
      {"N0CALL", n0call + "\x60"},    {"N0CALL-0", n0call + "\x60"},
      {"N0CALL-15", n0call + "\x7E"}, {"N0CALL-16", n0call + "\x60"},  // out of range: SSID 0
      {"N0CALL-X", n0call + "\x60"},  {"N0CALL-5-1", n0call + "\x60"},
      {"-5", "@@@@@@\x6A"},           {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(link.XCallSign(c.call), c.address) << c.call;
  EXPECT_TRUE(trace.Messages().empty());
}

TEST_F(CallsignTest, XCallSignRefusesWhatDoesNotFitSevenBytes) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // Only the part before the hyphen counts towards the limit of six: "N0CALL-15" is longer than
  // this input and is accepted.
  EXPECT_EQ(link.XCallSign("N0CALLX-3"), "");
  EXPECT_EQ(link.XCallSign("ABCDEFGHIJ"), "");
  EXPECT_EQ(trace.Messages(),
            (std::vector<std::string>{
                "{L2} <XCallSign> Callsign longer than 6 characters refused(N0CALLX-3)",
                "{L2} <XCallSign> Callsign longer than 6 characters refused(ABCDEFGHIJ)",
            }));
  trace.Clear();
  // An SSID too large to convert is a failure of the conversion, answered with the stand-in.
  EXPECT_EQ(link.XCallSign("N0CALL-99999999999"), "NOBODY0");
  EXPECT_TRUE(trace.Has("{L2} Exception on module XCallSign"));
}

TEST_F(CallsignTest, XCallSignIsEmptyOrSevenBytesWhateverTheInput) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(0, 12), byte(0, 255);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text.push_back(static_cast<char>(byte(random)));
    // Every second text gets a hyphen at index 3 or earlier, so up to nine random bytes land in
    // the SSID part, which plain random bytes would seldom reach.
    if (i % 2) text.insert(std::min<std::size_t>(text.size(), 3), "-");
    const std::size_t size = link.XCallSign(text).size();
    EXPECT_TRUE(size == 0 || size == 7) << "size " << size;
  }
}

TEST_F(CallsignTest, RoundTripOverValidCallsigns) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(42);
  std::uniform_int_distribution<int> length(1, 6), pick(0, 35), ssid(0, 15);
  for (int i = 0; i < 1000; ++i) {
    std::string call;
    for (int n = length(random); n > 0; --n) call.push_back(kChars[pick(random)]);
    // SSID 0 is left out of the text because FCallSign writes none for it, and "-0" would not
    // survive the round trip.
    if (const int s = ssid(random); s != 0) call += "-" + std::to_string(s);
    const std::string address = link.XCallSign(call);
    // Comparing with the test's own encoder keeps matching mistakes in XCallSign and FCallSign
    // from cancelling out.
    ASSERT_EQ(address, Ax25Address(call)) << call;
    ASSERT_EQ(link.FCallSign(address), call);
  }
}

TEST_F(CallsignTest, FCallSign) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  const std::string n0call7 = Ax25Address("N0CALL-7");
  EXPECT_EQ(link.FCallSign(n0call7), "N0CALL-7");
  EXPECT_EQ(link.FCallSign(n0call7 + "trailing bytes"), "N0CALL-7");
  // Bits 7, 6, 5 and 0 of the SSID byte are not part of the SSID.
  EXPECT_EQ(link.FCallSign(Ax25Address("CQ").substr(0, 6) + "\xE1"), "CQ");
  EXPECT_EQ(link.FCallSign(Ax25Address("CQ").substr(0, 6) + "\x60"), "CQ");
  EXPECT_EQ(link.FCallSign(Ax25Address("CQ-9", true, true)), "CQ-9");
  EXPECT_TRUE(trace.Messages().empty());

  // Six bytes lack the SSID byte. This call and the next each return an empty string and log one
  // message.
  EXPECT_EQ(link.FCallSign(n0call7.substr(0, 6)), "");
  EXPECT_EQ(link.FCallSign(""), "");
  EXPECT_EQ(trace.Messages(),
            std::vector<std::string>(2, "{L2} ERROR Corrupted Call received at FCallSign"));
}

// The SSID is the low four bits of the last byte, unshifted here: '7' is 0x37 and gives 7, '?' is
// 0x3F and gives 15. Unlike FCallSign, a zero is written out as "-0".
TEST_F(CallsignTest, XlatSSID) {
  const struct {
    std::string raw, text;
  } cases[] = {
      {std::string("N0CALL") + '\x03', "N0CALL-3"},
      {std::string("AB    ") + '\0', "AB-0"},
      {"WIDE1 7", "WIDE1-7"},
      {"WIDE2 ?", "WIDE2-15"},
      {"", "NOBODY-0"},
  };
  for (const auto& c : cases) EXPECT_EQ(link.XlatSSID(c.raw), c.text);
}

// The complement is 15 minus the SSID, so 3 gives 12. A missing SSID, or a hyphen with nothing
// after it, counts as 0 and gives 15.
TEST_F(CallsignTest, GetSSID) {
  const struct {
    std::string call, complement;
  } cases[] = {
      {"N0CALL-3", "N0CALL-12"}, {"N0CALL", "N0CALL-15"},   {"N0CALL-", "N0CALL-15"},
      {"N0CALL-15", "N0CALL-0"}, {"N0CALL-0", "N0CALL-15"},
  };
  for (const auto& c : cases) EXPECT_EQ(link.GetSSID(c.call), c.complement);
  // XCallSign turns "N0CALL-16" into SSID 0, but here it throws. A number too large to convert
  // ends in the same ESSIDError.
  for (const char* bad : {"N0CALL-X", "N0CALL--3", "N0CALL-16", "N0CALL-99999999999"}) {
    EXPECT_THROW(link.GetSSID(bad), ESSIDError) << bad;
  }
  EXPECT_TRUE(trace.Messages().empty());
}

}  // namespace
}  // namespace ravelin::test
