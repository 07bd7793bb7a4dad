// Connects to an AGW packet engine, prints its version and its radio ports, and disconnects.
//
//   ravelin_engine_info [PORT [HOST]]        defaults: 8000 127.0.0.1
//
// Exits 0 when the engine answered both questions, 1 when it could not be reached or stayed silent.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "ravelin/AGWL2.h"
#include "ravelin/framework/EventLoop.h"

using namespace ravelin;
using namespace std::chrono_literals;

namespace {

std::optional<std::uint32_t> ParsePortArg(const char* text) {
  const std::string s(text);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || value == 0 || value > 65535)
    return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3) {
    std::fprintf(stderr, "usage: %s [PORT [HOST]]\n", argv[0]);
    return 2;
  }
  std::uint32_t tcpPort = 8000;
  if (argc >= 2) {
    const auto parsed = ParsePortArg(argv[1]);
    if (!parsed) {
      std::fprintf(stderr, "%s: not a TCP port: %s\n", argv[0], argv[1]);
      return 2;
    }
    tcpPort = *parsed;
  }
  const std::string host = argc >= 3 ? argv[2] : "127.0.0.1";

  EventLoop loop;  // before the link: its socket binds to the loop current at creation
  TL2 link;
  link.SetAddress(host);
  link.SetPort(tcpPort);
  link.SetCallSign("N0CALL");

  bool failed = false;
  std::optional<std::string> version;
  std::optional<std::string> ports;
  link.OnAGWError = [&](TObject*) { failed = true; };
  link.OnAGWDown = [&](TObject*) { failed = true; };
  // The link asks for both on connecting; the port list arrives already parsed into its table.
  link.OnVersion = [&](TObject*, std::uint32_t major, std::uint32_t minor) {
    version = std::to_string(major) + "." + std::to_string(minor);
  };
  link.OnPort = [&](TObject*) { ports = link.ListPort(); };

  link.SetActive(true);
  loop.RunUntil([&] { return failed || (version && ports); }, std::chrono::milliseconds(10s));
  const bool answered = !failed && version && ports;
  link.OnAGWDown = nullptr;
  link.SetActive(false);

  if (!answered) {
    std::fprintf(stderr, "%s: no answer from an engine at %s:%u\n", argv[0], host.c_str(),
                 static_cast<unsigned>(tcpPort));
    return 1;
  }
  std::printf("Engine at %s:%u\n", host.c_str(), static_cast<unsigned>(tcpPort));
  std::printf("Version %s\n", version->c_str());
  std::printf("Ports:\n");
  std::string lines = *ports;
  for (char& c : lines)
    if (c == '\r') c = '\n';
  std::printf("%s", lines.c_str());
  return 0;
}
