// The facade's handlers on its link's events: each logs, fires the application's event and, where
// the channel table is open, tells it. An application handler may free the component, so nothing
// touches it after an event unless its lifetime token says it is still there.
#include <charconv>

#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"
#include "ravelin/L2Beacon.h"
#include "ravelin/L2Digi.h"
#include "ravelin/ReqLib32.h"
#include "ravelin/framework/Timer.h"

namespace ravelin {

namespace {
std::int32_t PortNumber(const std::string& text) {
  std::int32_t value = 0;
  if (!IsNumeric(text)) return 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::int32_t AsInt(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}
}  // namespace

// Bound member functions, not lambdas: the link calls a TMethod of connected data without moving
// it out of its event first.
void TAGWAPI::AttachLinkEvents() {
  TL2& link = *FL2;
  link.OnConnectExt = TMethod<TOnConnectExt>::Of<&TAGWAPI::OnConnectExt>(this);
  link.OnDisconnectExt = TMethod<TOnDisconnectExt>::Of<&TAGWAPI::OnDisconnectExt>(this);
  link.OnData = TMethod<ravelin::TOnData>::Of<&TAGWAPI::OnDataExt>(this);
  link.OnDataUI = TMethod<TOnDataUI>::Of<&TAGWAPI::OnUnProtoExt>(this);
  link.OnPortFrames = TMethod<TOnPortFrames>::Of<&TAGWAPI::OnPortExt>(this);
  link.OnVersion = TMethod<TOnVersion>::Of<&TAGWAPI::OnVersionExt>(this);
  link.OnAGWUp = TMethod<TOnAGWUp>::Of<&TAGWAPI::OnAGWUp>(this);
  link.OnAGWDown = TMethod<TOnAGWDown>::Of<&TAGWAPI::OnAGWDown>(this);
  link.OnAGWError = TMethod<ravelin::TOnAGWError>::Of<&TAGWAPI::OnAGWError>(this);
  link.OnRegister = TMethod<ravelin::TOnRegister>::Of<&TAGWAPI::OnRegisterExt>(this);
  link.OnWriteReady = TMethod<ravelin::TOnWriteReady>::Of<&TAGWAPI::OnWriteReadyExt>(this);
  link.OnConnectionFrames = TMethod<TOnConnectionFrames>::Of<&TAGWAPI::OnConnectionFramesExt>(this);
}

void TAGWAPI::OnConnectExt(TObject* /*Sender*/, std::uint32_t dwPort, const std::string& szFrom,
                           const std::string& szTo, const std::string& szMessage) {
  LogLine(3, "{AGW} <OnConnect>");
  LogLine(4, "{AGW} <OnConnect> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ")");
  LogLine(4, "{AGW} <OnConnect> Message(", szMessage, ")");
  DumpHex(5, szMessage);
  if (FireEvent(FLifetime, OnConnect, AsInt(dwPort), szFrom, szTo, szMessage) && FAX25)
    AX25Conn(AsInt(dwPort), szFrom, szTo);
}

void TAGWAPI::OnDisconnectExt(TObject* /*Sender*/, std::uint32_t dwPort, const std::string& szFrom,
                              const std::string& szTo, const std::string& szMessage) {
  LogLine(3, "{AGW} <OnDisconnect>");
  LogLine(4, "{AGW} <OnDisconnect> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ")");
  DumpHex(5, szMessage);
  const bool alive =
      UpCaseStr(szMessage).find("RETRYOUT") != std::string::npos
          ? FireEvent(FLifetime, OnRetryOut, AsInt(dwPort), szFrom, szTo, szMessage)
          : FireEvent(FLifetime, OnDisconnect, AsInt(dwPort), szFrom, szTo, szMessage);
  if (alive && FAX25) AX25Disc(AsInt(dwPort), szFrom, szTo);
}

void TAGWAPI::OnDataExt(TObject* /*Sender*/, std::uint32_t dwPort, const std::string& szFrom,
                        const std::string& szTo, std::uint8_t bPid, const std::string& szData) {
  if (LogEnabled(3)) {
    LogLine(3, "{AGW} <OnData>");
    LogLine(4, "{AGW} <OnData> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ")");
    LogLine(4, "{AGW} <OnData> Pid(", bPid, ")");
    DumpHex(5, szData);
  }
  if (FireEvent(FLifetime, OnData, AsInt(dwPort), szFrom, szTo, std::int32_t{bPid}, szData) &&
      FAX25)
    AX25Get(AsInt(dwPort), szFrom, szTo, szData);
}

void TAGWAPI::OnUnProtoExt(TObject* /*Sender*/, std::uint32_t dwPort, const std::string& szFrom,
                           const std::string& szTo, std::uint8_t bPid, const std::string& szData) {
  LogLine(3, "{AGW} <OnUnproto>");
  LogLine(4, "{AGW} <OnUnproto> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ")");
  LogLine(4, "{AGW} <OnUnProto> Pid(", bPid, ")");
  DumpHex(5, szData);
  FireEvent(FLifetime, OnUnproto, AsInt(dwPort), szFrom, szTo, std::int32_t{bPid}, szData);
}

void TAGWAPI::OnMonitorExt(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                           const std::string& szTo, std::uint8_t bPid, const std::string& szText) {
  LogLine(3, "{AGW} <OnMonitor>");
  LogLine(4, "{AGW} <OnMonitor> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ")");
  LogLine(4, "{AGW} <OnMonitor> Pid(", bPid, ")");
  DumpHex(5, szText);
  if (!FireEvent(FLifetime, OnMonitor, AsInt(dwPort), szFrom, szTo, std::int32_t{bPid}, szText) ||
      !OnMonitorData)
    return;
  TL2* link = dynamic_cast<TL2*>(Sender);
  if (link == nullptr) link = FL2.get();
  if (link == nullptr) return;
  std::string port, from, to, via, type, pid, info;
  std::int32_t nr = 0, ns = 0;
  std::uint32_t length = 0;
  link->GetHeader(szText, port, from, to, via, type, pid, nr, ns, length, info);
  // The port comes from the header text; the link event's port is not used.
  FireEvent(FLifetime, OnMonitorData, PortNumber(port), from, to, via, type, pid, nr, ns, info);
}

void TAGWAPI::OnKissExt(TObject* Sender, std::uint32_t dwPort, const std::string& szData) {
  LogLine(3, "{AGW} <OnRaw>");
  LogLine(4, "{AGW} <OnRaw> Port(", dwPort, ")");
  DumpHex(5, szData);
  if (!FireEvent(FLifetime, OnRaw, AsInt(dwPort), szData) || !OnRawDecode) return;
  TL2* link = dynamic_cast<TL2*>(Sender);
  if (link == nullptr) link = FL2.get();
  if (link == nullptr) return;
  std::string from, to, via, type, info;
  char kind = 0;
  std::uint8_t nr = 0, ns = 0, pid = 0;
  bool pf = false;
  std::uint32_t length = 0;
  link->KissDecode(szData, from, to, via, kind, nr, ns, type, pf, pid, length, info);
  FireEvent(FLifetime, OnRawDecode, AsInt(dwPort), from, to, via, type, std::int32_t{nr},
            std::int32_t{ns}, pf, std::int32_t{pid}, info);
}

void TAGWAPI::OnRegisterExt(TObject* /*Sender*/, const std::string& szCall,
                            const std::string& szRegister) {
  LogLine(3, "{AGW} <OnRegister>");
  if (szRegister.empty()) return;
  FireEvent(FLifetime, OnRegister, szCall, szRegister[0] == '\x01');
}

void TAGWAPI::OnAGWUp(TObject* /*Sender*/) {
  LogLine(3, "{AGW} <OnAGWReady>");
  // A new connection, perhaps to another engine.
  FFramesUnreported = false;
  FPortReported = false;
  if (!FRegister || !FL2) return;
  // The engine forgets a registration with the connection that made it, but the link keeps the
  // last reply and would ignore SetRegister(True) after a reconnection.
  if (FL2->Register())
    FL2->AGWRegister(FL2->CallSign());
  else
    FL2->SetRegister(true);
}

void TAGWAPI::OnAGWDown(TObject* /*Sender*/) {
  FActive = false;
  // Nothing more goes out on this connection: nothing to ask for, nothing to wait for.
  for (LinkCB* block = FLinkHead.get(); block != nullptr; block = block->Next.get())
    block->Hold = 0;
  if (FHoldTimer) FHoldTimer->SetEnabled(false);
  if (FPortReportTimer) FPortReportTimer->SetEnabled(false);
  LogLine(3, "{AGW} <OnAGWDown> L2 Object is now Active(", FActive, ")");
  FireEvent(FLifetime, OnReady, false);
}

void TAGWAPI::OnAGWError(TObject* /*Sender*/) {
  LogLine(3, "{AGW} <OnAGWError>");
  TakeRetryWrite();
  if (Retry > 0) --Retry;
  FRetryLeft = Retry;
  if (Retry > 0) {
    ScheduleReopen();
    return;
  }
  FireEvent(FLifetime, OnError);
}

void TAGWAPI::OnPortExt(TObject* /*Sender*/, std::uint32_t dwPort, std::uint32_t /*dwFrames*/) {
  LogLine(3, "{AGW} <OnPort> Port(", dwPort, ")");
  if (FPortReportTimer) FPortReportTimer->SetEnabled(false);
  FPortReported = true;
  FPortInfo = true;
  if (FL2) {
    FLoopBack = FL2->LoopBack();
    FLoopBackPort = FL2->LoopBackPort();
    FPortMax = FL2->PortMax;
  }
  const auto alive = FLifetime.Watch();
  if (AsInt(dwPort) == FPortMax && !FireEvent(FLifetime, OnPort)) return;
  // Each report tries again, so a service enabled or stopped since starts with the next one.
  if (Beacon && FL2Beacon && !FL2Beacon->Active()) {
    FL2Beacon->SetActive(true);  // sends its first round at once, through OnBeaconExt
    if (!*alive) return;
  }
  if (Digi && FL2Digi && !FL2Digi->Active()) FL2Digi->SetActive(true);
}

void TAGWAPI::OnVersionExt(TObject* /*Sender*/, std::uint32_t dwHigh, std::uint32_t dwLow) {
  LogLine(3, "{AGW} <OnVersion>");
  FAGWVersion = Concat(dwHigh, ".", dwLow);
  FActive = true;
  // The engine answers: errors before this one no longer count towards giving up.
  TakeRetryWrite();
  Retry = FRetryLeft = FRetryFull;
  FReopens = 0;
  // Version requests of the application's own are answered too; the wait is for the first.
  if (!FPortReported && !(FPortReportTimer && FPortReportTimer->Enabled())) ArmPortReportWait();
  FireEvent(FLifetime, OnReady, true);
}

void TAGWAPI::OnAGWRead(TObject* /*Sender*/, std::uint32_t dwPort, std::uint8_t bPid,
                        char cDataKind, const std::string& szFrom, const std::string& szTo,
                        const std::string& szData) {
  LogLine(2, "{AGW} <OnRead>");
  LogLine(3, "{AGW} <OnRead> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ") Pid(", bPid, ")");
  DumpHex(5, szData);
  if (!FActive) {
    LogLine(1, "{AGW} <OnRead> L2 Object not Active");
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <OnRead> L2 Object not Allocated");
    return;
  }
  FireEvent(FLifetime, OnRead, AsInt(dwPort), std::int32_t{bPid}, std::string(1, cDataKind), szFrom,
            szTo, szData);
}

void TAGWAPI::OnWriteReadyExt(TObject* /*Sender*/) {
  LogLine(3, "{AGW} <OnWriteReady>");
  if (FireEvent(FLifetime, OnWriteReady) && FAX25) ReleaseChannels(kHeldForQueue);
}

void TAGWAPI::OnConnectionFramesExt(TObject* /*Sender*/, std::uint32_t dwPort,
                                    const std::string& szFrom, const std::string& szTo,
                                    std::uint32_t dwFrames) {
  LogLine(3, "{AGW} <OnConnectionFrames> Port(", dwPort, ") From(", szFrom, ") To(", szTo,
          ") Frames(", dwFrames, ")");
  if (FAX25) AX25Frames(AsInt(dwPort), szFrom, szTo, AsInt(dwFrames));
}

}  // namespace ravelin
