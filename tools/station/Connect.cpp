// ravelin connect: one converse session with a remote station.
#include "station/Commands.h"

#include <optional>
#include "station/Callsign.h"
#include "station/Converse.h"

namespace ravelin::station {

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

}  // namespace ravelin::station
