// The station's commands, one file each. Every command is a short program on one Station: it
// configures the component, activates it, reacts to its events on the loop and leaves nothing
// half-done (sessions disconnected, the link closed) before returning an exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "station/Format.h"
#include "station/Session.h"

namespace ravelin::station {

int RunInfo(Station& s);
int RunMonitor(Station& s);
int RunConnect(Station& s);
int RunListen(Station& s);
int RunUnproto(Station& s);
int RunBeacon(Station& s);
int RunDigi(Station& s);
int RunStationFile(Station& s);
int RunPanel(Station& s);

// Monitoring, shared by monitor, beacon, digi and station: one frame as a line (or JSON object),
// and, with --hex, its dump.
void PrintFrame(Station& s, const FrameView& frame);
// Calls Text for every monitor text the engine reports (heard, and sent by this engine), Raw for
// every raw frame, decoded; either may be empty.
void WatchFrames(Station& s, std::function<void(const FrameView&)> Text,
                 std::function<void(const FrameView&)> Raw);

// The component's beacon, shared by beacon and digi: From to To through Path every EverySeconds
// (at once first), on each port for which Wanted holds (every port without it). A beacon the link
// took is printed as sent, one it refused gets a notice; Posted hears of each, either way.
void ArmBeacon(Station& s, const std::string& From, const std::string& To,
               const std::vector<std::string>& Path, const std::string& Text,
               std::int32_t EverySeconds, std::function<bool(std::int32_t Port)> Wanted,
               std::function<void(std::int32_t Port)> Posted);

}  // namespace ravelin::station
