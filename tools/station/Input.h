// Standard input and Ctrl-C, seen from the event loop. Everything the station does runs on the
// loop's one thread, so the terminal is polled by a short timer instead of read by a second
// thread, and a signal only raises a flag that the same timer looks at.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ravelin/framework/Timer.h"
#include "station/Converse.h"

namespace ravelin::station {

// Lines from a file descriptor (standard input by default), delivered on the loop.
class LineInput {
 public:
  explicit LineInput(int Fd = 0);
  ~LineInput();
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  std::function<void(const std::string& Line)> OnLine;
  std::function<void()> OnEnd;  // end of input (after the last line), or a read error

  void Start();
  void Stop();
  bool Ended() const { return FEnded; }

 private:
  void Tick();

  int FFd;
  bool FEnded = false;
  LineBuffer FLines;
  std::unique_ptr<TTimer> FTimer;
};

// SIGINT and SIGTERM set the flag instead of ending the process; a third one ends it at once.
void InstallInterruptHandlers();
// Sets the flag as a signal would (for tests and for the station's own use).
void RequestInterrupt();
// True once since the last call, after an interrupt.
bool TakeInterrupt();

// Runs OnInterrupt on the loop when an interrupt arrives, checking a few times a second.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> OnInterrupt);
  ~InterruptWatch();

 private:
  std::function<void()> FOnInterrupt;
  std::unique_ptr<TTimer> FTimer;
};

}  // namespace ravelin::station
