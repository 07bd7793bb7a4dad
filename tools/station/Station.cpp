#include "station/Station.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"
#include "ravelin/L2Beacon.h"
#include "ravelin/L2Digi.h"
#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/FormFile.h"
#include "ravelin/framework/Timer.h"
#include "station/Callsign.h"
#include "station/Converse.h"
#include "station/Format.h"
#include "station/Input.h"

namespace ravelin::station {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr std::int32_t kPidNoLayer3 = 240;
constexpr auto kForever = std::chrono::hours(24 * 365);
constexpr auto kStopWait = 2s;         // for the link to report it is down
constexpr auto kDisconnectWait = 30s;  // for the engine to confirm a disconnect
constexpr auto kOutstandingWait = 3s;  // for an answer to a frames-outstanding query

std::string Join(const std::vector<std::string>& calls, const std::string& separator) {
  std::string text;
  for (const auto& call : calls) text += (text.empty() ? "" : separator) + call;
  return text;
}

// The digipeaters of --via, checked; none when it was not given.
std::vector<std::string> ViaPath(const Options& opts) {
  return opts.Via.empty() ? std::vector<std::string>{} : CheckPath(opts.Via);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void PrintLine(std::ostream& out, const std::string& line) {
  out << line << '\n' << std::flush;
}

std::uint32_t Le32(const std::string& data) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < data.size(); ++i)
    value |= std::uint32_t{static_cast<std::uint8_t>(data[i])} << (8 * i);
  return value;
}

std::string PidText(std::int32_t pid) {
  constexpr char hex[] = "0123456789ABCDEF";
  return {hex[(pid >> 4) & 0x0F], hex[pid & 0x0F]};
}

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
void CheckRadioPort(Station& s) {
  const std::int32_t ports = s.Api.L2()->PortMax;
  if (s.Opts.RadioPort > ports)
    throw Failure(kExitUsage, "--radio-port " + std::to_string(s.Opts.RadioPort) +
                                  ": the engine at " + s.Engine + " has " + std::to_string(ports) +
                                  (ports == 1 ? " port" : " ports"));
}

// ---- info ---------------------------------------------------------------------------------------

int RunInfo(Station& s) {
  bool portsReported = false;
  s.Api.OnPort = [&] { portsReported = true; };
  s.Start();
  const std::int32_t ports = s.Api.L2()->PortMax;
  if (ports > 0 &&
      !s.Run([&] { return portsReported; }, std::chrono::seconds(s.Opts.TimeoutSeconds)))
    throw Failure(kExitEngine, "the engine at " + s.Engine + " did not report its ports");
  std::ostream& out = s.Io.Out;
  out << "engine " << s.Engine << ": version " << s.Api.AGWVersion() << "\n";
  out << "ports: " << s.Api.PortMax() << "\n";
  for (std::int32_t port = 1; port <= s.Api.PortMax(); ++port) {
    std::string name;
    std::int32_t baud = 0, traffic = 0, txDelay = 0, txTail = 0, persist = 0, slotTime = 0,
                 maxFrame = 0, channels = 0, bytes = 0, frames = 0;
    if (!s.Api.GetPortInfo(port, name, baud, traffic, txDelay, txTail, persist, slotTime, maxFrame,
                           channels, bytes, frames))
      continue;
    out << "port " << port << ": " << SafeText(name) << "\n"
        << "  baud code " << baud << ", traffic " << traffic << ", txdelay " << txDelay
        << ", txtail " << txTail << ", persist " << persist << ", slottime " << slotTime
        << ", maxframe " << maxFrame << ", active connections " << channels << "\n"
        << "  outstanding: " << frames << " frames, " << bytes << " bytes\n";
    bool heard = false;
    for (std::int32_t pos = 1; pos <= static_cast<std::int32_t>(HEARD_SLOTS); ++pos) {
      const std::string entry = s.Api.GetHeardInfo(port, pos);
      if (Trimmed(entry).empty()) continue;
      out << "  heard: " << SafeText(Trimmed(entry)) << "\n";
      heard = true;
    }
    if (!heard) out << "  heard: nobody yet\n";
  }
  out << std::flush;
  s.Stop();
  return kExitOk;
}

// ---- monitor ------------------------------------------------------------------------------------

void PrintFrame(Station& s, const FrameView& frame) {
  const Stamp at = s.Io.Now();
  PrintLine(s.Io.Out, s.Opts.Json ? JsonFrame(at, frame) : MonitorLine(at, frame));
}

// The engine's monitor text of one frame, cut into its fields by the link's parser.
FrameView MonitorFrame(TAGWAPI& api, std::int32_t port, const std::string& text) {
  std::string portText, from, to, via, type, pid, info;
  std::int32_t nr = 0, ns = 0;
  std::uint32_t length = 0;
  api.L2()->GetHeader(text, portText, from, to, via, type, pid, nr, ns, length, info);
  return {port, from, to, SplitPath(via), type, nr, ns, pid, false, false, info};
}

FrameView RawFrame(std::int32_t port, const std::string& from, const std::string& to,
                   const std::string& via, const std::string& type, std::int32_t nr,
                   std::int32_t ns, bool pf, std::int32_t pid, const std::string& info) {
  const bool carriesPid = type == "I" || type == "UI";
  return {port,        Trimmed(from),
          Trimmed(to), SplitPath(via),
          type,        nr,
          ns,          carriesPid ? PidText(pid) : std::string(),
          true,        pf,
          info};
}

// Calls Show for every monitored frame: I, S and own frames come through OnMonitor, UI frames
// heard from others as unproto data, whose full monitor text only OnRead carries.
void WatchMonitor(Station& s, std::function<void(const FrameView&)> Show) {
  s.Api.OnMonitor = [&s, Show](std::int32_t port, const std::string&, const std::string&,
                               std::int32_t,
                               const std::string& text) { Show(MonitorFrame(s.Api, port, text)); };
  auto previous = s.OnReply;
  s.OnReply = [&s, Show, previous](std::int32_t port, const std::string& kind,
                                   const std::string& from, const std::string& to,
                                   const std::string& data) {
    if (kind == "U") Show(MonitorFrame(s.Api, port, data));
    if (previous) previous(port, kind, from, to, data);
  };
}

int RunMonitor(Station& s) {
  if (s.Opts.Raw) {
    s.Api.SetKiss(true);
    s.Api.OnRawDecode = [&s](std::int32_t port, const std::string& from, const std::string& to,
                             const std::string& via, const std::string& type, std::int32_t nr,
                             std::int32_t ns, bool pf, std::int32_t pid, const std::string& info) {
      PrintFrame(s, RawFrame(port, from, to, via, type, nr, ns, pf, pid, info));
    };
  } else {
    s.Api.SetMonitor(true);
    WatchMonitor(s, [&s](const FrameView& frame) { PrintFrame(s, frame); });
  }
  s.Start();
  s.Status("monitoring the engine at " + s.Engine + (s.Opts.Raw ? " (raw frames)" : "") +
           "; Ctrl-C ends");
  s.RunToFinish();
  s.Stop();
  return kExitOk;
}

// ---- connect ------------------------------------------------------------------------------------

int RunConnect(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  const std::string remote = CheckCallsign(s.Opts.Args[1], "REMOTE");
  const std::vector<std::string> path = ViaPath(s.Opts);
  const std::int32_t port = s.Opts.RadioPort;
  TAGWAPI& api = s.Api;

  enum class State { Connecting, Connected, Draining, Disconnecting, Ended };
  State state = State::Connecting;
  bool retryOut = false, remoteEnded = false, interrupted = false, midLine = false;
  std::int32_t channel = 0;
  auto lastArrival = SteadyClock::now();
  auto queryAt = SteadyClock::time_point{};
  std::optional<std::uint32_t> outstanding;
  auto disconnectAt = SteadyClock::time_point{};
  LineInput input(s.Io.InFd);

  auto disconnect = [&] {
    if (state == State::Disconnecting || state == State::Ended) return;
    state = State::Disconnecting;
    disconnectAt = SteadyClock::now();
    api.AX25Disconnect(channel);
  };

  api.SetCallSign(my);
  api.SetRegister(true);
  api.SetAX25(true);
  api.OnRetryOut = [&](std::int32_t, const std::string&, const std::string&, const std::string&) {
    retryOut = true;
  };
  api.OnAX25Connect = [&](std::int32_t id) {
    if (id != channel || state != State::Connecting) return;
    state = State::Connected;
    s.Status("connected to " + remote);
    input.Start();
  };
  api.OnAX25Receive = [&](std::int32_t id, const std::string& data) {
    if (id != channel) return;
    lastArrival = SteadyClock::now();
    const std::string text = SafeLines(data);
    if (!text.empty()) midLine = text.back() != '\n';
    s.Io.Out << text << std::flush;
  };
  api.OnAX25Disconnect = [&](std::int32_t id) {
    if (id != channel) return;
    const State was = state;
    state = State::Ended;
    input.Stop();
    if (was == State::Connecting) {
      s.Fail(kExitSession, interrupted ? "connection to " + remote + " abandoned"
                           : retryOut  ? "no answer from " + remote + " (retry-out)"
                                       : remote + " refused the connection");
    } else if (retryOut) {
      s.Fail(kExitSession, "lost the connection to " + remote + " (retry-out)");
    } else {
      remoteEnded = was != State::Disconnecting;
    }
  };
  s.OnReply = [&](std::int32_t, const std::string& kind, const std::string&, const std::string&,
                  const std::string& data) {
    if (kind == "Y") outstanding = Le32(data);
  };
  input.OnLine = [&](const std::string& line) {
    if (state == State::Connected) api.AX25Send(channel, AirLine(line));
  };
  input.OnEnd = [&] {
    if (state != State::Connected) return;
    state = State::Draining;
    lastArrival = SteadyClock::now();
  };

  // End of input disconnects only once the engine has delivered what was typed (a disconnect
  // request drops frames still queued) and the linger time has passed without new data.
  TTimer drain;
  drain.SetInterval(250);
  auto query = [&] {
    outstanding.reset();
    queryAt = SteadyClock::now();
    api.AGWWrite(port, 0, "Y", my, remote, "");
  };
  drain.OnTimer = [&](TObject*) {
    const auto now = SteadyClock::now();
    if (state == State::Disconnecting && now - disconnectAt > kDisconnectWait) {
      state = State::Ended;
      return;
    }
    if (state != State::Draining) return;
    if (!outstanding) {
      if (queryAt == SteadyClock::time_point{}) return query();
      if (now - queryAt < kOutstandingWait) return;  // the answer may still come
      outstanding = 0;  // an engine that never answers is taken to have nothing queued
    }
    if (*outstanding > 0) {
      if (now - queryAt >= 1s) query();
      return;
    }
    if (now - lastArrival >= std::chrono::seconds(s.Opts.LingerSeconds)) disconnect();
  };

  s.Start();
  CheckRadioPort(s);
  s.OnInterrupt = [&] {
    // A second Ctrl-C stops waiting for the engine to confirm the disconnect.
    if (state == State::Disconnecting) return s.Finish();
    interrupted = true;
    disconnect();
  };
  channel = api.AX25Connect(port, my, remote, Join(path, " "));
  if (channel == 0) throw Failure(kExitSession, "the engine did not accept a connection request");
  s.Status("connecting to " + remote + (path.empty() ? "" : " via " + Join(path, ",")) +
           " on port " + std::to_string(port));
  s.Run([&] { return state == State::Ended; });
  if (midLine) s.Io.Out << '\n' << std::flush;  // the last text ended without its line end
  if (remoteEnded)
    s.Status(remote + " disconnected");
  else
    s.Status("disconnected from " + remote);
  api.SetAX25(false);
  s.Stop();
  return kExitOk;
}

// ---- listen -------------------------------------------------------------------------------------

int RunListen(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  TAGWAPI& api = s.Api;
  struct Session {
    std::string His;
    LineBuffer Lines;
  };
  std::map<std::int32_t, Session> sessions;
  bool stopping = false;
  auto stopAt = SteadyClock::time_point{};

  api.SetCallSign(my);
  api.SetRegister(true);
  api.SetAX25(true);
  api.OnRegister = [&](const std::string& call, bool ok) {
    if (ok)
      s.Status("listening as " + call + " on the engine at " + s.Engine + "; Ctrl-C ends");
    else
      s.Fail(kExitEngine,
             "the engine refused to register " + call + " (in use by another client?)");
  };
  api.OnAX25Connect = [&](std::int32_t id) {
    std::int32_t port = 0, status = 0, reserved1 = 0, reserved2 = 0;
    std::string mine, his, reserved;
    api.AX25Info(id, port, mine, his, reserved, status, reserved1, reserved2);
    sessions[id].His = his;
    s.Status("connected from " + his + " on port " + std::to_string(port));
  };
  auto printLine = [&](const Session& session, const std::string& line) {
    PrintLine(s.Io.Out, session.His + "> " + SafeLines(line));
  };
  api.OnAX25Receive = [&](std::int32_t id, const std::string& data) {
    const auto found = sessions.find(id);
    if (found == sessions.end()) return;
    for (const auto& line : found->second.Lines.Add(data)) {
      printLine(found->second, line);
      if (s.Opts.Echo && !stopping) api.AX25Send(id, AirLine(line));
    }
  };
  api.OnAX25Disconnect = [&](std::int32_t id) {
    const auto found = sessions.find(id);
    if (found == sessions.end()) return;
    const std::string rest = found->second.Lines.Finish();
    if (!rest.empty()) printLine(found->second, rest);
    s.Status(found->second.His + " disconnected");
    sessions.erase(found);
  };
  s.OnInterrupt = [&] {
    if (stopping) {
      s.Finish();
      return;
    }
    stopping = true;
    stopAt = SteadyClock::now();
    for (const auto& [id, session] : sessions) api.AX25Disconnect(id);
  };

  s.Start();
  s.Run([&] {
    return stopping && (sessions.empty() || SteadyClock::now() - stopAt > kDisconnectWait);
  });
  api.SetAX25(false);  // whatever is still open gets its disconnect request now
  s.RoundTrip();
  s.Stop();
  return kExitOk;
}

// ---- unproto and beacon -------------------------------------------------------------------------

int RunUnproto(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  const std::string dest = CheckCallsign(s.Opts.Args[1], "DEST");
  const std::vector<std::string> path = ViaPath(s.Opts);
  s.Api.SetCallSign(my);
  s.Start();
  CheckRadioPort(s);
  if (!s.Api.SendUnproto(s.Opts.RadioPort, kPidNoLayer3, my, dest, Join(path, " "), s.Opts.Args[2]))
    throw Failure(kExitEngine, "the engine at " + s.Engine + " took no frame");
  s.RoundTrip();
  s.Status("sent " + my + ">" + dest + (path.empty() ? "" : "," + Join(path, ",")) + " on port " +
           std::to_string(s.Opts.RadioPort));
  s.Stop();
  return kExitOk;
}

int RunBeacon(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  const std::string dest = CheckCallsign(s.Opts.To, "--to");
  const std::vector<std::string> path = ViaPath(s.Opts);
  TAGWAPI& api = s.Api;
  std::int32_t rounds = 0;
  api.SetCallSign(my);
  api.SetBeaconCall(my);
  api.SetBeaconId(dest);
  api.BeaconText = s.Opts.Args[1];
  api.SetBeacon(s.Opts.EverySeconds * 1000);
  // The component's own beacon path is always empty, so the tool posts each beacon itself.
  api.BeaconAuto = false;
  api.Beacon = true;
  api.OnBeacon = [&](std::int32_t port, const std::string& from, const std::string& to,
                     const std::string&, const std::string& text) {
    if (s.Opts.Count > 0 && rounds >= s.Opts.Count) return;
    api.BeaconPost(port, from, to, Join(path, " "), text);
    PrintFrame(
        s, {port, from, to, path, "UI", 0, 0, PidText(api.BeaconPid & 0xFF), false, false, text});
    // Beacons go out from the highest port down to port 1, which ends a round.
    if (port == 1 && ++rounds == s.Opts.Count) s.Finish();
  };
  s.Start();
  s.Status("beacon from " + my + " every " + std::to_string(s.Opts.EverySeconds) + " s" +
           (s.Opts.Count == 1  ? ", once"
            : s.Opts.Count > 1 ? ", " + std::to_string(s.Opts.Count) + " rounds"
                               : "; Ctrl-C ends"));
  s.RunToFinish();
  s.RoundTrip();
  s.Stop();
  return kExitOk;
}

// ---- digi and station ---------------------------------------------------------------------------

// Repeats a frame whose next unrepeated hop is this station's digipeater call; the component
// marks the hop and hands the frame over, the sending is the application's.
void RepeatIfMine(Station& s, const std::string& digiCall, bool cache, std::int32_t port,
                  const std::string& from, const std::string& to, const std::string& hop,
                  const std::string& frame) {
  if (hop != digiCall) return;
  if (cache)
    s.Api.L2Digi()->SmartDigi(static_cast<std::uint32_t>(port), from,
                              static_cast<std::uint32_t>(port), to, frame, s.Api.L2());
  else
    s.Api.SendRaw(port, frame);
  // Cached frames go out on the cache's timer, not now.
  PrintLine(s.Io.Out, s.Io.Now().Clock + " [" + std::to_string(port) + "] " +
                          SafeText(Trimmed(from)) + ">" + SafeText(Trimmed(to)) +
                          (cache ? " cached for repeating as " : " repeated as ") + hop);
}

int RunDigi(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  TAGWAPI& api = s.Api;
  api.SetCallSign(my);  // the digipeater call follows while Digi is still off
  api.SetKiss(true);
  api.Digi = true;
  api.DigiAuto = false;
  if (s.Opts.Cache) api.L2Digi()->SetBrutus(true);
  api.OnRaw = [&](std::int32_t port, const std::string& frame) {
    api.DigiPost(port, "", "", frame);
  };
  api.OnDigi = [&](std::int32_t port, const std::string& from, const std::string& to,
                   const std::string& hop, const std::string& frame) {
    RepeatIfMine(s, api.DigiCall(), s.Opts.Cache, port, from, to, hop, frame);
  };
  s.Start();
  s.Status("digipeating as " + my + (s.Opts.Cache ? " with the repeat cache" : "") +
           "; Ctrl-C ends");
  s.RunToFinish();
  s.Stop();
  return kExitOk;
}

int RunStationFile(Station& s) {
  if (s.Opts.Template) {
    // A fresh component: every property at its default, whatever the command line says.
    TAGWAPI defaults;
    defaults.SetName(s.Api.Name());
    s.Io.Out << WriteComponentText(defaults) << std::flush;
    return kExitOk;
  }
  TAGWAPI& api = s.Api;
  auto print = [&s](const std::string& what, const std::string& text) {
    PrintLine(s.Io.Out, s.Io.Now().Clock + " " + what + text);
  };
  auto route = [](std::int32_t port, const std::string& from, const std::string& to) {
    return " [" + std::to_string(port) + "] " + SafeText(from) + ">" + SafeText(to);
  };
  // Every handler is in place before the file is read: one that sets Active starts the link as
  // soon as it is loaded.
  api.OnConnect = [&](std::int32_t port, const std::string& from, const std::string& to,
                      const std::string& text) {
    print("connect", route(port, from, to) + ": " + SafeText(text));
  };
  api.OnDisconnect = [&](std::int32_t port, const std::string& from, const std::string& to,
                         const std::string& text) {
    print("disconnect", route(port, from, to) + ": " + SafeText(text));
  };
  api.OnRetryOut = [&](std::int32_t port, const std::string& from, const std::string& to,
                       const std::string& text) {
    print("retry-out", route(port, from, to) + ": " + SafeText(text));
  };
  api.OnData = [&](std::int32_t port, const std::string& from, const std::string& to, std::int32_t,
                   const std::string& data) {
    print("data", route(port, from, to) + ": " + SafeText(data));
  };
  api.OnUnproto = [&](std::int32_t port, const std::string& from, const std::string& to,
                      std::int32_t, const std::string& data) {
    print("unproto", route(port, from, to) + ": " + SafeText(data));
  };
  WatchMonitor(s, [&s](const FrameView& frame) {
    PrintLine(s.Io.Out, "monitor " + MonitorLine(s.Io.Now(), frame));
  });
  api.OnRaw = [&](std::int32_t port, const std::string& frame) {
    if (api.Digi) api.DigiPost(port, "", "", frame);
  };
  api.OnRawDecode = [&](std::int32_t port, const std::string& from, const std::string& to,
                        const std::string& via, const std::string& type, std::int32_t nr,
                        std::int32_t ns, bool pf, std::int32_t pid, const std::string& info) {
    PrintLine(s.Io.Out, "raw " + MonitorLine(s.Io.Now(), RawFrame(port, from, to, via, type, nr, ns,
                                                                  pf, pid, info)));
  };
  api.OnBeacon = [&](std::int32_t port, const std::string& from, const std::string& to,
                     const std::string&, const std::string& text) {
    print("beacon", route(port, from, to) + ": " + SafeText(text));
  };
  api.OnDigi = [&](std::int32_t port, const std::string& from, const std::string& to,
                   const std::string& hop, const std::string& frame) {
    RepeatIfMine(s, api.DigiCall(), api.L2Digi()->Brutus(), port, from, to, hop, frame);
  };
  api.OnRegister = [&](const std::string& call, bool ok) {
    print("register", " " + call + (ok ? " accepted" : " refused"));
  };
  api.OnAX25Connect = [&](std::int32_t id) {
    print("channel", " " + std::to_string(id) + " connected");
  };
  api.OnAX25Disconnect = [&](std::int32_t id) {
    print("channel", " " + std::to_string(id) + " disconnected");
  };
  api.OnAX25Receive = [&](std::int32_t id, const std::string& data) {
    print("channel", " " + std::to_string(id) + ": " + SafeText(data));
  };
  s.Api.OnLoaded = [&s] {
    if (!s.Opts.EngineGiven) return;
    s.Api.Address = s.Opts.Host;
    s.Api.Port = s.Opts.Port;
  };
  const std::string& file = s.Opts.Args[0];
  try {
    ReadComponentFile(file, api);
  } catch (const EFormError& e) {
    throw Failure(kExitForm, file + ": " + e.what());
  }
  s.Engine = api.Address + ":" + std::to_string(api.Port);
  s.Start();
  s.Status("station " + api.CallSign() + " on the engine at " + s.Engine + "; Ctrl-C ends");
  s.RunToFinish();
  api.SetAX25(false);
  s.RoundTrip();
  s.Stop();
  return kExitOk;
}

}  // namespace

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
  throw UsageError("unknown command '" + command + "'");
}

}  // namespace ravelin::station
