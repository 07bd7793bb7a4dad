// ravelin monitor: one line (or JSON object) per frame the engine reports.
#include "station/Commands.h"

namespace ravelin::station {

void PrintFrame(Station& s, const FrameView& frame) {
  const Stamp at = s.Io.Now();
  PrintLine(s.Io.Out, s.Opts.Json ? JsonFrame(at, frame) : MonitorLine(at, frame));
}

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

}  // namespace ravelin::station
