// The facade's life: creation with its defaults, the setters with their checks, activation and
// deactivation, and its own trace.
#include "ravelin/AGWAPI.h"

#include <algorithm>
#include <fstream>

#include "ravelin/AGWL2.h"
#include "ravelin/HexStr.h"
#include "ravelin/L2Beacon.h"
#include "ravelin/L2Digi.h"
#include "ravelin/ReqLib32.h"
#include "ravelin/framework/Timer.h"

namespace ravelin {

namespace {
constexpr std::int32_t kShortestBeacon = 60000;
constexpr std::uint32_t kFirstReopenMs = 1000;
constexpr std::uint32_t kLongestReopenMs = 8000;
// An engine answers a y request at once; one that has not within this time never will (ldsped).
constexpr std::uint32_t kPortReportWaitMs = 3000;
const char* const kObjectLog = "AGW.LOG";
}  // namespace

LinkCB::~LinkCB() {
  // Unlink the tail one block at a time, so a long list cannot exhaust the stack.
  std::unique_ptr<LinkCB> rest = std::move(Next);
  while (rest) rest = std::move(rest->Next);
}

// The base constructor runs before this body and cannot be guarded from here: a failure there
// ends the construction, so no "Parent VCL Object" line can ever be written.
TAGWAPI::TAGWAPI(TComponent* AOwner) : TWinControl(AOwner) {
  try {
    // Step 2 is done by the member initialisers (BeaconCall starts as CallSign's default).
    FL2 = std::make_unique<TL2>(this, "NOT");
    FL2->DEBUG = "NOT";
    FL2->TRACE = 1;
    FL2->LogFileName = kObjectLog;
    FL2->SetAddress(Address);
    FL2->SetPort(static_cast<std::uint32_t>(Port));
    FL2->SetCallSign(FCallSignText);
    FL2->SetRegister(FRegister);
    FL2->KISS = FKiss;
    FL2->SetMonitor(FMonitorMask);
    FL2->Heard = FPoll;
    FL2->ConnectTimeout = static_cast<std::uint32_t>(std::max(ConnectTimeout, 0));
    AttachLinkEvents();

    FL2Beacon = std::make_unique<TL2Beacon>(this);
    FL2Beacon->DEBUG = "NOT";
    FL2Beacon->TRACE = 1;
    FL2Beacon->LogFileName = kObjectLog;
    ConfigureBeacon();
    FL2Beacon->OnL2Beacon = TMethod<TOnL2Beacon>::Of<&TAGWAPI::OnBeaconExt>(this);
    FL2Beacon->SetAGWL2(FL2.get());

    FL2Digi = std::make_unique<TL2Digi>();
    FL2Digi->DEBUG = "NOT";
    FL2Digi->TRACE = 1;
    FL2Digi->LogFileName = kObjectLog;
    FL2Digi->CallSign = FDigiCall;
    FL2Digi->OnDigi = TMethod<ravelin::TOnDigi>::Of<&TAGWAPI::OnDigiExt>(this);
  } catch (...) {
    LogLine(1, "{AGW} Exception on AGWAPI initialization");
  }
}

TAGWAPI::~TAGWAPI() {
  // Nothing the owned objects do while going may reach this component any more.
  FReopenTimer.reset();
  FHoldTimer.reset();
  FPortReportTimer.reset();
  if (FL2Digi) FL2Digi->OnDigi = nullptr;
  if (FL2Beacon) FL2Beacon->OnL2Beacon = nullptr;
  FL2Digi.reset();
  FL2Beacon.reset();
  if (FL2) {
    FL2->OnConnectExt = nullptr;
    FL2->OnDisconnectExt = nullptr;
    FL2->OnData = nullptr;
    FL2->OnDataUI = nullptr;
    FL2->OnPortFrames = nullptr;
    FL2->OnVersion = nullptr;
    FL2->OnAGWUp = nullptr;
    FL2->OnAGWDown = nullptr;
    FL2->OnAGWError = nullptr;
    FL2->OnRegister = nullptr;
    FL2->OnRead = nullptr;
    FL2->OnMonitor = nullptr;
    FL2->OnKissBefore = nullptr;
    FL2->OnWriteReady = nullptr;
    FL2->OnConnectionFrames = nullptr;
  }
  FL2.reset();
  FLinkHead.reset();
}

void TAGWAPI::ConfigureBeacon() {
  TL2Beacon& beacon = *FL2Beacon;
  beacon.Every = static_cast<std::uint32_t>(FBeaconEvery);
  beacon.Message = BeaconText;
  beacon.Id = BeaconId;
  beacon.CallSign = FBeaconCall;
  beacon.VIA = FBeaconVia;
  beacon.PID = static_cast<std::uint8_t>(BeaconPid & 0xFF);
}

// ---- trace ----------------------------------------------------------------------------------

void TAGWAPI::WriteLine(const std::string& Text) {
  const std::string line = LogTimestamp() + " " + Text;
  if (!Log.empty()) AppendLogLines(Log, &line, 1);
  FireEvent(FLifetime, OnDebug, line);
}

void TAGWAPI::WriteDump(const std::string& Data) {
  const std::vector<std::string> lines = HexDumpLines(Data);
  if (!Log.empty()) AppendLogLines(Log, lines.data(), lines.size());
  if (!OnDebug) return;
  const TOnDebug handler = OnDebug;
  for (const std::string& line : lines) handler(line);
}

// ---- setters --------------------------------------------------------------------------------

void TAGWAPI::SetDebug(bool Value) {
  LogLine(3, "{AGW} <SetDebug>");
  if (Value == FDebug) {
    LogLine(1, "{AGW} <SetDebug> Property not changed");
    return;
  }
  FDebug = Value;
  // A new trace starts with an empty file (none at all when there is no trace to write).
  if (kLoggingBuilt && Value && !Log.empty()) {
    try {
      std::ofstream(Log, std::ios::out | std::ios::trunc | std::ios::binary);
    } catch (...) {
      // The trace is best effort; the next line tries to append again.
    }
  }
}

void TAGWAPI::SetKiss(bool Value) {
  LogLine(3, "{AGW} <SetKiss>");
  if (!FActive) {
    LogChange("{AGW} <SetKiss> Property Change Prev(", FKiss, Value);
    FKiss = Value;
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetKiss> L2 Object not allocated");
  } else if (Value == FKiss) {
    LogLine(1, "{AGW} <SetKiss> Property not changed");
  } else {
    FKiss = Value;
    FL2->KISS = Value;
    // The engine's raw-frame request toggles: one frame switches either way.
    FL2->Write(0, 0, 'k', "", "", 0, "");
  }
}

void TAGWAPI::SetMonitor(bool Value) {
  LogLine(3, "{AGW} <SetMonitor>");
  if (!FActive) {
    LogChange("{AGW} <SetMonitor> Property Change Prev(", FMonitor, Value);
    FMonitor = Value;
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetMonitor> L2 Object not allocated");
  } else if (Value == FMonitor) {
    LogLine(1, "{AGW} <SetMonitor> Property not changed");
  } else {
    FMonitor = Value;
    FL2->SetMonitor(FMonitorMask);
  }
}

void TAGWAPI::SetPoll(bool Value) {
  LogLine(3, "{AGW} <SetPoll>");
  if (!FActive) {
    LogChange("{AGW} <SetPoll> Property Change Prev(", FPoll, Value);
    FPoll = Value;
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetPoll> L2 Object not allocated");
  } else if (Value == FPoll) {
    LogLine(1, "{AGW} <SetPoll> Property not changed");
  } else {
    FPoll = Value;
    FL2->Heard = Value;
    if (Value) FL2->Write(0, 0, 'G', "", "", 0, "");
  }
}

void TAGWAPI::SetRegister(bool Value) {
  LogLine(3, "{AGW} <SetRegister>");
  LogChange("{AGW} <SetRegister> Property Change Prev(", FRegister, Value);
  if (!FActive) {
    FRegister = Value;
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetRegister> L2 Object not allocated");
  } else if (Value == FRegister) {
    LogLine(1, "{AGW} <SetRegister> No change in property");
  } else {
    FRegister = Value;
    FL2->SetRegister(Value);
  }
}

void TAGWAPI::SetMonitorMask(const std::string& Value) {
  LogLine(3, "{AGW} <SetMonitorMask>");
  if (!FActive) {
    LogChange("{AGW} <SetMonitorMask> Property Change Prev(", FMonitorMask, Value);
    FMonitorMask = Value;
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetMonitorMask> L2 Object not allocated");
  } else if (Value == FMonitorMask) {
    LogLine(1, "{AGW} <SetMonitorMask> Property not changed");
  } else {
    FMonitorMask = Value;
    FL2->SetMonitor(Value);
  }
}

void TAGWAPI::SetCallSign(const std::string& Value) {
  LogLine(3, "{AGW} <SetCallSign>");
  if (FActive) {
    LogLine(3, "{AGW} <SetCallSign> Could not change callsign while active");
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetCallSign> L2 Object not allocated");
    return;
  }
  // The link, beacon and digipeater take the callsigns at the next activation.
  FCallSignText = Value;
  LogLine(3, "{AGW} CallSign set to (", Value, ")");
  if (!Beacon) {
    FBeaconCall = FCallSignText;
    LogLine(3, "{AGW} Beacon CallSign set to (", Value, ")");
  }
  if (!Digi) {
    FDigiCall = FCallSignText;
    LogLine(3, "{AGW} Digi CallSign set to (", Value, ")");
  }
}

void TAGWAPI::SetBeaconCall(const std::string& Value) {
  LogLine(3, "{AGW} <SetBeaconCall>");
  if (FActive) {
    LogLine(3, "{AGW} <SetBeaconCall> Could not change callsign while active");
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetBeaconCall> L2 Object not allocated");
    return;
  }
  FBeaconCall = Value;
  if (!FL2Beacon) {
    LogLine(1, "{AGW} <SetBeaconCall> Beacon Object not allocated");
    return;
  }
  FL2Beacon->CallSign = Value;
  LogLine(3, "{AGW} Beacon Call set as (", Value, ")");
}

void TAGWAPI::SetBeaconId(const std::string& Value) {
  LogLine(3, "{AGW} <SetBeaconId>");
  if (FActive) {
    LogLine(3, "{AGW} <SetBeaconId> Could not change callsign while active");
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetBeaconId> L2 Object not allocated");
    return;
  }
  BeaconId = Value;
  if (!FL2Beacon) {
    LogLine(1, "{AGW} <SetBeaconId> Beacon Object not allocated");
    return;
  }
  FL2Beacon->Id = Value;
}

void TAGWAPI::SetDigiCall(const std::string& Value) {
  LogLine(3, "{AGW} <SetDigiCall>");
  if (FActive) {
    LogLine(3, "{AGW} <SetDigiCall> Could not change callsign while active");
    return;
  }
  if (!FL2) {
    LogLine(1, "{AGW} <SetDigiCall> L2 Object not allocated");
    return;
  }
  FDigiCall = Value;
  if (!FL2Digi) {
    LogLine(1, "{AGW} <SetDigiCall> Digi Object not allocated");
    return;
  }
  FL2Digi->CallSign = Value;
  LogLine(3, "{AGW} CallSign set to (", Value, ")");
}

void TAGWAPI::SetBeacon(std::int32_t Value) {
  LogLine(3, "{AGW} <SetBeacon>");
  if (!FL2) {
    LogLine(1, "{AGW} <SetBeacon> L2 Object not allocated");
    return;
  }
  if (Value < kShortestBeacon) {
    LogLine(1, "{AGW} <SetBeacon> Beacon Timer too short (must be > 60000)");
    return;
  }
  FBeaconEvery = Value;
  if (!FL2Beacon) {
    LogLine(1, "{AGW} <SetBeacon> Beacon Object not allocated");
    return;
  }
  // A running beacon takes the interval when it next re-arms its timer.
  FL2Beacon->Every = static_cast<std::uint32_t>(Value);
  LogLine(3, "{AGW} Beacon set every (", Value, ")");
}

void TAGWAPI::SetWriteLimit(std::int32_t Value) {
  LogLine(3, "{AGW} <SetWriteLimit>");
  if (!FL2) {
    LogLine(1, "{AGW} <SetWriteLimit> L2 Object not allocated");
    return;
  }
  FL2->SetWriteLimit(static_cast<std::uint32_t>(std::max(Value, 0)));
  // The link raises a limit below its largest frame; the property says what holds.
  FWriteLimit = static_cast<std::int32_t>(FL2->WriteLimit());
  LogLine(3, "{AGW} Write limit set to (", FWriteLimit, ")");
}

std::string TAGWAPI::FGetVersion() const {
  return "0.1 Build(04)";
}

void TAGWAPI::FSetVersion(const std::string& /*Value*/) {}

void TAGWAPI::SetAGWVersion(const std::string& /*Value*/) {}

// ---- activation -----------------------------------------------------------------------------

void TAGWAPI::SetActive(bool Value) {
  const auto alive = FLifetime.Watch();
  try {
    if (Loading()) {
      // Opening a socket waits until every property of the form has been read.
      FActivateOnLoaded = Value;
      return;
    }
    LogLine(3, "{AGW} <SetActive>");
    LogChange("{AGW} <SetActive> Property Change Prev(", FActive, Value);
    if (!FL2) {
      LogLine(1, "{AGW} <SetActive> L2 Object not allocated");
      return;
    }
    if (Value == FActive) {
      // A refused write changes nothing, a re-open under way included.
      LogLine(1, "{AGW} <SetActive> Property not changed");
      return;
    }
    // Whatever comes next, a pending re-open is no longer wanted: the application decides now.
    CancelReopen();
    if (Value) {
      LogLine(1, "{AGW} <SetActive> Set to TRUE");
      FL2->SetAddress(Address);
      FL2->SetPort(static_cast<std::uint32_t>(Port));
      FL2->SetCallSign(FCallSignText);
      FL2->KISS = FKiss;
      FL2->SetMonitor(FMonitorMask);
      FL2->Heard = FPoll;
      FL2->ConnectTimeout = static_cast<std::uint32_t>(std::max(ConnectTimeout, 0));
      Retry = FRetryFull = FRetryLeft = kRetries;
      FReopens = 0;
      if (FL2Beacon) ConfigureBeacon();
      if (OnRead) FL2->OnRead = TMethod<ravelin::TOnRead>::Of<&TAGWAPI::OnAGWRead>(this);
      if (FMonitor) FL2->OnMonitor = TMethod<ravelin::TOnMonitor>::Of<&TAGWAPI::OnMonitorExt>(this);
      if (FKiss) FL2->OnKissBefore = TMethod<TOnKissBefore>::Of<&TAGWAPI::OnKissExt>(this);
      if (FL2Digi) FL2Digi->CallSign = FDigiCall;
      LogLine(1, "{AGW} <SetActive> Current L2 Status is (", FL2->Active(), ")");
      FL2->SetActive(true);
      return;
    }
    LogLine(1, "{AGW} <SetActive> Set to FALSE");
    if (FAX25) {
      LogLine(4, "{AGW} AX.25 Link Manager Released");
      AX25Close();
    }
    if (Beacon && FL2Beacon) {
      LogLine(4, "{AGW} Beacon Inactivated");
      FL2Beacon->SetActive(false);
    }
    if (Digi && FL2Digi) {
      LogLine(4, "{AGW} Digi Inactivated");
      FL2Digi->SetActive(false);
    }
    if (FActive && FL2) {
      LogLine(4, "{AGW} AGWPE Inactivated");
      if (FL2->Active()) {
        // The link reports itself down from inside this call; OnReady(False) may free us.
        FL2->SetActive(false);
        return;
      }
      // Lost by a socket error (or still re-opening): no down report will come, so stop any
      // connection attempt and report the end here, or Active would stay True for good.
      FL2->Close();
      if (*alive && FActive) OnAGWDown(FL2.get());
    }
  } catch (...) {
    if (*alive) LogLine(1, "{AGW} <SetActive> Exception on Module SetActive");
  }
}

void TAGWAPI::Loaded() {
  TWinControl::Loaded();
  if (!FActivateOnLoaded) return;
  FActivateOnLoaded = false;
  SetActive(true);
}

// ---- re-opening after socket errors ----------------------------------------------------------

void TAGWAPI::ScheduleReopen() {
  // An engine that refuses at once would otherwise see one connection attempt per refusal, as
  // fast as the loop turns; a growing pause keeps the retries polite and still bounded by Retry.
  const std::uint32_t delay =
      std::min(kFirstReopenMs << std::min<std::uint32_t>(FReopens, 8), kLongestReopenMs);
  ++FReopens;
  if (!FReopenTimer) {
    FReopenTimer = std::make_unique<TTimer>(this);
    FReopenTimer->OnTimer = [this](TObject*) {
      FReopenTimer->SetEnabled(false);
      try {
        LogLine(4, "{AGW} <OnAGWError> Reopening the link");
        if (FL2) FL2->SetActive(true);
      } catch (...) {
        LogLine(1, "{AGW} <OnAGWError> Exception on reopening the link");
      }
    };
  }
  FReopenTimer->SetInterval(delay);
  FReopenTimer->SetEnabled(true);
}

void TAGWAPI::CancelReopen() {
  if (FReopenTimer) FReopenTimer->SetEnabled(false);
}

// ---- an engine that never reports frames outstanding per port ---------------------------------

void TAGWAPI::ArmPortReportWait() {
  if (!FPortReportTimer) {
    FPortReportTimer = std::make_unique<TTimer>(this);
    FPortReportTimer->SetEnabled(false);
    FPortReportTimer->OnTimer = [this](TObject*) {
      FPortReportTimer->SetEnabled(false);
      try {
        if (!FActive || !FL2) return;
        // The beacon and digipeater start with the first port report; an engine without y
        // replies must not keep them from starting. The port list must have come, though.
        const auto ports = static_cast<std::uint32_t>(
            std::clamp<std::int32_t>(FL2->PortMax, 0, static_cast<std::int32_t>(MAX_PORTS)));
        bool listed = false;
        for (std::uint32_t port = 1; port <= ports; ++port)
          listed = listed || FL2->PortRecord(port).PortOn != 0;
        if (!listed) {
          LogLine(1, "{AGW} <OnPort> The engine reported no ports");
          return;
        }
        LogLine(1, "{AGW} <OnPort> No frames-outstanding report from the engine, going on without");
        OnPortExt(FL2.get(), static_cast<std::uint32_t>(FL2->PortMax), 0);
      } catch (...) {
        LogLine(1, "{AGW} <OnPort> Exception on waiting for port reports");
      }
    };
  }
  FPortReportTimer->SetInterval(kPortReportWaitMs);
  FPortReportTimer->SetEnabled(true);
}

}  // namespace ravelin
