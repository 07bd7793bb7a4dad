// The station's entry: parses the command line, runs one command on the current event loop and
// turns every failure into one line on the error stream and an exit status (Cli.h).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "station/Format.h"

namespace ravelin::station {

// Where a command reads and writes; the program passes the process's own, tests their buffers.
struct Console {
  std::ostream& Out;
  std::ostream& Err;
  int InFd = 0;  // lines typed in a converse session
  std::function<Stamp()> Now = StampNow;
  // Out shows the terminal that InFd reads: a converse session edits the typed line itself.
  bool OutIsTerminal = false;
};

// Args excludes the program name.
int Main(const std::vector<std::string>& Args, Console& Io);

}  // namespace ravelin::station
