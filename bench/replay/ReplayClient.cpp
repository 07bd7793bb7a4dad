// Ravelin's side of a replay: connects a link to ravelin_replay_engine, counts the frames that
// reach OnRead (logging off), and closes when the closing version reply arrives.
//   ravelin_replay_client PORT
// Prints one JSON line: frames read and the time from connect to the version reply.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ravelin/AGWL2.h"
#include "ravelin/framework/EventLoop.h"

int main(int argc, char** argv) {
  using namespace ravelin;
  if (argc != 2) {
    std::cerr << "usage: ravelin_replay_client PORT\n";
    return 2;
  }
  EventLoop loop(EventLoop::ClockMode::Real);
  TL2 link;
  link.SetAddress("127.0.0.1");
  link.SetPort(static_cast<std::uint32_t>(std::atoi(argv[1])));
  link.SetCallSign("N0CALL-1");
  std::size_t frames = 0, bytes = 0;
  bool done = false;
  std::chrono::steady_clock::time_point up, end;
  link.OnAGWUp = [&](TObject*) { up = std::chrono::steady_clock::now(); };
  link.OnRead = [&](TObject*, std::uint32_t, std::uint8_t, char, const std::string&,
                    const std::string&, const std::string& data) {
    ++frames;
    bytes += AGW_HEADER_SIZE + data.size();
  };
  link.OnVersion = [&](TObject*, std::uint32_t, std::uint32_t) {
    end = std::chrono::steady_clock::now();
    done = true;
    link.SetActive(false);
  };
  link.SetActive(true);
  if (!loop.RunUntil([&] { return done; }, std::chrono::minutes(2))) {
    std::cerr << "replay: no closing version reply after " << frames << " frames\n";
    return 1;
  }
  const double seconds = std::chrono::duration<double>(end - up).count();
  std::printf(
      "{\"client\": \"ravelin\", \"frames\": %zu, \"bytes\": %zu, \"seconds\": %.6f, "
      "\"frames_per_s\": %.0f, \"mb_per_s\": %.2f}\n",
      frames, bytes, seconds, seconds > 0 ? frames / seconds : 0.0,
      seconds > 0 ? bytes / seconds / 1e6 : 0.0);
  return 0;
}
