// ravelin connect: one converse session with a remote station.
#include "station/Commands.h"

#include "station/Callsign.h"
#include "station/Conversation.h"
#include "station/Outflow.h"

namespace ravelin::station {

namespace {
// "" or " with ...": what the engine has not taken of what was read.
std::string Untaken(const Outflow* flow) {
  if (flow == nullptr || (flow->NotSent() == 0 && flow->Unconfirmed() == 0)) return {};
  std::string parts;
  if (flow->NotSent() > 0)
    parts = std::to_string(flow->NotSent()) + (flow->NotSent() == 1 ? " line" : " lines") +
            " read and not sent";
  if (flow->Unconfirmed() > 0)
    parts += (parts.empty() ? "" : ", ") + std::to_string(flow->Unconfirmed()) +
             (flow->Unconfirmed() == 1 ? " frame" : " frames") + " the engine did not confirm";
  return " (" + parts + ")";
}
}  // namespace

int RunConnect(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  const std::string remote = CheckCallsign(s.Opts.Args[1], "REMOTE");
  if (my == remote) throw UsageError("cannot connect " + my + " to itself");
  const std::vector<std::string> path = ViaPath(s.Opts);
  const std::int32_t port = s.Opts.RadioPort;
  TAGWAPI& api = s.Api;
  Conversation talk(s, "disconnect");

  enum class State { Connecting, Connected, Draining, Disconnecting, Ended };
  State state = State::Connecting;
  bool retryOut = false, remoteEnded = false, abandoned = false;
  std::int32_t channel = 0;
  std::unique_ptr<Outflow> flow;
  TTimer linger, confirmation;
  linger.SetEnabled(false);
  confirmation.SetEnabled(false);

  auto disconnect = [&] {
    if (state == State::Disconnecting || state == State::Ended) return;
    state = State::Disconnecting;
    linger.SetEnabled(false);
    talk.Stop();
    api.AX25Disconnect(channel);
    confirmation.SetInterval(
        static_cast<std::uint32_t>(std::chrono::milliseconds(kDisconnectWait).count()));
    confirmation.SetEnabled(true);
  };
  confirmation.OnTimer = [&](TObject*) {
    confirmation.SetEnabled(false);
    s.Fail(kExitEngine, "the engine at " + s.Engine + " did not confirm the disconnect from " +
                            remote + Untaken(flow.get()));
  };
  // After end of input: once the engine has delivered everything, and nothing has arrived for
  // the linger time.
  linger.SetInterval(static_cast<std::uint32_t>(s.Opts.LingerSeconds) * 1000);
  linger.OnTimer = [&](TObject*) { disconnect(); };
  auto lingerAfresh = [&] {
    linger.SetEnabled(false);
    if (s.Opts.LingerSeconds == 0) return disconnect();
    linger.SetEnabled(true);
  };

  api.SetCallSign(my);
  api.SetRegister(true);
  api.SetAX25(true);
  api.AX25Window = Outflow::kWindow;
  api.OnAX25Ready = [&](std::int32_t id) {
    if (flow && id == channel) flow->Ready();
  };
  api.OnRetryOut = [&](std::int32_t, const std::string&, const std::string&, const std::string&) {
    retryOut = true;
  };
  api.OnAX25Connect = [&](std::int32_t id) {
    if (id != channel || state != State::Connecting) return;
    state = State::Connected;
    s.Notice("connected to " + remote);
    flow = std::make_unique<Outflow>(s, channel, port, my, remote);
    flow->OnRoom = [&] { talk.Resume(); };
    flow->OnSettled = [&] {
      if (state == State::Draining) lingerAfresh();
    };
    flow->OnStalled = [&] {
      s.Fail(kExitEngine, "the engine at " + s.Engine + " stopped answering" + Untaken(flow.get()));
    };
    talk.Start();
  };
  api.OnAX25Receive = [&](std::int32_t id, const std::string& data) {
    if (id != channel) return;
    talk.Received(remote, data);
    if (state == State::Draining && linger.Enabled()) lingerAfresh();
  };
  api.OnAX25Disconnect = [&](std::int32_t id) {
    if (id != channel) return;
    const State was = state;
    state = State::Ended;
    confirmation.SetEnabled(false);
    if (flow) flow->Close();
    talk.Stop();
    talk.HungUp(remote);
    if (was == State::Connecting)
      s.Fail(kExitSession, retryOut ? "no answer from " + remote + " (retry-out)"
                                    : remote + " refused the connection");
    else if (retryOut)
      s.Fail(kExitSession,
             "lost the connection to " + remote + " (retry-out)" + Untaken(flow.get()));
    else
      remoteEnded = was != State::Disconnecting;
  };
  s.OnReply = [&](std::int32_t, const std::string& kind, const std::string& from,
                  const std::string& to, const std::string& data) {
    if (kind == "Y" && flow) flow->Outstanding(from, to, Le32(data));
  };
  talk.OnSend = [&](const std::string& data) {
    if (state != State::Connected) return;
    // Input pauses at Full, so nothing is refused (see Outflow::kHeldLimit); should something be,
    // the session ends with that said rather than go on without the line.
    if (!flow->Send(data))
      return s.Fail(kExitSession, "a line read could not be held for the engine at " + s.Engine +
                                      Untaken(flow.get()));
    if (flow->Full()) talk.Pause();
  };
  talk.OnHangUp = [&] { disconnect(); };
  talk.OnEnd = [&] {
    if (state != State::Connected) return;
    state = State::Draining;
    flow->Settle();
  };

  s.Start();
  CheckRadioPort(s);
  s.OnInterrupt = [&] {
    if (state == State::Connecting) {
      // Given up at once: the engine is told to stop trying, and nothing waits for its retries.
      abandoned = true;
      state = State::Ended;
      api.AX25Disconnect(channel);
    } else if (state == State::Disconnecting) {
      s.Fail(kExitEngine, "interrupted before the engine confirmed the disconnect from " + remote +
                              Untaken(flow.get()));
    } else {
      disconnect();
    }
  };
  channel = api.AX25Connect(port, my, remote, Join(path, " "));
  if (channel == 0) throw Failure(kExitSession, "the engine did not accept a connection request");
  s.Notice("connecting to " + remote + (path.empty() ? "" : " via " + Join(path, ",")) +
           " on port " + std::to_string(port));
  s.Run([&] { return state == State::Ended; });
  if (abandoned) {
    s.RoundTrip();  // the disconnect request has reached the engine
    throw Failure(kExitSession, "gave up connecting to " + remote);
  }
  // Whatever went out last is confirmed by one more answer before the verdict.
  flow->Confirm();
  s.Run([&] { return !flow->Asking(); }, std::chrono::seconds(s.Opts.TimeoutSeconds));
  s.Notice(remoteEnded ? remote + " disconnected" : "disconnected from " + remote);
  const std::string untaken = Untaken(flow.get());
  if (!untaken.empty())
    throw Failure(kExitSession,
                  (remoteEnded ? remote + " disconnected" : "disconnected from " + remote) +
                      " before the engine took all input" + untaken);
  api.SetAX25(false);
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
