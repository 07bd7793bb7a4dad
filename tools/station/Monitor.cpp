// ravelin monitor: one line (or JSON object) per frame the engine reports.
#include "station/Commands.h"

#include <memory>

#include "ravelin/HexStr.h"
#include "ravelin/ReqLib32.h"
#include "station/Callsign.h"
#include "station/Frames.h"

namespace ravelin::station {

namespace {

// Turns the engine's replies into frames and prints those that pass the operator's filter.
// WatchFrames hooks into s.OnReply, parses monitor texts and raw frames, and hands them to its
// callbacks before passing the reply on to the handler that was there earlier. RunMonitor builds
// the filter first, so a wrong option is refused before anything connects, and installs the hook
// before s.Start. A handler assigned to s.OnReply later would replace the whole chain unless it
// calls the earlier one too.
FrameFilter MonitorFilter(const Options& opts) {
  FrameFilter filter;
  if (!opts.Calls.empty()) {
    for (const auto& call : SplitPath(opts.Calls))
      filter.Calls.push_back(CheckCallsign(call, "--call"));
    // A --call text that splits into no callsign is refused here instead of passing as no filter
    // at all.
    if (filter.Calls.empty()) throw UsageError("--call needs at least one callsign");
  }
  if (opts.RadioPortGiven) filter.Port = opts.RadioPort;
  for (const std::string& typed : SplitPath(opts.Types)) {
    // Compared in upper case, so "ui" is accepted and stored as "UI".
    const std::string type = UpCaseStr(typed);
    if (!IsFrameType(type))
      throw UsageError("unknown frame type '" + type +
                       "' for --type (one of I, RR, RNR, REJ, SREJ, UI, SABM, SABME, DISC, DM, "
                       "UA, FRMR, XID, TEST)");
    filter.Types.push_back(type);
  }
  return filter;
}

}  // namespace

void PrintFrame(Station& s, const FrameView& frame) {
  const Stamp at = s.Io.Now();
  if (s.Opts.Json) {
    PrintLine(s.Io.Out, JsonFrame(at, frame, s.Opts.Hex));
    return;
  }
  // The line and its hex dump are put together first and written in one go, then flushed, so a
  // program reading the output gets each frame as it comes.
  std::string text = MonitorLine(StampText(at, s.Opts.Utc), frame) + "\n";
  if (s.Opts.Hex)
    for (const auto& line : HexDumpLines(frame.Bytes)) text += line + "\n";
  s.Io.Out << text << std::flush;
}

void WatchFrames(Station& s, std::function<void(const FrameView&)> Text,
                 std::function<void(const FrameView&)> Raw) {
  // Shared because std::function copies its lambda: all copies must use the one decoder and what
  // it has learned.
  auto decoder = std::make_shared<RawFrames>();
  auto previous = s.OnReply;
  s.OnReply = [Text, Raw, decoder, previous](std::int32_t port, const std::string& kind,
                                             const std::string& from, const std::string& to,
                                             const std::string& data) {
    if (kind == "I" || kind == "S" || kind == "U" || kind == "T") {
      const FrameView frame = ParseMonitorText(port, kind[0], data);
      // Learns from each monitor text, even when Text is empty, so that raw frames decoded later
      // can draw on it.
      decoder->Learn(frame);
      if (Text) Text(frame);
    }
    if (Raw && kind == "K") Raw(decoder->Decode(port, data));
    if (previous) previous(port, kind, from, to, data);
  };
}

int RunMonitor(Station& s) {
  const FrameFilter filter = MonitorFilter(s.Opts);
  const auto show = [&s, filter](const FrameView& frame) {
    if (filter.Passes(frame)) PrintFrame(s, frame);
  };
  // Monitor texts for everything, or, with raw frames, only for what this engine sent: the engine
  // hands over no raw frame of its own transmissions.
  s.Api.SetMonitor(true);
  if (s.Opts.Raw) {
    s.Api.SetKiss(true);
    WatchFrames(
        s,
        [show](const FrameView& frame) {
          // A frame that was heard comes as a raw frame too and would be printed twice without
          // this test.
          if (frame.Direction == "sent") show(frame);
        },
        show);
  } else {
    WatchFrames(s, show, nullptr);
  }
  s.ReconnectOnLoss();
  s.Start();
  s.Status("monitoring the engine at " + s.Engine + (s.Opts.Raw ? " (raw frames)" : "") +
           "; Ctrl-C ends");
  s.RunToFinish();
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
