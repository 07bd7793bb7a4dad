// The link's published properties, in declaration order, so its settings can be read and written
// by name. Properties with a write method go through it, with its checks and log lines.
#include "ravelin/AGWL2.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

const TClassInfo& TL2::StaticClassInfo() {
  static const TClassInfo info =
      ClassInfoBuilder<TL2>("TL2")
          .Property("IPAddress", &TL2::IPAddress, &TL2::SetAddress)
          .Property("TCPPort", &TL2::TCPPort, &TL2::SetPort)
          .Property("CallSign", &TL2::CallSign, &TL2::SetCallSign)
          .Property("Active", &TL2::Active, &TL2::SetActive)
          .Property("Register", &TL2::Register, &TL2::SetRegister)
          .Property("Monitor", &TL2::Monitor, &TL2::SetMonitor)
          .Field("KISS", &TL2::KISS)
          .Field("Heard", &TL2::Heard)
          .Field("HiddenTo", &TL2::HiddenTo)
          .ReadOnly("VersionHigh", &TL2::VersionHigh)
          .ReadOnly("VersionLow", &TL2::VersionLow)
          .Field("PortMax", &TL2::PortMax)
          .ReadOnly("LoopBack", &TL2::LoopBack)
          .ReadOnly("LoopBackPort", &TL2::LoopBackPort)
          .Property("WriteLimit", &TL2::WriteLimit, &TL2::SetWriteLimit)
          .Field("ConnectTimeout", &TL2::ConnectTimeout)
          .Field("FrameTimeout", &TL2::FrameTimeout)
          .Inherit(DiagnosticProperties())
          .Event("OnCreate", &TL2::OnCreate, "TOnCreate")
          .Event("OnDestroy", &TL2::OnDestroy, "TOnDestroy")
          .Event("OnMyConnect", &TL2::OnMyConnect, "TOnMyConnect")
          .Event("OnHisConnect", &TL2::OnHisConnect, "TOnHisConnect")
          .Event("OnConnect", &TL2::OnConnect, "TOnConnect")
          .Event("OnRetryOut", &TL2::OnRetryOut, "TOnRetryOut")
          .Event("OnMyDisconnect", &TL2::OnMyDisconnect, "TOnMyDisconnect")
          .Event("OnHisDisconnect", &TL2::OnHisDisconnect, "TOnHisDisconnect")
          .Event("OnDisconnect", &TL2::OnDisconnect, "TOnDisconnect")
          .Event("OnConnectExt", &TL2::OnConnectExt, "TOnConnectExt")
          .Event("OnDisconnectExt", &TL2::OnDisconnectExt, "TOnDisconnectExt")
          .Event("OnRead", &TL2::OnRead, "TOnRead")
          .Event("OnAGWUp", &TL2::OnAGWUp, "TOnAGWUp")
          .Event("OnAGWDown", &TL2::OnAGWDown, "TOnAGWDown")
          .Event("OnAGWError", &TL2::OnAGWError, "TOnAGWError")
          .Event("OnRegister", &TL2::OnRegister, "TOnRegister")
          .Event("OnUnRegister", &TL2::OnUnRegister, "TOnUnRegister")
          .Event("OnIFrame", &TL2::OnIFrame, "TOnIFrame")
          .Event("OnUIFrame", &TL2::OnUIFrame, "TOnUIFrame")
          .Event("OnSFrame", &TL2::OnSFrame, "TOnSFrame")
          .Event("OnMonitor", &TL2::OnMonitor, "TOnMonitor")
          .Event("OnKissAfter", &TL2::OnKissAfter, "TOnKissAfter")
          .Event("OnKissBefore", &TL2::OnKissBefore, "TOnKissBefore")
          .Event("OnVersion", &TL2::OnVersion, "TOnVersion")
          .Event("OnPort", &TL2::OnPort, "TOnPort")
          .Event("OnParameter", &TL2::OnParameter, "TOnParameter")
          .Event("OnPortFrames", &TL2::OnPortFrames, "TOnPortFrames")
          .Event("OnData", &TL2::OnData, "TOnData")
          .Event("OnDataUI", &TL2::OnDataUI, "TOnDataUI")
          .Event("OnWriteReady", &TL2::OnWriteReady, "TOnWriteReady")
          .Event("OnConnectionFrames", &TL2::OnConnectionFrames, "TOnConnectionFrames")
          .Build();
  return info;
}

}  // namespace ravelin
