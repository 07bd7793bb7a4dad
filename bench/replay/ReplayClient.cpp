// A client's side of a replay: connects to ravelin_replay_engine, counts the connected-data frames
// that reach its handler and closes when the closing version reply arrives.
//   ravelin_replay_client PORT [tl2|facade|copy|recv]
// tl2 (the default): a link's OnData; facade: a TAGWAPI's OnData, both with logging off; copy: a
// copy-only reader of the same socket (TClientSocket on the event loop), the limit of the receive
// path; recv: a copy-only reader on a plain blocking socket, the limit of any client at all.
// Prints one JSON line:
// frames, the time from the connection to the version reply, and the heap allocations per frame
// once the first 1000 frames have come.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "AllocCount.h"
#include "Receivers.h"
#include "ravelin/framework/ClientSocket.h"
#include "ravelin/framework/EventLoop.h"

namespace {

using namespace ravelin;
using namespace ravelin::bench;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kWarmFrames = 1000;

// Allocations from the kWarmFrames-th frame on.
struct SteadyAllocations {
  bool started = false;
  std::size_t frames = 0, allocations = 0;
  void Check(const Tally& tally) {
    if (started || tally.frames < kWarmFrames) return;
    started = true;
    frames = tally.frames;
    allocations = Allocations();
  }
  double PerFrame(const Tally& tally) const {
    if (!started || tally.frames == frames) return 0;
    return static_cast<double>(Allocations() - allocations) / (tally.frames - frames);
  }
};

bool RunRecv(std::uint16_t port, Tally& tally, SteadyAllocations& steady, Clock::time_point& up) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("connect");
    return false;
  }
  up = Clock::now();
  CopyOnlyReader reader(tally);
  static std::array<char, 65536> chunk;
  while (!tally.done) {
    const ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
    if (n <= 0) break;
    reader.Read(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    steady.Check(tally);
  }
  close(fd);
  return tally.done;
}

bool RunOnLoop(EventLoop& loop, Tally& tally, SteadyAllocations& steady) {
  return loop.RunUntil(
      [&] {
        steady.Check(tally);
        return tally.done;
      },
      std::chrono::minutes(2));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: ravelin_replay_client PORT [tl2|facade|copy|recv]\n";
    return 2;
  }
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
  const std::string mode = argc == 3 ? argv[2] : "tl2";
  Tally tally;
  SteadyAllocations steady;
  Clock::time_point up, end;
  bool ok = false;
  if (mode == "recv") {
    ok = RunRecv(port, tally, steady, up);
    end = Clock::now();
  } else if (mode == "copy") {
    EventLoop loop(EventLoop::ClockMode::Real);
    TClientSocket socket;
    CopyOnlyReader reader(tally);
    socket.Address = "127.0.0.1";
    socket.Port = port;
    socket.OnConnect = [&](TObject*) { up = Clock::now(); };
    socket.OnRead = [&](TObject*) { reader.Read(socket.TakeReceived()); };
    socket.Open();
    ok = RunOnLoop(loop, tally, steady);
    end = Clock::now();
    socket.Close();
  } else if (mode == "tl2") {
    EventLoop loop(EventLoop::ClockMode::Real);
    TL2 link;
    link.SetAddress("127.0.0.1");
    link.SetPort(port);
    link.SetCallSign("N0CALL-1");
    CountData(link, tally);
    link.OnAGWUp = [&](TObject*) { up = Clock::now(); };
    link.SetActive(true);
    ok = RunOnLoop(loop, tally, steady);
    end = Clock::now();
    link.SetActive(false);
  } else if (mode == "facade") {
    EventLoop loop(EventLoop::ClockMode::Real);
    TAGWAPI api;
    api.Port = port;
    api.SetCallSign("N0CALL-1");
    CountData(api, tally);
    up = Clock::now();
    api.SetActive(true);
    ok = RunOnLoop(loop, tally, steady);
    end = Clock::now();
    api.SetActive(false);
  } else {
    std::cerr << "replay: unknown client " << mode << "\n";
    return 2;
  }
  if (!ok) {
    std::cerr << "replay: no closing version reply after " << tally.frames << " frames\n";
    return 1;
  }
  const double seconds = std::chrono::duration<double>(end - up).count();
  const std::size_t bytes = tally.bytes + tally.frames * AGW_HEADER_SIZE;
  std::printf(
      "{\"client\": \"%s\", \"frames\": %zu, \"bytes\": %zu, \"seconds\": %.6f, "
      "\"frames_per_s\": %.0f, \"mb_per_s\": %.2f, \"allocs_per_frame\": %.4f}\n",
      mode.c_str(), tally.frames, bytes, seconds, seconds > 0 ? tally.frames / seconds : 0.0,
      seconds > 0 ? bytes / seconds / 1e6 : 0.0, steady.PerFrame(tally));
  return 0;
}
