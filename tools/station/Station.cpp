/*
 * Picks the command's function by name and passes its exit status back. The Station is built
 * before the name is looked at, so a log file that cannot be written ends the run before any
 * command starts.
 */
#include "station/Station.h"

#include "station/Commands.h"

namespace ravelin::station {

int RunCommand(const Options& Opts, Console& Io) {
  Station station(Opts, Io);
  const std::string& command = Opts.Command;
  if (command == "info") return RunInfo(station);
  if (command == "monitor") return RunMonitor(station);
  if (command == "connect") return RunConnect(station);
  if (command == "listen") return RunListen(station);
  if (command == "unproto") return RunUnproto(station);
  if (command == "beacon") return RunBeacon(station);
  if (command == "digi") return RunDigi(station);
  if (command == "station") return RunStationFile(station);
  if (command == "panel") return RunPanel(station);
  throw UsageError("unknown command '" + command + "'");
}

}  // namespace ravelin::station
