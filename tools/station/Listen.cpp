// ravelin listen: accepts sessions and shows what they send.
#include "station/Commands.h"

#include <map>
#include "station/Callsign.h"
#include "station/Converse.h"

namespace ravelin::station {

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

}  // namespace ravelin::station
