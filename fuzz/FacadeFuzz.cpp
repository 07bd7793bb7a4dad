// The receive path up to the application: an arbitrary engine stream reaches a TAGWAPI's link,
// after a version reply that makes the component active, with every event of the component
// assigned and its raw-frame, monitor, link-manager and digipeater switches set by the input.
// Every whole frame of the stream reaches OnRead once, in order.
//
// Input: one byte of switches (bit 0 raw frames, 1 monitoring, 2 link manager, 3 digipeater,
// 4 port polling, 5 beacon), one byte choosing the cuts (as in StoreFuzz), then the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzStreams.h"
#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"
#include "ravelin/framework/EventLoop.h"

namespace {

using namespace ravelin;

std::size_t Touch(const std::string& s) {
  std::size_t sum = 0;
  for (char c : s) sum += static_cast<unsigned char>(c);
  return sum;
}

void AssignAll(TAGWAPI& api, std::size_t& reads, std::size_t& sink) {
  using S = const std::string&;
  using I = std::int32_t;
  api.OnDebug = [&sink](S line) { sink += Touch(line); };
  api.OnConnect = api.OnDisconnect = api.OnRetryOut = [&sink](I, S from, S to, S message) {
    sink += Touch(from) + Touch(to) + Touch(message);
  };
  api.OnData = api.OnUnproto = api.OnMonitor = [&sink](I, S from, S to, I, S data) {
    sink += Touch(from) + Touch(to) + Touch(data);
  };
  api.OnRaw = [&sink](I, S data) { sink += Touch(data); };
  api.OnMonitorData = [&sink](I, S from, S to, S via, S type, S pid, I, I, S info) {
    sink += Touch(from) + Touch(to) + Touch(via) + Touch(type) + Touch(pid) + Touch(info);
  };
  api.OnPort = [&sink] { ++sink; };
  api.OnRead = [&reads, &sink](I, I, S kind, S from, S to, S data) {
    ++reads;
    sink += Touch(kind) + Touch(from) + Touch(to) + Touch(data);
  };
  api.OnRawDecode = [&sink](I, S from, S to, S via, S type, I, I, bool, I, S info) {
    sink += Touch(from) + Touch(to) + Touch(via) + Touch(type) + Touch(info);
  };
  api.OnBeacon = [&sink](I, S from, S to, S via, S message) {
    sink += Touch(from) + Touch(to) + Touch(via) + Touch(message);
  };
  api.OnDigi = [&sink](I, S from, S to, S call, S data) {
    sink += Touch(from) + Touch(to) + Touch(call) + Touch(data);
  };
  api.OnError = [&sink] { ++sink; };
  api.OnReady = [&sink](bool) { ++sink; };
  api.OnRegister = [&sink](S call, bool) { sink += Touch(call); };
  api.OnAX25Connect =
      api.OnAX25Disconnect = [&sink](I id) { sink += static_cast<std::size_t>(id); };
  api.OnAX25Receive = [&sink](I, S data) { sink += Touch(data); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Sockets and timers need a loop; it only runs between inputs, to let go of finished work.
  static EventLoop loop(EventLoop::ClockMode::Virtual);
  if (size < 2) return 0;
  const std::uint8_t switches = data[0], cutMode = data[1];
  const std::string stream(ravelin::fuzz::Bytes(data + 2, size - 2));
  const std::string version =
      EncodeAGWHeader(0, 'R', 0, "", "", 8) + std::string("\xD5\x07\x00\x00\x7F\x00\x00\x00", 8);

  std::size_t reads = 0, sink = 0;
  {
    TAGWAPI api;
    api.Address = "127.0.0.1";
    api.Port = 1;  // nothing listens there; the loop never runs during the input anyway
    api.SetCallSign("N0CALL");
    api.SetKiss(switches & 1);
    api.SetMonitor(switches & 2);
    api.SetAX25(switches & 4);
    api.Digi = switches & 8;
    api.SetPoll(switches & 16);
    api.Beacon = switches & 32;
    AssignAll(api, reads, sink);
    api.SetActive(true);
    TL2* link = api.L2();
    RAVELIN_FUZZ_CHECK(link != nullptr);
    link->Store(version);
    fuzz::Cuts cuts(cutMode);
    for (std::size_t pos = 0; pos < stream.size();) {
      const std::size_t n = cuts.Next(stream.size() - pos);
      link->Store(stream.substr(pos, n));
      pos += n;
    }
    // The version reply itself reaches the link's OnRead before it makes the component active.
    std::vector<fuzz::Frame> whole;
    fuzz::ExpectedFrames(stream, whole);
    RAVELIN_FUZZ_CHECK(reads == whole.size());
  }
  loop.Poll();
  RAVELIN_FUZZ_CHECK(loop.UnhandledExceptions() == 0);
  return 0;
}
