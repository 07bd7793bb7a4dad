// ravelin listen: accepts sessions, shows what they send, and lets the operator answer.
#include "station/Commands.h"

#include <map>

#include "station/Callsign.h"
#include "station/Conversation.h"
#include "station/Outflow.h"

namespace ravelin::station {

// Keeps one map entry per connected station and runs until the operator interrupts and the last
// session is gone. The component's handlers add, feed and erase entries, and retarget picks the
// one that typed lines go to. Greeting, echoes and typed lines all pass through the session's
// Outflow, which tells when typing must pause or may resume. The handlers capture these locals by
// reference, so they are set before s.Start and serve while this function is still running. An
// interrupt asks each session to disconnect, and a timer bounds the wait for the confirmations.
int RunListen(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  TAGWAPI& api = s.Api;
  Conversation talk(s, "disconnect the station that what you type goes to");
  struct Session {
    std::string His;
    std::uint64_t Order = 0;  // higher: connected later
    bool HangingUp = false;   // this side asked to disconnect
    bool RetryOut = false;
    bool EchoDropped = false;
    LineBuffer Lines;  // for the echo
    std::unique_ptr<Outflow> Flow;
  };
  std::map<std::int32_t, Session> sessions;
  // Counts up for the whole run, also across a lost engine, so a higher Order means a later
  // connection. The first session gets 1, which lets retarget start its search from 0.
  std::uint64_t connections = 0;
  std::int32_t target = 0;  // the session typed lines go to; 0: none
  bool stopping = false;
  TTimer giveUp;  // on the remote stations confirming their disconnects
  giveUp.SetEnabled(false);
  giveUp.SetInterval(
      static_cast<std::uint32_t>(std::chrono::milliseconds(kDisconnectWait).count()));
  giveUp.OnTimer = [&](TObject*) { s.Finish(); };

  // Typed lines go to the station that connected last and is still on; the operator is told
  // whenever that changes.
  auto retarget = [&] {
    // With sessions of Order 1, 2 and 3 the third is chosen; once that one is hanging up or
    // erased, the second is. With none left, latest stays 0.
    std::int32_t latest = 0;
    std::uint64_t order = 0;
    for (const auto& [id, session] : sessions)
      if (!session.HangingUp && session.Order > order) {
        latest = id;
        order = session.Order;
      }
    if (latest == target) return;
    target = latest;
    if (target != 0 && talk.Reading() && !stopping)
      s.Notice("what you type goes to " + SafeText(sessions[target].His));
    // Typing may still be paused on account of the previous target, so it is set anew from the new
    // one's Outflow. Without a target it resumes, and OnSend then answers each line with a notice.
    if (target == 0 || !sessions[target].Flow->Full())
      talk.Resume();
    else
      talk.Pause();
  };
  auto send = [&](Session& session, const std::string& data) { return session.Flow->Send(data); };

  api.SetCallSign(my);
  api.SetRegister(true);
  api.SetAX25(true);
  api.AX25Window = Outflow::kWindow;
  api.OnAX25Ready = [&](std::int32_t id) {
    if (const auto found = sessions.find(id); found != sessions.end()) found->second.Flow->Ready();
  };
  api.OnRegister = [&](const std::string& call, bool ok) {
    if (ok)
      s.Status("listening as " + SafeText(call) + " on the engine at " + s.Engine +
               "; Ctrl-C ends");
    else
      s.Fail(kExitEngine,
             "the engine refused to register " + SafeText(call) + " (in use by another client?)");
  };
  api.OnAX25Connect = [&](std::int32_t id) {
    std::int32_t port = 0, status = 0, reserved1 = 0, reserved2 = 0;
    std::string mine, his, reserved;
    api.AX25Info(id, port, mine, his, reserved, status, reserved1, reserved2);
    Session& session = sessions[id];
    session.His = his;
    session.Order = ++connections;
    session.Flow = std::make_unique<Outflow>(s, id, port, mine, his);
    // The id is captured by value because the parameter ends with this call. Room in a session
    // that is not the target must not resume typing that was paused for another one.
    session.Flow->OnRoom = [&, id] {
      if (id == target) talk.Resume();
    };
    // A silent engine ends a daemon's sessions as a closed connection would: start over.
    session.Flow->OnStalled = [&] { s.Lost("the engine at " + s.Engine + " stopped answering"); };
    s.Notice("connected from " + SafeText(his) + " on port " + std::to_string(port));
    if (!s.Opts.Greeting.empty()) send(session, AirLine(s.Opts.Greeting, s.Opts.LineEnd));
    // Comes after Flow is set, since retarget asks the new target's Outflow whether it is full.
    retarget();
  };
  api.OnRetryOut = [&](std::int32_t, const std::string& from, const std::string& to,
                       const std::string&) {
    // The report names callsigns, not a session, so both ends are compared with the remote call.
    // It only leaves a mark: the entry goes when the disconnect itself is reported.
    for (auto& [id, session] : sessions)
      if (session.His == from || session.His == to) session.RetryOut = true;
  };
  api.OnAX25Receive = [&](std::int32_t id, const std::string& data) {
    const auto found = sessions.find(id);
    if (found == sessions.end()) return;
    Session& session = found->second;
    talk.Received(session.His, data);
    if (!s.Opts.Echo || stopping) return;
    // A finished line goes back with the chosen line end, a piece of an overlong one without, so
    // the pieces join up again on the air. The notice about dropped echoes is given once per
    // session.
    for (const LinePiece& piece : session.Lines.Add(data))
      if (!send(session, piece.Ended ? AirLine(piece.Text, s.Opts.LineEnd) : piece.Text) &&
          !session.EchoDropped) {
        session.EchoDropped = true;
        s.Notice("the engine is behind: echoes to " + SafeText(session.His) + " dropped");
      }
  };
  api.OnAX25Disconnect = [&](std::int32_t id) {
    const auto found = sessions.find(id);
    if (found == sessions.end()) return;
    const Session& session = found->second;
    const std::string his = SafeText(session.His);
    session.Flow->Close();
    talk.HungUp(session.His);
    s.Notice(session.RetryOut    ? "lost the connection to " + his + " (retry-out)"
             : session.HangingUp ? "disconnected from " + his
                                 : his + " disconnected");
    // Erased before retarget runs; otherwise the search could pick this session again.
    sessions.erase(found);
    retarget();
  };
  s.OnReply = [&](std::int32_t, const std::string& kind, const std::string& from,
                  const std::string& to, const std::string& data) {
    if (kind != "Y") return;
    // The answer carries callsigns and no session id, so it is offered to each Outflow, which
    // ignores it unless both calls match its own pair in either order.
    for (auto& [id, session] : sessions) session.Flow->Outstanding(from, to, Le32(data));
  };
  s.OnEngineLost = [&] {
    for (const auto& [id, session] : sessions) {
      talk.HungUp(session.His);
      s.Notice("lost the session with " + SafeText(session.His) + " along with the engine");
    }
    sessions.clear();
    retarget();
  };
  talk.OnSend = [&](const std::string& data) {
    if (target == 0) {
      s.Notice("nobody is connected: the line was not sent");
      return;
    }
    Session& session = sessions[target];
    // Send is also true when the line is merely held, so false means that kHeldLimit would be
    // exceeded. Full holds from the first held piece on, which pauses typing well before that.
    if (!send(session, data)) s.Notice("the engine is behind: the line was not sent");
    if (session.Flow->Full()) talk.Pause();
  };
  talk.OnHangUp = [&] {
    if (target == 0) {
      s.Notice("nobody is connected");
      return;
    }
    // Marked before retarget so that the search passes it over, although the entry stays until the
    // disconnect is confirmed.
    sessions[target].HangingUp = true;
    api.AX25Disconnect(target);
    retarget();
  };
  s.OnInterrupt = [&] {
    if (stopping) {
      s.Finish();
      return;
    }
    // From here on echoes stop, and a second interrupt finishes without waiting. With no session
    // open, the condition given to s.Run holds already and the timer is not needed.
    stopping = true;
    giveUp.SetEnabled(true);
    talk.Stop();
    for (auto& [id, session] : sessions) {
      session.HangingUp = true;
      api.AX25Disconnect(id);
    }
  };

  s.ReconnectOnLoss();
  talk.Start();  // typing may begin at once: stations connect as soon as the engine is up
  s.Start();
  s.Run([&] { return stopping && sessions.empty(); });
  api.SetAX25(false);  // whatever is still open gets its disconnect request now
  s.RoundTrip();
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
