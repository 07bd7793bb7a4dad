// Writes the seed corpora of the fuzz targets: engine traffic as Dire Wolf sends it, built with
// the library's own header encoder, raw frames from the tests' frame builder, and the texts the
// string routines and the form reader meet. The files are kept
// in the repository; run this (ravelin_fuzz_seeds DIR) to write them again after a format change.
// The "direwolf-*" seeds are not written here: they are bytes recorded from a real Dire Wolf
// engine (replies to R, G, g, y, X and the monitor texts of its own transmissions), kept as
// recorded.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "FrameBuilder.h"
#include "ravelin/AGWL2.h"
#include "ravelin/AboutDlg.h"
#include "ravelin/LED.h"
#include "ravelin/framework/FormFile.h"

namespace {

using namespace ravelin;

std::string Frame(char kind, std::uint32_t port, const std::string& from, const std::string& to,
                  const std::string& data, std::uint8_t pid = 0) {
  return EncodeAGWHeader(port, kind, pid, from, to, static_cast<std::uint32_t>(data.size())) + data;
}

std::string Le16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

// One session's worth of replies and notices, in the order an engine sends them.
std::string Session() {
  using namespace std::string_literals;
  std::string s;
  s += Frame('R', 0, "", "", Le16(2005) + Le16(0) + Le16(127) + Le16(0));
  s += Frame('G', 0, "", "",
             "3;Port1 first soundcard mono;Port2 INVALID CHANNEL;Port3 LOOPBACK;"s + '\0');
  s += Frame('g', 1, "", "", "\x00\x05\x1e\x0a\x3f\x0a\x07\x01\x10\x27\x00\x00"s);
  s += Frame('y', 1, "", "", "\x03\x00\x00\x00"s);
  s += Frame('X', 0, "n0call", "", "\x01"s);
  s += Frame('H', 1, "N0CALL-2", "", "N0CALL-2 Mon,01Jan2026 03:22:58"s + '\0');
  s += Frame('C', 1, "N0CALL-2", "N0CALL-1", "*** CONNECTED To Station N0CALL-2\r"s + '\0');
  s += Frame('D', 1, "N0CALL-2", "N0CALL-1", "hello there\r", 0xF0);
  s += Frame('d', 1, "N0CALL-2", "N0CALL-1", "*** DISCONNECTED From Station N0CALL-2\r"s + '\0');
  s += Frame('U', 1, "N0CALL-1", "CQ",
             " 1:Fm N0CALL-1 To CQ <UI pid=F0 Len=11 PF=0 >[03:22:58]\rhello world\r"s + '\0');
  s += Frame(
      'I', 1, "N0CALL-2", "N0CALL-1",
      " 1:Fm N0CALL-2 To N0CALL-1 <I S0 R0 pid=0xF0 Len=13 P=0 >[03:25:17]\rthirteen byte\r"s +
          '\0');
  s += Frame('S', 1, "N0CALL-2", "N0CALL-1",
             " 1:Fm N0CALL-2 To N0CALL-1 <RR R0 P=1 >[03:25:18]\r"s + '\0');
  s += Frame(
      'T', 1, "N0CALL-1", "CQ",
      " 1:Fm N0CALL-1 To CQ Via WIDE1-1,WIDE2-1 <UI pid=F0 Len=4 >[03:25:19]\rtest\r"s + '\0');
  // A UI frame from N0CALL-1 to CQ with a zero byte at the front, as raw delivery sends it.
  s += Frame('K', 1, "", "",
             "\x00\x86\xa2\x40\x40\x40\x40\x60\x9c\x60\x86\x82\x98\x98\x63\x03\xf0hi"s);
  s += Frame('d', 1, "N0CALL-9", "N0CALL-1", "*** DISCONNECTED RETRYOUT With N0CALL-9\r"s + '\0');
  return s;
}

void Write(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

// ReqLib32Fuzz reads: search and replacement as escaped strings from the front, the subject
// after them, then from the back the delimiter and a 2-byte width.
std::string Strings(const std::string& search, const std::string& repl, const std::string& text,
                    char delimiter, unsigned width) {
  return search + "\\ " + repl + "\\ " + text + Le16(width) + delimiter;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ravelin_fuzz_seeds CORPUS_DIR\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  using namespace std::string_literals;

  const std::string session = Session();
  const std::string mode0(1, '\0'), mode1(1, '\1'), mode37(1, '\x25');
  Write(root / "store", "session-whole", mode0 + session);
  Write(root / "store", "session-bytewise", mode1 + session);
  Write(root / "store", "session-cuts", mode37 + session);
  Write(root / "store", "split-600",
        mode37 + Frame('D', 2, "N0CALL-2", "N0CALL-1", std::string(255, 'a'), 0xF0) +
            Frame('D', 2, "N0CALL-2", "N0CALL-1", std::string(255, 'b'), 0xF0) +
            Frame('D', 2, "N0CALL-2", "N0CALL-1", std::string(90, 'c'), 0xF0));
  Write(root / "store", "headers-only",
        mode1 + Frame('G', 0, "", "", "") + Frame('R', 0, "", "", ""));
  // A length of 65535 and the stream stopping early: the frame stays pending.
  Write(root / "store", "long-unfinished",
        mode0 + EncodeAGWHeader(1, 'K', 0, "", "", 65535) + std::string(100, '\x7e'));

  Write(root / "header", "data",
        Frame('D', 1, "N0CALL-2", "N0CALL-1", "", 0xF0) + "\x00\x00\x01\x01\x00N0CALL\0CQ"s);
  Write(root / "header", "long-calls",
        EncodeAGWHeader(256, 'M', 0xCF, "ABCDEFGHIJKL", "0123456789", 65535) +
            "\xff\xff\xff\xff\xff"s + "ABCDEFGHIJKL\0MNOPQRSTUVWXYZ"s);
  Write(root / "header", "upper-length", EncodeAGWHeader(0, 'K', 0, "", "", 0x12345));

  // Raw frames as the engine hands them over (KISS byte, addresses, control, PID, information)
  // and monitor texts.
  const std::string uiTwoDigis = "\x00\x82\xa0\xa4\xa6\x40\x40\x60\x9c\x60\x86\x82\x98\x98\x72"s +
                                 "\xae\x92\x88\x8a\x62\x40\xe2\xae\x92\x88\x8a\x64\x40\x65"s +
                                 "\x03\xf0hello"s;
  Write(root / "kiss", "kiss-ui-two-digis", uiTwoDigis);
  Write(root / "kiss", "kiss-i",
        "\x00\x84\x40\x40\x40\x40\x40\x60\x82\x40\x40\x40\x40\x40\x61\x78\xf0"s + "data"s);
  Write(root / "monitor", "monitor-ui",
        " 1:Fm N0CALL-1 To CQ Via WIDE1-1,WIDE2-1 <UI pid=F0 Len=4 >[03:25:19]\rtest\r"s + '\0');
  Write(root / "monitor", "monitor-i",
        " 10:Fm N0CALL-2 To N0CALL-1 <I S0 R0 pid=0xF0 Len=13 P=0 >[03:25:17]\rthirteen byte\r"s +
            '\0');
  Write(root / "monitor", "monitor-rr", " 1:Fm A To B <RR P R5 >[12:00:00]\r"s);

  Write(root / "reqlib32", "port-list",
        Strings("%2", "%", "2;Port1 first soundcard mono;Port2 INVALID CHANNEL;", ';', 8));
  Write(
      root / "reqlib32", "monitor",
      Strings("Via", "", " 1:Fm N0CALL-1 To CQ Via WIDE1-1,WIDE2-1 <UI pid=F0 Len=4 >\r\ntest\r\n",
              ',', 10));
  Write(root / "reqlib32", "escapes", Strings("%22", "\"", "a+b%3D%2522c%0D%0A%A4%ZZ", '%', 2));
  Write(root / "reqlib32", "words", Strings("  ", " ", "  PORT 1  ok\r", ' ', 0));

  using test::BuildKissFrame;
  const std::string ui = BuildKissFrame("CQ", "N0CALL-1", {}, 0x03, 0xF0, "hello");
  const std::string viaWide = BuildKissFrame("APRS", "N0CALL-1", {{"WIDE1-1"}, {"WIDE2-2"}}, 0x03,
                                             0xF0, "!4903.50N/07201.75W-");
  const std::string viaDone =
      BuildKissFrame("APRS", "N0CALL-1", {{"N0CALL-5", true}, {"WIDE2-1"}}, 0x03, 0xF0, ">status");
  Write(root / "kiss", "ui", ui);
  Write(root / "kiss", "ui-path", viaWide);
  Write(root / "kiss", "i-frame", BuildKissFrame("N0CALL-1", "N0CALL-2", {}, 0x22, 0xF0, "data"));
  Write(root / "kiss", "rr", BuildKissFrame("N0CALL-1", "N0CALL-2", {}, 0x41, std::nullopt));
  Write(root / "kiss", "sabm",
        BuildKissFrame("N0CALL-1", "N0CALL-2", {{"RELAY"}}, 0x3F, std::nullopt));
  Write(root / "kiss", "truncated", viaWide.substr(0, 20));
  // DigiFuzz reads four escaped callsign texts, a switch byte, then the frame.
  Write(root / "digi", "ui-path", "N0CALL-5\\ WIDE2-1\\ N0CALL-5\\ WIDE3\\ \x01"s + viaWide);
  Write(root / "digi", "repeated", "N0CALL-5\\ N0CALL-7\\ TEMP\\ RELAY\\ \x02"s + viaDone);
  Write(root / "digi", "no-path", "N0CALL-5\\ X\\ \\ \\ "s + '\0' + ui);

  const char* monitor[] = {
      " 1:Fm N0CALL-1 To CQ <UI pid=F0 Len=11 PF=0 >[03:22:58]\rhello world\r",
      " 1:Fm N0CALL-2 To N0CALL-1 <I S0 R0 pid=0xF0 Len=13 P=0 >[03:25:17]\rthirteen byte\r",
      " 2:Fm N0CALL-2 To N0CALL-1 Via RELAY*,WIDE2-1 <RR R5 P=1 >[03:25:18]\r",
      " 1:Fm N0CALL-1 To N0CALL-2 <SABME P=1 >[03:25:19]\r",
      " 1:Fm N0CALL-1 To APRS Via WIDE1,WIDE2-1 <UI pid=CF Len=20 >[03:25:20]\rline one\ntwo\r",
  };
  int n = 0;
  for (const char* text : monitor) Write(root / "monitor", "dw-" + std::to_string(++n), text);
  Write(root / "monitor", "nul-ended", std::string(monitor[0]) + '\0');

  for (const char* call : {"N0CALL-1", "AB1CD", "N0CALL-15", "N0CALL-16", "TOOLONG-1", "X-"})
    Write(root / "callsign", call, call);
  Write(root / "callsign", "address", test::Ax25Address("N0CALL-7"));

  // A lamp with every property away from its default, an about box with an icon.
  TLED led;
  led.SetName("LED1");
  led.SetBounds(8, 16, 21, 21);
  led.SetBevelOuter(bvRaised);
  led.SetBevelInner(bvLowered);
  led.SetBevelWidth(2);
  led.SetLEDType(ltLeft);
  led.SetTransparent(false);
  led.SetLEDOnCol(clLime);
  led.SetLEDInterval(500);
  Write(root / "formfile", "led", WriteComponentText(led));
  TAboutDlg about;
  about.SetName("AboutDlg1");
  about.Title = "About";
  TBitmap image(2, 2);
  image.SetPixel(1, 0, clRed, 128);
  TIcon icon;
  icon.SetImage(image);
  about.SetIcon(&icon);
  Write(root / "formfile", "about-icon", WriteComponentText(about));
  Write(root / "formfile", "strings",
        "object About1: TAboutDlg\n  Title = 'Ravelin'#13#10'station' +\n    ' ''73'''\nend\n");

  // FacadeFuzz takes a byte of switches (all on here) before what StoreFuzz reads.
  for (const auto& entry : std::filesystem::directory_iterator(root / "store")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Write(root / "facade", entry.path().filename().string(), "\x1f" + bytes);
  }
  return 0;
}
