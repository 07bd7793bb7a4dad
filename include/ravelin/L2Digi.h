// The digipeater: examines raw frames handed to it, marks the next unrepeated hop of their path and
// offers them to the application, which rewrites the path and sends the frame back out. In
// "Brutus" mode frames are cached and re-sent on a timer until newer traffic between the same two
// stations supersedes them.
//
// Raw frame, offsets from 0:
//
//   0        KISS command byte
//   1..7     destination address        8..14   source address (14: source SSID byte)
//   15+7k    digipeater address k (its SSID byte at 21+7k), while the frame has 23+7k bytes
//   then     control byte, PID, information
//
// SSID byte: bit 7 has-been-repeated, bit 0 last address of the field. A frame has a path only
// when the source SSID byte's last-address bit is clear.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "ravelin/AGWL2.h"
#include "ravelin/DiagLog.h"
#include "ravelin/framework/Events.h"
#include "ravelin/framework/Timer.h"

namespace ravelin {

class TClassInfo;

// One cache entry. The link is not owned: it reads null once the link is destroyed.
struct TSmart {
  std::uint32_t dwPortFrom = 0;
  std::string szFrom;
  std::uint32_t dwPortTo = 0;
  std::string szTo;
  std::string szData;
  TWatchedRef<TL2> lpL2;
  std::uint32_t dwCount = 0;
  std::unique_ptr<TSmart> Next;

  TSmart() = default;
  TSmart(const TSmart&) = delete;
  TSmart& operator=(const TSmart&) = delete;
  // Frees the rest of the list one entry at a time: a long list must not recurse.
  ~TSmart();
};

// Sender is the digipeater, lpL2 the link the frame came from, szDigiId the hop just marked and
// szData the frame with that mark set. A handler sets dwErrorCode non-zero when it dealt with it.
using TOnDigi =
    std::function<void(TObject* Sender, TL2* lpL2, std::uint32_t dwPort, const std::string& szFrom,
                       const std::string& szTo, const std::string& szDigiId,
                       const std::string& szData, std::uint32_t& dwErrorCode)>;

// Fired for each frame a tick of the cache timer has written to lpL2 (a write the link refused
// does not fire it), with the cache entry's ports, callsigns and frame. Sender is the digipeater.
// The arguments are the handler's own: it may free the digipeater or cache more frames.
using TOnSmartSend = std::function<void(TObject* Sender, TL2* lpL2, std::uint32_t dwPortFrom,
                                        const std::string& szFrom, std::uint32_t dwPortTo,
                                        const std::string& szTo, const std::string& szData)>;

class TL2Digi : public TDiagnostic {
 public:
  TL2Digi();
  ~TL2Digi() override;

  std::string ClassName() const override { return "TL2Digi"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  // ---- published (DEBUG, TRACE and LogFileName come from TDiagnostic) ---------------------
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  std::string CallSign;
  bool Brutus() const { return FBrutus; }
  void SetBrutus(bool Value);
  std::uint32_t TimeOut = 20000;
  std::uint32_t KeepAlive = 5;
  TOnDigi OnDigi;
  TOnSmartSend OnSmartSend;

  // ---- frames ----------------------------------------------------------------------------
  // Sender is the link the frame arrived on. Calls made from inside OnDigi are served in order.
  void Post(TObject* Sender, std::uint32_t dwPort, const std::string& szData);
  void Send(TObject* Sender, TL2* lpL2, std::uint32_t dwPort, const std::string& szFrom,
            const std::string& szTo, const std::string& szDigiId, const std::string& szData);

  // ---- path operations; Sender and lpL2 are the link whose codec they use -----------------
  bool DigiPath(TObject* Sender, const std::string& szData, std::string& szDigied,
                std::string& szNext);
  bool MarkDigi(TObject* Sender, std::string& szData, const std::string& szCall);
  bool AddDigi(TL2* lpL2, bool fUIOnly, const std::string& szPush, const std::string& szAdd,
               std::string& szData);
  bool SwitchDigi(TL2* lpL2, bool fUIOnly, const std::string& szNew, const std::string& szPush,
                  const std::string& szAdd, std::string& szData);
  bool XDigi(TL2* lpL2, const std::string& szOld, const std::string& szNew, std::string& szData);
  std::int32_t NumDigi(const std::string& szData);
  // dwOffset counts from 1: digipeater address k starts at 16 + 7k.
  std::string GetMyDigi(TL2* lpL2, const std::string& szMyCall, std::string szData,
                        std::uint32_t& dwOffset, std::string& szPath);
  void DigiVIA(TL2* lpL2, const std::string& szMyCall, const std::string& szData,
               std::uint32_t& dwOffset, std::string& szPathDown, std::string& szPathUp);

  // ---- cache -----------------------------------------------------------------------------
  // Frames the cache holds at most; more are refused (logged) until entries expire.
  static constexpr std::size_t kMaxCached = 1024;
  void SmartDigi(std::uint32_t dwPortFrom, const std::string& szFrom, std::uint32_t dwPortTo,
                 const std::string& szTo, const std::string& szData, TL2* lpL2);
  void SmartTimerTick(TObject* Sender);

  // Inspection, for the owner and for tests.
  const TSmart* SmartList() const { return FSmartList.get(); }
  const TTimer* SmartTimer() const { return FSmartTimer.get(); }

 private:
  struct PendingPost {
    TWatchedRef<TL2> Link;
    std::uint32_t dwPort;
    std::string szData;
  };
  struct RewriteTexts;

  void PostFrame(TL2* Link, std::uint32_t dwPort, const std::string& szData);
  // The text of digipeater address k, blanks removed; false (logged) when the frame cannot hold it.
  bool HopText(TL2& Link, const std::string& szData, std::size_t k, std::string& Hop);
  // Whether a repeated hop k (its SSID byte ssid) has another hop behind it; logs why not.
  bool NextHopFollows(const std::string& szData, std::size_t k, std::uint8_t ssid);
  bool RewritePath(const RewriteTexts& texts, TL2* lpL2, bool fUIOnly, const std::string* szNew,
                   const std::string& szPush, const std::string& szAdd, std::string& szData);
  void Isrt(std::unique_ptr<TSmart> Entry);
  // Unlinks and frees Entry (Previous is the entry before it, null for the head); returns the
  // entry that followed it.
  TSmart* Dlte(TSmart* Previous, TSmart* Entry);

  bool FActive = false;
  bool FBrutus = false;
  std::unique_ptr<TSmart> FSmartList;
  std::size_t FSmartCount = 0;  // entries in FSmartList
  std::unique_ptr<TTimer> FSmartTimer;
  bool FTicking = false;  // a tick is walking the list, which a nested one would unlink under it
  // Posts made from inside OnDigi nest up to a bound, then wait their turn here.
  std::uint32_t FPostDepth = 0;
  std::deque<PendingPost> FDeferred;
  TLifetime FLifetime;  // declared last, so destroyed first
};

}  // namespace ravelin
