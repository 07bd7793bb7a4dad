// A program a test runs beside its event loop (the station's own executable, say): standard
// input from a pipe the test writes, standard output and error into files the test reads, and
// its end waited for while the loop keeps running, so that a scripted engine on the same loop
// goes on answering it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "ravelin/framework/EventLoop.h"

namespace ravelin::test {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& Argv);
  // Ends the program (SIGKILL) if it still runs, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return FPid; }
  void Signal(int Number) const;
  void Write(const std::string& Text) const;
  void CloseInput();

  // Runs the loop until the program has ended (true) or Limit passes; then Status() is its exit
  // status, or 128 + the signal that ended it.
  bool WaitForExit(EventLoop& Loop, std::chrono::milliseconds Limit);
  // Runs the loop until the program's output (or error stream) contains Text.
  bool WaitForOutput(EventLoop& Loop, const std::string& Text, std::chrono::milliseconds Limit,
                     bool Error = false);
  std::optional<int> Status() const { return FStatus; }
  std::string Out() const;
  std::string Err() const;

 private:
  bool Reap();

  TempDir FDir;
  pid_t FPid = -1;
  int FInput = -1;
  std::optional<int> FStatus;
};

}  // namespace ravelin::test
