// The built station program run as a child process, for tests against real engines: several
// commands at once, each its own client of an engine, as an operator would start them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace ravelin::test {

class StationProcess {
 public:
  // Starts Program with Args; standard input reads Input, standard output and error go to files
  // in Dir named after Name.
  StationProcess(const std::string& Program, const std::string& Dir, const std::string& Name,
                 const std::vector<std::string>& Args, const std::string& Input = "");
  // Interrupts the program and waits for it, should it still run.
  ~StationProcess();
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  bool Started() const { return FPid > 0; }
  std::string Out() const;
  std::string Err() const;
  // Ctrl-C, as an operator ends a command, then waits up to Limit for the exit; the exit status,
  // or -1 when the program had to be killed (by its process id) or was not started.
  int Interrupt(std::chrono::milliseconds Limit = std::chrono::seconds(40));
  // Waits up to Limit for the program to end by itself; its exit status, -1 otherwise.
  int Wait(std::chrono::milliseconds Limit);

 private:
  pid_t FPid = -1;
  int FStatus = -1;
  std::string FOut, FErr;
};

}  // namespace ravelin::test
