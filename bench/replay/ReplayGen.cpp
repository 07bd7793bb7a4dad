// Writes the byte streams of the receive benchmarks to files, each ended by the replay's closing
// version reply, for ravelin_replay_engine to serve to any client:
//   ravelin_replay_gen DIR [FRAMES]   -> DIR/data0.agw, data28.agw, data219.agw, data255.agw
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "BenchStreams.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: ravelin_replay_gen DIR [FRAMES]\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::size_t frames = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 100000;
  std::filesystem::create_directories(dir);
  for (std::size_t dataLen : {0, 28, 219, 255}) {
    const auto file = dir / ("data" + std::to_string(dataLen) + ".agw");
    std::ofstream out(file, std::ios::binary);
    out << ravelin::bench::DataFrames(frames, dataLen) << ravelin::bench::ReplayEnd();
    if (!out) {
      std::cerr << "cannot write " << file << "\n";
      return 1;
    }
    std::cout << file.string() << "\n";
  }
  return 0;
}
