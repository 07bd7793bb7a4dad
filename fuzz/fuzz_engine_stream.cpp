// The engine's byte stream, as any engine (or anything that answers on its port) may send it:
// reassembled and dispatched with every event assigned and monitoring on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ravelin/AGWL2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  static EventLoop loop(EventLoop::ClockMode::Virtual);
  TL2 link;
  link.Heard = true;
  link.SetMonitor("IUSC");
  std::size_t seen = 0;
  const auto any = [&seen](auto&&...) { ++seen; };
  link.OnMyConnect = link.OnHisConnect = link.OnConnect = link.OnRetryOut = any;
  link.OnMyDisconnect = link.OnHisDisconnect = link.OnDisconnect = any;
  link.OnConnectExt = link.OnDisconnectExt = any;
  link.OnRead = any;
  link.OnRegister = link.OnUnRegister = any;
  link.OnIFrame = any;
  link.OnUIFrame = any;
  link.OnSFrame = any;
  link.OnMonitor = any;
  link.OnKissBefore = any;
  link.OnVersion = any;
  link.OnPort = link.OnParameter = any;
  link.OnPortFrames = any;
  link.OnData = link.OnDataUI = any;
  // The first byte cuts the stream into reads of its size, so cuts are explored too.
  const std::size_t cut = size > 0 ? data[0] + 1u : 1u;
  const std::string stream(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = size > 0 ? 1 : 0; at < stream.size(); at += cut)
    link.Store(stream.substr(at, cut));
  for (std::uint32_t port = 0; port <= 17; ++port) {
    link.ListHeard(port);
    link.ListParm(port);
    link.HaveHeard(port, "N0CALL");
  }
  link.ListPort();
  return 0;
}
