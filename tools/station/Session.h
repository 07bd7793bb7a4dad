// What every command of the station shares: the component with the command line's engine and
// log settings, the waits on the loop, and small helpers for callsign lists and replies.
#pragma once

#include <chrono>
#include <cstdint>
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

namespace ravelin::station {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

inline constexpr std::int32_t kPidNoLayer3 = 240;
inline constexpr auto kForever = std::chrono::hours(24 * 365);
inline constexpr auto kStopWait = 2s;         // for the link to report it is down
inline constexpr auto kDisconnectWait = 30s;  // for the engine to confirm a disconnect
inline constexpr auto kOutstandingWait = 3s;  // for an answer to a frames-outstanding query

std::string Join(const std::vector<std::string>& calls, const std::string& separator);
// The digipeaters of --via, checked; none when it was not given.
std::vector<std::string> ViaPath(const Options& opts);
std::string Trimmed(const std::string& text);
void PrintLine(std::ostream& out, const std::string& line);
// A little-endian 32-bit count, as the engine's replies carry them.
std::uint32_t Le32(const std::string& data);
std::string PidText(std::int32_t pid);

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
class Station {
 public:
  Station(const Options& AOpts, Console& AIo) : Opts(AOpts), Io(AIo) {
    Engine = Opts.Host + ":" + std::to_string(Opts.Port);
    Api.SetName("AGWAPI1");
    Api.Address = Opts.Host;
    Api.Port = Opts.Port;
    ConfigureLog();
    Api.OnReady = [this](bool ready) { Ready(ready); };
    Api.OnError = [this] {
      Fail(kExitEngine, FEverReady ? "lost the connection to the engine at " + Engine
                                   : "cannot reach the engine at " + Engine);
    };
    // Assigned before activation, or the facade never passes these frames on.
    Api.OnRead = [this](std::int32_t port, std::int32_t, const std::string& kind,
                        const std::string& from, const std::string& to, const std::string& data) {
      if (kind == "R" && FRoundTrips > 0) {
        --FRoundTrips;
        ++FRoundTripsDone;
        FSolicited = true;
      }
      if (OnReply) OnReply(port, kind, from, to, data);
    };
    FInterrupts = std::make_unique<InterruptWatch>([this] {
      if (OnInterrupt)
        OnInterrupt();
      else
        Finish();
    });
    // A reset connection is re-opened by the component without an event; the command has lost
    // its sessions all the same.
    FWatch = std::make_unique<TTimer>();
    FWatch->SetInterval(200);
    FWatch->OnTimer = [this](TObject*) {
      if (FReady && !FStopping && Api.L2() != nullptr && !Api.L2()->Active())
        Fail(kExitEngine, "lost the connection to the engine at " + Engine);
    };
  }

  // The handlers hold references to the commands' locals and to this object's members, which go
  // before the component does: none of them may run while it shuts down.
  ~Station() {
    Api.OnReady = nullptr;
    Api.OnError = nullptr;
    Api.OnRead = nullptr;
    OnReply = nullptr;
    OnInterrupt = nullptr;
    Api.OnDebug = nullptr;
    Api.OnConnect = nullptr;
    Api.OnDisconnect = nullptr;
    Api.OnData = nullptr;
    Api.OnRaw = nullptr;
    Api.OnUnproto = nullptr;
    Api.OnMonitor = nullptr;
    Api.OnMonitorData = nullptr;
    Api.OnRetryOut = nullptr;
    Api.OnPort = nullptr;
    Api.OnRawDecode = nullptr;
    Api.OnBeacon = nullptr;
    Api.OnDigi = nullptr;
    Api.OnRegister = nullptr;
    Api.OnAX25Connect = nullptr;
    Api.OnAX25Disconnect = nullptr;
    Api.OnAX25Receive = nullptr;
    Api.OnLoaded = nullptr;
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const Options& Opts;
  Console& Io;
  std::string Engine;  // "host:port", for messages
  StationComponent Api;

  // Frames the facade hands to OnRead (replies it has no event of its own for).
  std::function<void(std::int32_t Port, const std::string& Kind, const std::string& From,
                     const std::string& To, const std::string& Data)>
      OnReply;
  // Ctrl-C; by default the command finishes.
  std::function<void()> OnInterrupt;

  // Activates and runs until the engine has answered.
  void Start() {
    Api.SetActive(true);
    // Activation allows the component its patient reconnects; a command reports the first
    // refusal instead, and a connection lost later ends it at once.
    Api.Retry = 1;
    const bool ready = Run([this] { return FReady; }, std::chrono::seconds(Opts.TimeoutSeconds));
    if (!ready && FFinished)
      throw Failure(kExitEngine, "interrupted before the engine at " + Engine + " answered");
    // An engine that takes the connection and stays silent has most likely no client slot left
    // (Dire Wolf serves three).
    if (!ready && Api.L2() != nullptr && Api.L2()->Active())
      throw Failure(kExitEngine, "the engine at " + Engine +
                                     " accepted the connection but did not answer within " +
                                     std::to_string(Opts.TimeoutSeconds) +
                                     " s: it may be out of client slots (Dire Wolf serves 3); "
                                     "'ravelin station FILE' runs several roles in one process");
    if (!ready)
      throw Failure(kExitEngine, "the engine at " + Engine + " did not answer within " +
                                     std::to_string(Opts.TimeoutSeconds) + " s");
  }

  // Runs the loop until Done holds, the command finishes, or a failure (thrown); true when Done.
  bool Run(const std::function<bool()>& Done, std::chrono::milliseconds Limit = kForever) {
    EventLoop::Current().RunUntil([&] { return FFailure || FFinished || Done(); }, Limit);
    if (FFailure) throw Failure(*FFailure);
    return Done();
  }
  void RunToFinish() {
    Run([] { return false; });
  }

  void Fail(int Status, const std::string& Message) {
    if (!FFailure && !FStopping) FFailure.emplace(Status, Message);
  }
  void Finish() { FFinished = true; }
  bool Finished() const { return FFinished; }

  // A version request and its answer: whatever was written before it has reached the engine.
  void RoundTrip() {
    const std::uint64_t before = FRoundTripsDone;
    ++FRoundTrips;
    if (!Api.AGWWrite(0, 0, "R", "", "", "")) return;
    const bool saved = FFinished;
    FFinished = false;
    Run([&] { return FRoundTripsDone > before; }, std::chrono::seconds(Opts.TimeoutSeconds));
    FFinished = saved;
  }

  // Deactivates, and waits briefly for the link to report it is down.
  void Stop() {
    FStopping = true;
    if (!Api.Active()) return;
    Api.SetActive(false);
    EventLoop::Current().RunUntil([this] { return !Api.Active(); }, kStopWait);
  }

  void Status(const std::string& Text) { PrintLine(Io.Err, "*** " + Text); }

 private:
  void Ready(bool ready) {
    if (!ready) {
      const bool was = FReady;
      FReady = false;
      if (was) Fail(kExitEngine, "the engine at " + Engine + " closed the connection");
      return;
    }
    // The link asks for the version on every connect: an answer nobody asked for is a reconnect.
    if (FEverReady && !FSolicited)
      Fail(kExitEngine, "lost the connection to the engine at " + Engine);
    FSolicited = false;
    FReady = true;
    FEverReady = true;
  }

  void ConfigureLog() {
    if (Opts.LogFile.empty() && Opts.Trace == 0) return;
    const std::int32_t trace = Opts.Trace > 0 ? Opts.Trace : 1;
    // Without a file the component's lines come through OnDebug; the owned objects only write
    // files, so they get the error stream as one.
    const std::string file = Opts.LogFile.empty() ? "/dev/stderr" : Opts.LogFile;
    Api.Log = Opts.LogFile;
    Api.Trace = trace;
    if (Opts.LogFile.empty())
      Api.OnDebug = [this](const std::string& line) { PrintLine(Io.Err, line); };
    Api.SetDebug(true);
    for (TDiagnostic* part :
         {static_cast<TDiagnostic*>(Api.L2()), static_cast<TDiagnostic*>(Api.L2Beacon()),
          static_cast<TDiagnostic*>(Api.L2Digi())}) {
      if (part == nullptr) continue;
      part->DEBUG = "YES";
      part->TRACE = trace;
      part->LogFileName = file;
    }
  }

  bool FReady = false;
  bool FEverReady = false;
  bool FSolicited = false;
  bool FStopping = false;
  bool FFinished = false;
  std::uint64_t FRoundTrips = 0;
  std::uint64_t FRoundTripsDone = 0;
  std::optional<Failure> FFailure;
  std::unique_ptr<InterruptWatch> FInterrupts;
  std::unique_ptr<TTimer> FWatch;
};

// A radio port the engine does not have would take the frame and send it nowhere.
void CheckRadioPort(Station& s);
// The same for Port, named What in the message.
void CheckEnginePort(Station& s, const std::string& What, std::int32_t Port);

}  // namespace ravelin::station
