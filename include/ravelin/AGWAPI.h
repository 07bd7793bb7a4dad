// TAGWAPI: the component an application drops on a form to talk to a packet engine. It owns one
// engine link, one beacon and one digipeater, holds the station's settings as published
// properties, forwards the link's events to its own, offers pass-through requests, and keeps the
// AX.25 channel table (numbered connected sessions).
//
// Active turns True only when the engine has answered the version request, and False when the link
// reports that it is down (or, for a connection already lost to a socket error, when False is
// written); between writing Active := True and that answer every request is refused.
//
// Any event handler but OnDebug may destroy the component.
//
// Sending a stream without flooding the engine. A request that the link cannot queue (the engine
// has stopped reading and WriteLimit bytes wait) returns False and is logged; OnWriteReady says
// when there is room again. On an AX.25 channel the engine's own count of frames outstanding
// (its Y reply) paces the sender, as terminal programs do:
//
//   api.AX25Window = 4;            // hold a channel while more than 4 frames are outstanding
//   api.OnAX25Ready = [&](std::int32_t id) { /* go on sending on channel id */ };
//   while (HaveMore() && api.AX25Ready(id) && api.AX25Send(id, NextChunk())) DropChunk();
//
// AX25Send counts the frames it writes; once a channel's count passes AX25Window it is held:
// AX25Ready is False, AX25Send refuses, and the component asks the engine for the count (Y) every
// second until it is back within the window, then fires OnAX25Ready. A channel whose AX25Send the
// link refused is held the same way until the link's queue has drained. An engine that leaves
// five asks in a row unanswered is taken not to report the count: its channels are released and,
// until the next connection, paced by the link's queue alone. A program reading its input for a
// channel reads only while AX25Ready holds, and resumes on OnAX25Ready. AX25Outstanding gives the
// count (the last report plus the frames sent since). With AX25Window 0 (the default) channels
// are held only while the link's queue is full. A refused AX25Send leaves the data with the
// caller, to send again after OnAX25Ready. Before a disconnect, which drops what the engine still
// holds, a sender waits until L2()->WriteQueued() is 0 and an answered ask
// (L2()->AskConnectionFrames; the reply passes OnRead as kind "Y") leaves AX25Outstanding at 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ravelin/AGWL2.h"
#include "ravelin/DiagLog.h"
#include "ravelin/framework/Controls.h"
#include "ravelin/framework/Events.h"

namespace ravelin {

class TL2Beacon;
class TL2Digi;
class TClassInfo;
class TTimer;

// One AX.25 channel. Status: 0 new (only while a block is being set up), 1 connecting, 4 connected.
struct LinkCB {
  std::int32_t Port = 0;
  std::string MyCall;
  std::string HisCall;
  std::string Reserved;
  std::int32_t Status = 0;
  std::int32_t ChannelId = 0;
  std::int32_t Reserved1 = 0;
  std::int32_t Reserved2 = 0;
  std::unique_ptr<LinkCB> Next;
  // Pacing (not reported by AX25Info): frames the engine holds for the channel, as last reported
  // plus those sent since; why the channel is held (0 not, 1 for the engine's count, 2 for the
  // link's queue); asks for the count left unanswered.
  std::int32_t Outstanding = 0;
  std::int32_t Hold = 0;
  std::int32_t Asks = 0;

  ~LinkCB();  // frees the rest of the list without recursion
};

class TAGWAPI : public TWinControl {
 public:
  // Published event types; unlike the link's they carry no sender.
  using TOnDebug = std::function<void(const std::string& LogStr)>;
  using TOnConnect = std::function<void(std::int32_t dwPort, const std::string& szFrom,
                                        const std::string& szTo, const std::string& szData)>;
  using TOnDisconnect = TOnConnect;
  using TOnRetryOut = TOnConnect;
  using TOnData =
      std::function<void(std::int32_t dwPort, const std::string& szFrom, const std::string& szTo,
                         std::int32_t bPid, const std::string& szData)>;
  using TOnUnProto = TOnData;
  using TOnMonitor = TOnData;
  using TOnRaw = std::function<void(std::int32_t dwPort, const std::string& szData)>;
  using TOnMonitorData = std::function<void(
      std::int32_t iPort, const std::string& szFrom, const std::string& szTo,
      const std::string& szVia, const std::string& szType, const std::string& szPid,
      std::int32_t iNR, std::int32_t iNS, const std::string& szInfo)>;
  using TOnPort = std::function<void()>;
  using TOnAGWError = std::function<void()>;
  using TOnRead = std::function<void(std::int32_t dwPort, std::int32_t bPid,
                                     const std::string& szDataKind, const std::string& szFrom,
                                     const std::string& szTo, const std::string& szData)>;
  using TOnRawDecode =
      std::function<void(std::int32_t dwPort, const std::string& szFrom, const std::string& szTo,
                         const std::string& szVIA, const std::string& szType, std::int32_t bNR,
                         std::int32_t bNS, bool fPF, std::int32_t bPid, const std::string& szInfo)>;
  using TOnBeacon =
      std::function<void(std::int32_t dwPort, const std::string& szFrom, const std::string& szTo,
                         const std::string& szVia, const std::string& szMessage)>;
  using TOnDigi =
      std::function<void(std::int32_t dwPort, const std::string& szFrom, const std::string& szTo,
                         const std::string& szDigiCall, const std::string& szData)>;
  using TOnAGWReady = std::function<void(bool fReady)>;
  using TOnRegister = std::function<void(const std::string& szCall, bool fFlags)>;
  using TOnAX25Connect = std::function<void(std::int32_t iChannelId)>;
  using TOnAX25Disconnect = TOnAX25Connect;
  using TOnAX25Receive = std::function<void(std::int32_t iChannelId, const std::string& szData)>;
  using TOnWriteReady = std::function<void()>;
  using TOnAX25Ready = TOnAX25Connect;

  explicit TAGWAPI(TComponent* AOwner = nullptr);
  ~TAGWAPI() override;

  std::string ClassName() const override { return "TAGWAPI"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override;

  // ---- published properties, in declaration order ---------------------------------------------
  std::string Log;
  bool Debug() const { return FDebug; }
  void SetDebug(bool Value);
  std::int32_t Trace = 1;
  std::int32_t Port = 8000;
  std::string Address = "127.0.0.1";
  const std::string& CallSign() const { return FCallSignText; }
  void SetCallSign(const std::string& Value);
  bool Kiss() const { return FKiss; }
  void SetKiss(bool Value);
  bool Monitor() const { return FMonitor; }
  void SetMonitor(bool Value);
  bool Poll() const { return FPoll; }
  void SetPoll(bool Value);
  bool Register() const { return FRegister; }
  void SetRegister(bool Value);
  const std::string& MonitorMask() const { return FMonitorMask; }
  void SetMonitorMask(const std::string& Value);
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  // Socket errors still allowed before OnError; each allowed one re-opens the link after a pause
  // (1 s, doubling up to 8 s). Activation sets it to 8; every answer of the engine gives back
  // what errors have used up, to 8 or to the value the application last wrote.
  static constexpr std::uint8_t kRetries = 8;
  std::uint8_t Retry = kRetries;
  bool LoopBack() const { return FLoopBack; }
  std::int32_t LoopBackPort() const { return FLoopBackPort; }
  std::int32_t PortMax() const { return FPortMax; }
  bool Beacon = false;
  std::string BeaconText = "*** Beacon ***";
  std::string BeaconId = "ID";
  const std::string& BeaconCall() const { return FBeaconCall; }
  void SetBeaconCall(const std::string& Value);
  std::int32_t BeaconEvery() const { return FBeaconEvery; }
  void SetBeacon(std::int32_t Value);
  std::int32_t BeaconPid = 240;
  bool BeaconAuto = true;
  bool Digi = false;
  const std::string& DigiCall() const { return FDigiCall; }
  void SetDigiCall(const std::string& Value);
  bool DigiAuto = true;
  std::string AGWAPIVersion() const { return FGetVersion(); }
  std::string FGetVersion() const;
  void FSetVersion(const std::string& Value);
  const std::string& AGWVersion() const { return FAGWVersion; }
  void SetAGWVersion(const std::string& Value);
  bool AX25() const { return FAX25; }
  void SetAX25(bool Value);
  // Bytes the link may hold for an engine that does not read (TL2::WriteLimit), set at once.
  std::int32_t WriteLimit() const { return FWriteLimit; }
  void SetWriteLimit(std::int32_t Value);
  // Milliseconds an attempt to connect to the engine may take (TL2::ConnectTimeout); taken by the
  // next activation. 0 waits for the system.
  std::int32_t ConnectTimeout = static_cast<std::int32_t>(TL2::kDefaultConnectTimeout);
  // Frames outstanding above which a channel is held (see above); 0 holds only for the link.
  std::int32_t AX25Window = 0;

  // Sets BeaconId with the checks of a setter (the property itself writes the field directly).
  void SetBeaconId(const std::string& Value);

  // ---- published events, in declaration order
  // ----------------------------------------------------
  TOnDebug OnDebug;
  TOnConnect OnConnect;
  TOnDisconnect OnDisconnect;
  TOnData OnData;
  TOnRaw OnRaw;
  TOnUnProto OnUnproto;
  TOnMonitor OnMonitor;
  TOnMonitorData OnMonitorData;
  TOnRetryOut OnRetryOut;
  TOnPort OnPort;
  TOnRead OnRead;
  TOnRawDecode OnRawDecode;
  TOnBeacon OnBeacon;
  TOnDigi OnDigi;
  TOnAGWError OnError;
  TOnAGWReady OnReady;
  TOnRegister OnRegister;
  TOnAX25Connect OnAX25Connect;
  TOnAX25Disconnect OnAX25Disconnect;
  TOnAX25Receive OnAX25Receive;
  TOnWriteReady OnWriteReady;
  TOnAX25Ready OnAX25Ready;

  // ---- diagnostic log
  // ------------------------------------------------------------------------------
  // The switch is tested inline, as in TDiagnostic: a constant without logging built in.
  bool LogEnabled(std::uint8_t Level) const { return kLoggingBuilt && FDebug && Level <= Trace; }
  void PutLog(std::uint8_t Level, const std::string& Text) {
    if (LogEnabled(Level)) WriteLine(Text);
  }
  void DumpHex(std::uint8_t Level, const std::string& Data) {
    if (LogEnabled(Level) && !Data.empty()) WriteDump(Data);
  }

  // ---- handlers on the link's events
  // ---------------------------------------------------------------
  void OnConnectExt(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                    const std::string& szTo, const std::string& szMessage);
  void OnDisconnectExt(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                       const std::string& szTo, const std::string& szMessage);
  void OnDataExt(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                 const std::string& szTo, std::uint8_t bPid, const std::string& szData);
  void OnUnProtoExt(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                    const std::string& szTo, std::uint8_t bPid, const std::string& szData);
  void OnMonitorExt(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                    const std::string& szTo, std::uint8_t bPid, const std::string& szText);
  void OnKissExt(TObject* Sender, std::uint32_t dwPort, const std::string& szData);
  void OnRegisterExt(TObject* Sender, const std::string& szCall, const std::string& szRegister);
  void OnAGWUp(TObject* Sender);
  void OnAGWDown(TObject* Sender);
  void OnAGWError(TObject* Sender);
  void OnPortExt(TObject* Sender, std::uint32_t dwPort, std::uint32_t dwFrames);
  void OnVersionExt(TObject* Sender, std::uint32_t dwHigh, std::uint32_t dwLow);
  void OnAGWRead(TObject* Sender, std::uint32_t dwPort, std::uint8_t bPid, char cDataKind,
                 const std::string& szFrom, const std::string& szTo, const std::string& szData);
  void OnWriteReadyExt(TObject* Sender);
  void OnConnectionFramesExt(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                             const std::string& szTo, std::uint32_t dwFrames);

  // ---- requests
  // ---------------------------------------------------------------------------------------
  bool Connect(std::int32_t Port, const std::string& From, const std::string& To,
               const std::string& Via, std::int32_t Pid);
  bool Disconnect(std::int32_t Port, const std::string& From, const std::string& To);
  bool SendData(std::int32_t Port, std::int32_t Pid, const std::string& From, const std::string& To,
                const std::string& Data);
  bool SendUnproto(std::int32_t Port, std::int32_t Pid, const std::string& From,
                   const std::string& To, const std::string& Via, const std::string& Data);
  bool SendRaw(std::int32_t Port, const std::string& Data);
  bool AGWRegister(const std::string& Call);
  bool AGWUnRegister(const std::string& Call);
  bool AGWWrite(std::int32_t Port, std::int32_t Pid, const std::string& DataKind,
                const std::string& From, const std::string& To, const std::string& Data);
  bool GetPortInfo(std::int32_t Port, std::string& Name, std::int32_t& OnAirBaud,
                   std::int32_t& TrafficLevel, std::int32_t& TxDelay, std::int32_t& TxTail,
                   std::int32_t& Persist, std::int32_t& SlotTime, std::int32_t& MaxFrame,
                   std::int32_t& AX25Channel, std::int32_t& HowManyBytes, std::int32_t& Frames);
  std::string GetHeardInfo(std::int32_t Port, std::int32_t Pos);
  std::string XCallSign(const std::string& Call);
  std::string FCallSign(const std::string& Field);
  void APIDummy() {}

  // ---- AX.25 link manager
  // --------------------------------------------------------------------------
  bool AX25Open();
  bool AX25Close();
  bool AX25Info(std::int32_t ChannelId, std::int32_t& Port, std::string& MyCall,
                std::string& HisCall, std::string& Reserved, std::int32_t& Status,
                std::int32_t& Reserved1, std::int32_t& Reserved2);
  std::int32_t AX25Connect(std::int32_t Port, const std::string& From, const std::string& To,
                           const std::string& Via);
  bool AX25Disconnect(std::int32_t ChannelId);
  bool AX25Send(std::int32_t ChannelId, const std::string& Data);
  // The channel is connected and not held: AX25Send takes data now.
  bool AX25Ready(std::int32_t ChannelId);
  // Frames outstanding on the channel (see above); -1 for no such channel.
  std::int32_t AX25Outstanding(std::int32_t ChannelId);
  // The engine's count of frames outstanding on a connection (its Y reply).
  void AX25Frames(std::int32_t Port, const std::string& From, const std::string& To,
                  std::int32_t Frames);
  void AX25Conn(std::int32_t Port, const std::string& From, const std::string& To);
  void AX25Get(std::int32_t Port, const std::string& From, const std::string& To,
               const std::string& Data);
  void AX25Disc(std::int32_t Port, const std::string& From, const std::string& To);
  LinkCB* Isrt(std::int32_t Port, const std::string& From, const std::string& To);
  LinkCB* Dlte(LinkCB* Block);
  // Head of the channel list, to look at.
  const LinkCB* LinkHead() const { return FLinkHead.get(); }

  // ---- beacon and digipeater wiring
  // ------------------------------------------------------------------
  // Sends one beacon frame; false (logged) when it was not written: the beacon is switched off,
  // or the link did not take it (not connected, or an engine that does not read).
  bool BeaconPost(std::int32_t Port, const std::string& From, const std::string& To,
                  const std::string& Via, const std::string& Text);
  void OnBeaconExt(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
                   const std::string& szTo, const std::string& szVia, const std::string& szMessage);
  void DigiPost(std::int32_t Port, const std::string& From, const std::string& To,
                const std::string& Data);
  void OnDigiExt(TObject* Sender, TL2* lpL2, std::uint32_t dwPort, const std::string& szFrom,
                 const std::string& szTo, const std::string& szDigiId, const std::string& szData,
                 std::uint32_t& dwErrorCode);

  // The owned objects, for settings the component does not carry (their own trace, say).
  TL2* L2() const { return FL2.get(); }
  TL2Beacon* L2Beacon() const { return FL2Beacon.get(); }
  TL2Digi* L2Digi() const { return FL2Digi.get(); }

  // Form loading: an Active := True read from a form file takes effect here, once every other
  // property has been assigned.
  void Loaded() override;

 private:
  // Joins and writes a line only when it will be written.
  template <class... Parts>
  void LogLine(std::uint8_t Level, const Parts&... parts) {
    if (LogEnabled(Level)) WriteLine(Concat(parts...));
  }
  // The writers behind the switch: to the Log file and to OnDebug.
  void WriteLine(const std::string& Text);
  void WriteDump(const std::string& Data);
  void AttachLinkEvents();
  // The Active and link checks of every request, refusals logged under Tag.
  bool LinkReady(const char* Tag);
  bool PortReady(const char* Tag, std::int32_t Port);
  void ConfigureBeacon();
  // Paced re-open after a socket error: the delay doubles from 1 s up to 8 s within one activation.
  void ScheduleReopen();
  void CancelReopen();
  // Prefix + Old + ") Now(" + New + ")" at level 3.
  template <class T>
  void LogChange(const char* Prefix, const T& Old, const T& New) {
    LogLine(3, Prefix, Old, ") Now(", New, ")");
  }
  LinkCB* FindBlock(std::int32_t Port, const std::string& A, const std::string& B) const;
  LinkCB* FindChannel(std::int32_t ChannelId) const;
  // Why a channel is held (LinkCB::Hold).
  static constexpr std::int32_t kHeldForCount = 1;
  static constexpr std::int32_t kHeldForQueue = 2;
  // Holds a channel for the engine's count, asking for it now or on the next tick.
  void HoldChannel(LinkCB& Block, bool AskNow);
  void OnHoldTick();
  // Releases the channels held for Reason, firing OnAX25Ready for each.
  void ReleaseChannels(std::int32_t Reason);
  void ReleaseChannel(std::int32_t ChannelId);
  // After the version reply: go on as if the ports had reported, should the engine never answer y.
  void ArmPortReportWait();

  bool FDebug = false;
  std::string FCallSignText = "NOBODY-0";  // FCallSign names the address decoder
  bool FKiss = false;
  bool FMonitor = false;
  bool FPoll = false;
  bool FRegister = false;
  std::string FMonitorMask = "IUSC";
  bool FActive = false;
  bool FLoopBack = false;
  std::int32_t FLoopBackPort = 0;
  std::int32_t FPortMax = 0;
  std::string FBeaconCall = "NOBODY-0";
  std::int32_t FBeaconEvery = 600000;
  std::string FDigiCall = "NOBODY-1";
  std::string FAGWVersion = "0.0";
  bool FAX25 = false;

  std::unique_ptr<TL2> FL2;
  std::unique_ptr<TL2Beacon> FL2Beacon;
  std::unique_ptr<TL2Digi> FL2Digi;
  bool FPortInfo = false;
  std::string FBeaconVia;
  std::unique_ptr<LinkCB> FLinkHead;
  std::int32_t FLastChannel = 0;
  bool FActivateOnLoaded = false;
  std::unique_ptr<TTimer> FReopenTimer;
  std::uint32_t FReopens = 0;  // re-opens scheduled since the last activation
  // Retry is the application's to write at any time: a value other than the one this component
  // last left there is the application's, and becomes what an answer of the engine restores.
  std::uint8_t FRetryFull = kRetries;
  std::uint8_t FRetryLeft = kRetries;
  void TakeRetryWrite() {
    if (Retry != FRetryLeft) FRetryFull = Retry;
  }
  std::int32_t FWriteLimit = static_cast<std::int32_t>(TL2::kDefaultWriteLimit);
  std::unique_ptr<TTimer> FHoldTimer;        // asks for the count of held channels
  bool FFramesUnreported = false;            // this connection's engine does not answer Y
  std::unique_ptr<TTimer> FPortReportTimer;  // waits for the first y reply
  bool FPortReported = false;                // a y reply came on this connection
  TLifetime FLifetime;                       // declared last, so destroyed first
};

// Puts TAGWAPI on the palette page "Kestrel".
void RegisterAGWAPI();

}  // namespace ravelin
