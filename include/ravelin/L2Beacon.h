// The beacon: a UI frame with a fixed text, sent on every radio port of the engine at a fixed
// interval through a link it does not own. With OnL2Beacon assigned it hands each due beacon to the
// handler instead of sending it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ravelin/AGWL2.h"
#include "ravelin/DiagLog.h"
#include "ravelin/framework/Events.h"
#include "ravelin/framework/Timer.h"

namespace ravelin {

class TClassInfo;

// Sender is the link the beacon is for.
using TOnL2Beacon = std::function<void(TObject* Sender, std::uint32_t dwPort,
                                       const std::string& szFrom, const std::string& szTo,
                                       const std::string& szVia, const std::string& szData)>;

class TL2Beacon : public TDiagnostic {
 public:
  explicit TL2Beacon(TObject* AOwner = nullptr);
  ~TL2Beacon() override;

  std::string ClassName() const override { return "TL2Beacon"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  // ---- published (DEBUG, TRACE and LogFileName come from TDiagnostic) ---------------------
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  std::uint32_t Every = 240000;
  std::string Message = "*** Beacon ****";
  std::string Id = "ID";
  std::string CallSign = "NOBODY";
  std::string VIA;  // space-separated digipeaters; empty for none
  std::uint8_t PID = 240;
  TOnL2Beacon OnL2Beacon;

  // The link to send through; not owned, and read as none once it is destroyed.
  TL2* AGWL2() const { return FAGWL2.Get(); }
  void SetAGWL2(TL2* Value) { FAGWL2 = Value; }

  void BeaconTimerTick(TObject* Sender);
  // Writes one beacon frame through Sender, which must be a link; false (logged) when the frame
  // was not written. Throws what the write throws.
  bool Post(TObject* Sender, std::uint32_t dwPort, const std::string& szFrom,
            const std::string& szTo, const std::string& szVia, const std::string& szData);

  const TTimer* Timer() const { return FTimer.get(); }

 private:
  bool FActive = false;
  TWatchedRef<TL2> FAGWL2;
  std::unique_ptr<TTimer> FTimer;
  // Bumped by every start and stop, so a round notices a handler that stopped or restarted it.
  std::uint64_t FGeneration = 0;
  TLifetime FLifetime;  // declared last, so destroyed first
};

}  // namespace ravelin
