// What every command of the station shares: the component with the command line's engine and
// log settings, the waits on the loop, and small helpers for callsign lists and replies.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"
#include "ravelin/L2Beacon.h"
#include "ravelin/L2Digi.h"
#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/Timer.h"
#include "station/Cli.h"
#include "station/Input.h"
#include "station/Run.h"
#include "station/Station.h"
#include "station/Terminal.h"

namespace ravelin::station {

using namespace std::chrono_literals;

inline constexpr std::int32_t kPidNoLayer3 = 240;
inline constexpr auto kForever = std::chrono::hours(24 * 365);
inline constexpr auto kStopWait = 2s;         // for the link to report it is down
inline constexpr auto kDisconnectWait = 30s;  // for the engine to confirm a disconnect

std::string Join(const std::vector<std::string>& calls, const std::string& separator);
// The digipeaters of --via, checked; none when it was not given.
std::vector<std::string> ViaPath(const Options& opts);
std::string Trimmed(const std::string& text);
void PrintLine(std::ostream& out, const std::string& line);
// A little-endian 32-bit count, as the engine's replies carry them.
std::uint32_t Le32(const std::string& data);

// The component with one hook: the command line's engine goes in after a form file's properties
// and before the component acts on them (a form that sets Active starts the link in Loaded).
class StationComponent : public TAGWAPI {
 public:
  std::function<void()> OnLoaded;
  void Loaded() override {
    if (OnLoaded) OnLoaded();
    TAGWAPI::Loaded();
  }
};

// One TAGWAPI with the command line's engine and log settings, and the waits that every command
// shares. A failure seen in an event is kept and thrown from Run, outside the loop.
//
// A lost engine connection ends the command, unless the command stays on the air (ReconnectOnLoss,
// and no --once): then the station says so, tries again after a pause that grows from 1 s to 30 s,
// and goes on once the engine answers, with the link manager open again if it was.
class Station {
 public:
  Station(const Options& AOpts, Console& AIo);
  // The handlers hold references to the commands' locals and to this object's members, which go
  // before the component does: none of them may run while it shuts down.
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const Options& Opts;
  Console& Io;
  Screen Display{Io.Out, Io.Err};  // every line the station prints during a command goes here
  std::string Engine;              // "host:port", for messages
  StationComponent Api;

  // Frames the facade hands to OnRead (replies it has no event of its own for).
  std::function<void(std::int32_t Port, const std::string& Kind, const std::string& From,
                     const std::string& To, const std::string& Data)>
      OnReply;
  // Ctrl-C (or SIGTERM, SIGHUP); by default the command finishes.
  std::function<void()> OnInterrupt;
  // The engine connection was lost and is being re-established: sessions on it are gone.
  std::function<void()> OnEngineLost;

  // Long-running commands: reconnect after a loss instead of ending (unless --once).
  void ReconnectOnLoss() { FReconnect = !Opts.Once; }
  // The engine connection is lost (Why says how): the command ends with kExitEngine, or, when it
  // reconnects, what is left of the connection is closed and the next attempt is timed. A command
  // calls it for an engine that keeps the connection but has stopped answering.
  void Lost(const std::string& Why);

  // Activates and runs until the engine has answered.
  void Start();

  // Runs the loop until Done holds, the command finishes, or a failure (thrown); true when Done.
  bool Run(const std::function<bool()>& Done, std::chrono::milliseconds Limit = kForever);
  void RunToFinish() {
    Run([] { return false; });
  }

  void Fail(int Status, const std::string& Message) {
    if (!FFailure && !FStopping) FFailure.emplace(Status, Message);
  }
  void Finish() { FFinished = true; }
  bool Finished() const { return FFinished; }

  // Sends a version request; Answered runs when its answer comes, which says that the engine has
  // read whatever was written before it. False (and Answered never runs) when it could not be sent.
  bool Ask(std::function<void()> Answered);
  // The same, waiting for the answer (at most the engine timeout); true when it came.
  bool RoundTrip();

  // Deactivates, and waits briefly for the link to report it is down.
  void Stop();

  // A line on the error stream: "*** " and Text.
  void Status(const std::string& Text);
  // The same with the time, for what happens during a session or a long run.
  void Notice(const std::string& Text);

 private:
  void Ready(bool ready);
  void TryAgain();
  void ConfigureLog();

  bool FReady = false;
  bool FEverReady = false;
  bool FStopping = false;
  bool FFinished = false;
  bool FReconnect = false;
  bool FReconnecting = false;
  bool FWantAX25 = false;                    // the link manager was open when the engine went
  std::chrono::seconds FPause{0};            // before the next attempt to reconnect
  std::deque<std::function<void()>> FAsked;  // answers awaited, in the order asked
  std::optional<Failure> FFailure;
  std::unique_ptr<InterruptWatch> FInterrupts;
  std::unique_ptr<TTimer> FRetryTimer;
};

// A radio port the engine does not have would take the frame and send it nowhere.
void CheckRadioPort(Station& s);
// The same for Port, named What in the message.
void CheckEnginePort(Station& s, const std::string& What, std::int32_t Port);

}  // namespace ravelin::station
