// ravelin station: a station configured from a form file.
#include "station/Commands.h"

#include "ravelin/framework/FormFile.h"
#include "station/Digipeater.h"

namespace ravelin::station {

// Prints one line per event until the run is interrupted or fails. The handlers hold references to
// print, route and s, so these locals have to outlive every wait on the loop below.
int RunStationFile(Station& s) {
  if (s.Opts.Template) {
    // A fresh component: every property at its default, whatever the command line says.
    TAGWAPI defaults;
    // The template carries the name the station gave its own component, since a new one has not
    // been given it.
    defaults.SetName(s.Api.Name());
    s.Io.Out << WriteComponentText(defaults) << std::flush;
    return kExitOk;
  }
  TAGWAPI& api = s.Api;
  // The text brings its own leading space: "connect" with port 0, from A to B and text "hi" prints
  // the stamp, then "connect [0] A>B: hi".
  auto print = [&s](const std::string& what, const std::string& text) {
    PrintLine(s.Io.Out, StampText(s.Io.Now(), false) + " " + what + text);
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
  // Both kinds of frame line put the word before the stamp, unlike the lines from print.
  WatchFrames(
      s,
      [&s](const FrameView& frame) {
        PrintLine(s.Io.Out, "monitor " + MonitorLine(StampText(s.Io.Now(), false), frame));
      },
      [&s](const FrameView& frame) {
        PrintLine(s.Io.Out, "raw " + MonitorLine(StampText(s.Io.Now(), false), frame));
      });
  Digipeater digi(s, DigiRules{});
  digi.Attach(false);
  api.OnBeacon = [&](std::int32_t port, const std::string& from, const std::string& to,
                     const std::string&, const std::string& text) {
    print("beacon", route(port, from, to) + ": " + SafeText(text));
  };
  api.OnRegister = [&](const std::string& call, bool ok) {
    print("register", " " + SafeText(call) + (ok ? " accepted" : " refused"));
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
  // Only an engine given on the command line overrides the file; otherwise the file's Address and
  // Port stand.
  s.Api.OnLoaded = [&s] {
    if (!s.Opts.EngineGiven) return;
    s.Api.Address = s.Opts.Host;
    s.Api.Port = s.Opts.Port;
  };
  const std::string& file = s.Opts.Args[0];
  try {
    ReadComponentFile(file, api);
  } catch (const EFormError& e) {
    // A line's fault names the file in front; a file that cannot be read says so itself.
    throw Failure(kExitForm, e.Line() == 0 ? std::string(e.what()) : file + ": " + e.what());
  }
  // The constructor built this text from the options, and the file may have changed the address
  // since. Start quotes it in its failures, so it is refreshed first.
  s.Engine = api.Address + ":" + std::to_string(api.Port);
  // This covers losses after the engine has answered once; a first attempt that is refused still
  // ends the command.
  s.ReconnectOnLoss();
  // Activates the component even if the file leaves Active off, and sets Retry to 1 whatever the
  // file says.
  s.Start();
  s.Status("station " + api.CallSign() + " on the engine at " + s.Engine + "; Ctrl-C ends");
  s.RunToFinish();
  // Closing the link manager comes before the round trip, whose answer shows that the engine has
  // read what was written before it. RoundTrip clears the finished flag while it waits, or the
  // interrupt that ended RunToFinish would end this wait at once. A failure thrown from
  // RunToFinish skips these steps.
  api.SetAX25(false);
  s.RoundTrip();
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
