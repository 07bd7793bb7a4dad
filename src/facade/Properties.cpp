// TAGWAPI's published properties and events, in the order form files store them.
#include "ravelin/AGWAPI.h"
#include "ravelin/framework/ClassRegistry.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

// Entries given as Field name a member alone, while Property also names a setter. Setting AX25 by
// way of SetAX25 therefore opens or closes the channel table, whereas AX25Window is a bare value
// that AX25Send and AX25Frames read at their next call. ReadOnly entries have no setter at all. A
// new entry needs its place chosen with care, since the order of the chain is the stored order.
const TClassInfo& TAGWAPI::StaticClassInfo() {
  using C = TAGWAPI;
  // Built by the first call and kept for the rest of the program; the language makes sure that
  // concurrent first calls build it only once.
  static const TClassInfo info =
      ClassInfoBuilder<C>("TAGWAPI")
          .Field("Log", &C::Log)
          .Property("Debug", &C::Debug, &C::SetDebug)
          .Field("Trace", &C::Trace)
          .Field("Port", &C::Port)
          .Field("Address", &C::Address)
          .Property("CallSign", &C::CallSign, &C::SetCallSign)
          .Property("Kiss", &C::Kiss, &C::SetKiss)
          .Property("Monitor", &C::Monitor, &C::SetMonitor)
          .Property("Poll", &C::Poll, &C::SetPoll)
          .Property("Register", &C::Register, &C::SetRegister)
          .Property("MonitorMask", &C::MonitorMask, &C::SetMonitorMask)
          .Property("Active", &C::Active, &C::SetActive)
          .Field("Retry", &C::Retry)
          .ReadOnly("LoopBack", &C::LoopBack)
          .ReadOnly("LoopBackPort", &C::LoopBackPort)
          .ReadOnly("PortMax", &C::PortMax)
          .Field("Beacon", &C::Beacon)
          .Field("BeaconText", &C::BeaconText)
          .Field("BeaconId", &C::BeaconId)
          .Property("BeaconCall", &C::BeaconCall, &C::SetBeaconCall)
          .Property("BeaconEvery", &C::BeaconEvery, &C::SetBeacon)
          .Field("BeaconPid", &C::BeaconPid)
          .Field("BeaconAuto", &C::BeaconAuto)
          .Field("Digi", &C::Digi)
          .Property("DigiCall", &C::DigiCall, &C::SetDigiCall)
          .Field("DigiAuto", &C::DigiAuto)
          .Property("AGWAPIVersion", &C::AGWAPIVersion, &C::FSetVersion)
          .Property("AGWVersion", &C::AGWVersion, &C::SetAGWVersion)
          .Property("AX25", &C::AX25, &C::SetAX25)
          .Property("WriteLimit", &C::WriteLimit, &C::SetWriteLimit)
          .Field("ConnectTimeout", &C::ConnectTimeout)
          .Field("AX25Window", &C::AX25Window)
          .Event("OnDebug", &C::OnDebug, "TOnDebug")
          .Event("OnConnect", &C::OnConnect, "TOnConnect")
          .Event("OnDisconnect", &C::OnDisconnect, "TOnDisconnect")
          .Event("OnData", &C::OnData, "TOnData")
          .Event("OnRaw", &C::OnRaw, "TOnRaw")
          .Event("OnUnproto", &C::OnUnproto, "TOnUnProto")
          .Event("OnMonitor", &C::OnMonitor, "TOnMonitor")
          .Event("OnMonitorData", &C::OnMonitorData, "TOnMonitorData")
          .Event("OnRetryOut", &C::OnRetryOut, "TOnRetryOut")
          .Event("OnPort", &C::OnPort, "TOnPort")
          .Event("OnRead", &C::OnRead, "TOnRead")
          .Event("OnRawDecode", &C::OnRawDecode, "TOnRawDecode")
          .Event("OnBeacon", &C::OnBeacon, "TOnBeacon")
          .Event("OnDigi", &C::OnDigi, "TOnDigi")
          .Event("OnError", &C::OnError, "TOnAGWError")
          .Event("OnReady", &C::OnReady, "TOnAGWReady")
          .Event("OnRegister", &C::OnRegister, "TOnRegister")
          .Event("OnAX25Connect", &C::OnAX25Connect, "TOnAX25Connect")
          .Event("OnAX25Disconnect", &C::OnAX25Disconnect, "TOnAX25Disconnect")
          .Event("OnAX25Receive", &C::OnAX25Receive, "TOnAX25Receive")
          .Event("OnWriteReady", &C::OnWriteReady, "TOnWriteReady")
          .Event("OnAX25Ready", &C::OnAX25Ready, "TOnAX25Ready")
          .Build();
  // A reference to the static object, so it stays valid and is the same for every caller.
  return info;
}

// Gives code that holds only an instance the same table that StaticClassInfo gives for the class,
// with nothing stored in the instance.
const TClassInfo* TAGWAPI::ClassInfo() const {
  return &StaticClassInfo();
}

void RegisterAGWAPI() {
  // The class is registered first, then offered by name. The name in the list below must stay
  // equal to the one StaticClassInfo passes to the builder, so a rename has to change both.
  RegisterClass<TAGWAPI>();
  RegisterComponents("Kestrel", {"TAGWAPI"});
}

}  // namespace ravelin
