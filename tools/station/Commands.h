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

// Monitoring, shared by monitor and station.
void PrintFrame(Station& s, const FrameView& frame);
// The engine's monitor text of one frame, cut into its fields by the link's parser.
FrameView MonitorFrame(TAGWAPI& api, std::int32_t port, const std::string& text);
FrameView RawFrame(std::int32_t port, const std::string& from, const std::string& to,
                   const std::string& via, const std::string& type, std::int32_t nr,
                   std::int32_t ns, bool pf, std::int32_t pid, const std::string& info);
// Calls Show for every monitored frame: I, S and own frames come through OnMonitor, UI frames
// heard from others as unproto data, whose full monitor text only OnRead carries.
void WatchMonitor(Station& s, std::function<void(const FrameView&)> Show);

// Digipeating, shared by digi and station: repeats a frame whose next unrepeated hop is this
// station's digipeater call; the component marks the hop and hands the frame over, the sending
// is the application's.
void RepeatIfMine(Station& s, const std::string& digiCall, bool cache, std::int32_t port,
                  const std::string& from, const std::string& to, const std::string& hop,
                  const std::string& frame);

}  // namespace ravelin::station
