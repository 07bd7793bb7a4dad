// The station's commands, each a short program on one TAGWAPI: configure it, activate it, react to
// its events on the loop, and leave nothing half-done (sessions are disconnected, the link closed)
// before returning an exit status.
#pragma once

#include <stdexcept>
#include <string>

#include "station/Cli.h"
#include "station/Run.h"

namespace ravelin::station {

// What ends a command early: one line for the error stream, and the exit status.
class Failure : public std::runtime_error {
 public:
  Failure(int AStatus, const std::string& Message)
      : std::runtime_error(Message), FStatus(AStatus) {}
  int Status() const { return FStatus; }

 private:
  int FStatus;
};

// Runs Options.Command; throws Failure or UsageError.
int RunCommand(const Options& Opts, Console& Io);

}  // namespace ravelin::station
