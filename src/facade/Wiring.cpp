// The beacon and digipeater behind the facade: their events pass through the component, which
// lets the application see (and, with the Auto switches off, decide) what goes out.
#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"
#include "ravelin/L2Beacon.h"
#include "ravelin/L2Digi.h"

namespace ravelin {

void TAGWAPI::OnBeaconExt(TObject* /*Sender*/, std::uint32_t dwPort, const std::string& szFrom,
                          const std::string& szTo, const std::string& szVia,
                          const std::string& szMessage) {
  LogLine(2, "{AGW} <OnBeacon>");
  LogLine(3, "{AGW} <OnBeacon> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ") Via(", szVia,
          ")");
  DumpHex(5, szMessage);
  if (!FL2) {
    LogLine(1, "{AGW} <OnBeacon> L2 Object not Allocated");
    return;
  }
  if (!Beacon) {
    LogLine(1, "{AGW} <OnBeacon> Beacon not enabled");
    return;
  }
  if (!FL2Beacon) {
    LogLine(1, "{AGW} <OnBeacon> Beacon Object not allocated");
    return;
  }
  const auto port = static_cast<std::int32_t>(dwPort);
  // The application sees the beacon before it goes out. FireEvent returns false once a handler has
  // freed the component, so it must stand first: BeaconAuto may be read only after it returns
  // true. With BeaconAuto off, nothing is sent unless the application calls BeaconPost.
  if (FireEvent(FLifetime, OnBeacon, port, szFrom, szTo, szVia, szMessage) && BeaconAuto)
    BeaconPost(port, szFrom, szTo, szVia, szMessage);
}

bool TAGWAPI::BeaconPost(std::int32_t Port, const std::string& From, const std::string& To,
                         const std::string& Via, const std::string& Text) {
  LogLine(2, "{AGW} <BeaconPost>");
  LogLine(3, "{AGW} <BeaconPost> Port(", Port, ") From(", From, ") To(", To, ") Via(", Via, ")");
  DumpHex(5, Text);
  // Tested again although OnBeaconExt has just done so, because the handler may have switched
  // Beacon off in between and the application can call this directly.
  if (!FL2Beacon) {
    LogLine(1, "{AGW} <BeaconPost> L2 Object not Allocated");
    return false;
  }
  if (!Beacon) {
    LogLine(1, "{AGW} <BeaconPost> Beacon not enabled");
    return false;
  }
  return FL2Beacon->Post(FL2.get(), static_cast<std::uint32_t>(Port), From, To, Via, Text);
}

void TAGWAPI::OnDigiExt(TObject* /*Sender*/, TL2* /*lpL2*/, std::uint32_t dwPort,
                        const std::string& szFrom, const std::string& szTo,
                        const std::string& szDigiId, const std::string& szData,
                        std::uint32_t& /*dwErrorCode*/) {
  LogLine(2, "{AGW} <OnDigi>");
  LogLine(3, "{AGW} <OnDigi> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ") Digi(", szDigiId,
          ")");
  DumpHex(5, szData);
  if (!FL2) {
    LogLine(1, "{AGW} <OnDigi> L2 Object not Allocated");
    return;
  }
  if (!Digi) {
    LogLine(1, "{AGW} <OnDigi> Digi not enabled");
    return;
  }
  if (!FL2Digi) {
    LogLine(1, "{AGW} <OnDigi> Digi Object not allocated");
    return;
  }
  // The same order as for beacons: all checks, then the event, then the automatic post if the
  // component still exists. The error code parameter is left unchanged on every path.
  const auto port = static_cast<std::int32_t>(dwPort);
  // The marked frame goes round again, for the next hop of its path.
  if (FireEvent(FLifetime, OnDigi, port, szFrom, szTo, szDigiId, szData) && DigiAuto)
    DigiPost(port, szFrom, szTo, szData);
}

// Returns nothing, so a refusal shows only in the log, whereas BeaconPost reports it to its
// caller.
void TAGWAPI::DigiPost(std::int32_t Port, const std::string& From, const std::string& To,
                       const std::string& Data) {
  LogLine(2, "{AGW} <DigiPost>");
  LogLine(3, "{AGW} <DigiPost> Port(", Port, ") From(", From, ") To(", To, ")");
  DumpHex(5, Data);
  if (!FL2Digi) {
    LogLine(1, "{AGW} <DigiPost> L2 Object not Allocated");
    return;
  }
  if (!Digi) {
    LogLine(1, "{AGW} <DigiPost> Digi not enabled");
    return;
  }
  // From and To serve the log alone. Post gets the port and the frame data, while a beacon is
  // handed over with its callsigns and path as separate arguments.
  FL2Digi->Post(FL2.get(), static_cast<std::uint32_t>(Port), Data);
}

}  // namespace ravelin
