#include "ravelin/L2Beacon.h"

#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

TL2Beacon::TL2Beacon(TObject* /*AOwner*/) {
  DEBUG = "NOT";
  LogFileName = "L2Digi.LOG";
  Log(1, "{L2Beacon} L2 Broadcast Object Created");
}

TL2Beacon::~TL2Beacon() {
  FTimer.reset();
  Log(5, "{L2Beacon} L2 BroadCast Object Released");
}

const TClassInfo& TL2Beacon::StaticClassInfo() {
  static const TClassInfo info = ClassInfoBuilder<TL2Beacon>("TL2Beacon")
                                     .Field("DEBUG", &TL2Beacon::DEBUG)
                                     .Field("TRACE", &TL2Beacon::TRACE)
                                     .Field("LogFileName", &TL2Beacon::LogFileName)
                                     .Property("Active", &TL2Beacon::Active, &TL2Beacon::SetActive)
                                     .Field("Every", &TL2Beacon::Every)
                                     .Field("Message", &TL2Beacon::Message)
                                     .Field("Id", &TL2Beacon::Id)
                                     .Field("CallSign", &TL2Beacon::CallSign)
                                     .Field("VIA", &TL2Beacon::VIA)
                                     .Field("PID", &TL2Beacon::PID)
                                     .Event("OnL2Beacon", &TL2Beacon::OnL2Beacon, "TOnL2Beacon")
                                     .Build();
  return info;
}

void TL2Beacon::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  ++FGeneration;
  if (Value) {
    FTimer = std::make_unique<TTimer>();
    FTimer->SetInterval(Every);
    FTimer->OnTimer = [this](TObject* sender) { BeaconTimerTick(sender); };
    const auto alive = FLifetime.Watch();
    BeaconTimerTick(FTimer.get());
    if (*alive) Log(1, "{L2Beacon} L2 BroadCast Object started");
    return;
  }
  if (FTimer) {
    FTimer->SetEnabled(false);
    FTimer.reset();
  }
  Log(1, "{L2Beacon} L2 BroadCast Object stopped");
}

void TL2Beacon::BeaconTimerTick(TObject* /*Sender*/) {
  const auto alive = FLifetime.Watch();
  const std::uint64_t generation = FGeneration;
  try {
    TL2* link = FAGWL2.Get();
    if (link == nullptr) {
      // The timer keeps its period as it is: Every is re-read only after a round.
      Log(1, "{L2Beacon} ERROR No L2 Object Assigned (AGWL2 property)");
      return;
    }
    Log(4, "{L2Beacon} Beacon Timer Tick");
    for (std::int32_t port = link->PortMax; port >= 1; --port) {
      const auto dwPort = static_cast<std::uint32_t>(port);
      if (OnL2Beacon) {
        // The handler's texts are its own: it may free this object, whose fields these are.
        const std::string from = CallSign, to = Id, via = VIA, text = Message;
        FireEvent(FLifetime, OnL2Beacon, link, dwPort, from, to, via, text);
      } else {
        Post(link, dwPort, CallSign, Id, VIA, Message);
      }
      // A handler may have freed the beacon, stopped or restarted it, or freed the link.
      if (!*alive || FGeneration != generation) return;
      link = FAGWL2.Get();
      if (link == nullptr) break;
    }
  } catch (...) {
    // Writing has no guard of its own; the failure ends this round, not the loop.
    if (!*alive) return;
    Log(1, "{L2Beacon} Exception on module BeaconTimerTick");
  }
  if (!*alive || FGeneration != generation || !FTimer) return;
  FTimer->SetInterval(Every);
  FTimer->SetEnabled(true);
}

bool TL2Beacon::Post(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                     const std::string& szTo, const std::string& szVia, const std::string& szData) {
  TL2* link = dynamic_cast<TL2*>(Sender);
  if (link == nullptr) {
    Log(1, "{L2Beacon} ERROR Invalid Reference to L2 Object");
    DumpHex(5, Message);
    return false;
  }
  // A via text of blanks only gives no block; a V frame without one would misread the data.
  const std::string block = szVia.empty() ? std::string() : link->FormatVIA(szVia);
  const std::string data = block + szData;
  const char kind = block.empty() ? 'M' : 'V';
  if (!link->Write(dwPort, PID, kind, szFrom, szTo, static_cast<std::uint32_t>(data.size()),
                   data)) {
    // The link says why (no connection, or an engine that does not read).
    Log(2, "{L2Beacon} Post not sent for Port(", dwPort, ")");
    return false;
  }
  Log(4, "{L2Beacon} Post Performed for Port(", dwPort, ")");
  return true;
}

}  // namespace ravelin
