// The digipeater's frame entry, its send and the path operations. Every operation walks the path
// the same way: address k is looked at only while at least one byte follows it, and the walk ends
// at the first address carrying the last-address mark. A frame whose source address ends the field
// has no path: its control, PID and information bytes are never read as addresses.
#include "ravelin/L2Digi.h"

#include <stdexcept>

#include "Path.h"
#include "ravelin/ReqLib32.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

using namespace digipath;

namespace {

// Re-posts from inside OnDigi nest like plain calls up to this depth (well past the eight
// digipeaters of a real path); deeper ones are served one after another, so that a handler that
// posts whatever it is given cannot exhaust the stack.
constexpr std::uint32_t kMaxPostNesting = 16;

// The operations need a link for the callsign codec; calling through none is the failure their
// guard reports.
TL2& Require(TL2* Link) {
  if (Link == nullptr) throw std::invalid_argument("no link");
  return *Link;
}

}  // namespace

TL2Digi::TL2Digi() {
  DEBUG = "YES";
  LogFileName = "L2Digi.LOG";
}

TL2Digi::~TL2Digi() {
  Log(1, "{L2Digi} AGW L2 Digi(", CallSign, ") Object Destroyed");
  FSmartTimer.reset();
  FSmartList.reset();
}

const TClassInfo& TL2Digi::StaticClassInfo() {
  static const TClassInfo info = ClassInfoBuilder<TL2Digi>("TL2Digi")
                                     .Field("DEBUG", &TL2Digi::DEBUG)
                                     .Field("TRACE", &TL2Digi::TRACE)
                                     .Property("Active", &TL2Digi::Active, &TL2Digi::SetActive)
                                     .Field("CallSign", &TL2Digi::CallSign)
                                     .Field("LogFileName", &TL2Digi::LogFileName)
                                     .Property("Brutus", &TL2Digi::Brutus, &TL2Digi::SetBrutus)
                                     .Field("TimeOut", &TL2Digi::TimeOut)
                                     .Field("KeepAlive", &TL2Digi::KeepAlive)
                                     .Event("OnDigi", &TL2Digi::OnDigi, "TOnDigi")
                                     .Event("OnSmartSend", &TL2Digi::OnSmartSend, "TOnSmartSend")
                                     .Build();
  return info;
}

void TL2Digi::SetActive(bool Value) {
  if (!Value) {
    // The cache timer keeps running: frames already cached are still due.
    FActive = false;
    return;
  }
  if (FBrutus && !FSmartTimer) {
    FSmartTimer = std::make_unique<TTimer>();
    FSmartTimer->OnTimer = [this](TObject* sender) { SmartTimerTick(sender); };
  }
  if (FSmartTimer) {
    // Every activation gives the timer the TimeOut of now: one left without a period (TimeOut 0
    // when it was last set) would never tick again. An unchanged period keeps its timing.
    FSmartTimer->SetInterval(TimeOut);
    FSmartTimer->SetEnabled(true);
  }
  FActive = true;
  Log(2, "{L2Digi} L2 Digi activated as ", CallSign);
}

bool TL2Digi::HopText(TL2& Link, const std::string& szData, std::size_t k, std::string& Hop) {
  const std::string address = szData.substr(DigiOffset(k), kAddressSize);
  if (address.size() < kAddressSize) {
    Log(1, "{L2DIGI} ERROR Resulting Callsign <> 7 bytes long, discarded");
    return false;
  }
  Hop = WipeString(Link.FCallSign(address), ' ');
  return true;
}

// ---- Post and Send ------------------------------------------------------------------------

void TL2Digi::Post(TObject* Sender, std::uint32_t dwPort, const std::string& szData) {
  if (!FActive) return;
  const auto alive = FLifetime.Watch();
  try {
    TL2* link = dynamic_cast<TL2*>(Sender);
    if (FPostDepth >= kMaxPostNesting) {
      FDeferred.push_back({link, dwPort, szData});
      return;
    }
    ++FPostDepth;
    struct DepthGuard {
      TL2Digi& digi;
      const std::shared_ptr<const bool>& alive;
      ~DepthGuard() {
        if (*alive) --digi.FPostDepth;
      }
    } guard{*this, alive};
    PostFrame(link, dwPort, szData);
    // The innermost nesting level serves what its handlers posted, one frame at a time.
    while (*alive && FPostDepth == kMaxPostNesting && !FDeferred.empty()) {
      PendingPost next = std::move(FDeferred.front());
      FDeferred.pop_front();
      PostFrame(next.Link.Get(), next.dwPort, next.szData);
    }
  } catch (...) {
    if (*alive) Log(1, "{L2DIGI} Exception on Post Module");
  }
}

void TL2Digi::PostFrame(TL2* Link, std::uint32_t dwPort, const std::string& szData) {
  std::shared_ptr<const bool> alive;  // taken before the event, which may destroy this object
  try {
    if (!FActive) return;
    if (szData.size() < kFirstDigi + 1) {
      Log(1, "{L2DIGI} ERROR Corrupted Frame less than 15 bytes long, discarded");
      return;
    }
    if (!HasPath(szData)) return;
    TL2& link = Require(Link);
    const std::string from = link.FCallSign(szData.substr(kSourceOffset, kAddressSize));
    const std::string to = link.FCallSign(szData.substr(kDestOffset, kAddressSize));
    Log(3, "{L2DIGI} KISS Post->Port (", dwPort, ") From(", from, ") To(", to, ")");
    DumpHex(5, szData);
    if (!HasDigi(szData, 0)) {
      Log(1, "{L2DIGI} ERROR Frame too short Port(", dwPort, " From(", from, ") To(", to,
          ") ,discarded");
      return;
    }
    // A frame that is no AX.25 is not offered for repeating: reflected between two stations, one
    // with thousands of "hops" came back thousands of times.
    if (const char* why = NotRepeatable(szData)) {
      Log(1, "{L2DIGI} ERROR Frame not repeatable (", why, ") Port(", dwPort, ") From(", from,
          ") To(", to, ") Size(", szData.size(), "), discarded");
      return;
    }
    std::string hop;
    for (std::size_t k = 0;; ++k) {
      if (!HopText(link, szData, k, hop)) return;
      Log(4, "{L2DIGI} Frame Digipeater(", hop, ") L2XDigi(", CallSign, ")");
      const std::uint8_t ssid = SsidByte(szData, k);
      if ((ssid & kRepeated) == 0) {
        if (!OnDigi) return;
        std::string marked = szData;
        marked[SsidOffset(k)] = static_cast<char>(ssid | kRepeated);
        std::uint32_t errorCode = 0;
        alive = FLifetime.Watch();
        FireEvent(FLifetime, OnDigi, this, &link, dwPort, from, to, hop, marked, errorCode);
        if (*alive && errorCode != 0) {
          Log(2, "L2DIGI Frame processing complete for Digi(", hop, ")");
        }
        return;
      }
      Log(5, "{L2DIGI} Frame already digied by Digi(", hop, ")");
      if (ssid & kEndMark) {
        Log(5, "{L2DIGI} Last Call of the Frame, abandon");
        return;
      }
      if (!HasDigi(szData, k + 1)) {
        Log(5, "{L2DIGI} Frame Processed Completed without processing");
        return;
      }
    }
  } catch (...) {
    if (!alive || *alive) Log(1, "{L2DIGI} Exception on Post Module");
  }
}

void TL2Digi::Send(TObject* /*Sender*/, TL2* lpL2, std::uint32_t dwPort, const std::string& szFrom,
                   const std::string& szTo, const std::string& szDigiId,
                   const std::string& szData) {
  try {
    if (!FActive) {
      Log(2, "{L2DIGI} Digipeater object not active discarded Port(", dwPort, ") From(", szFrom,
          ") To(", szTo, ") Size(", szData.size(), ")");
      return;
    }
    TL2& link = Require(lpL2);
    const char* why = szData.size() > kSourceSsid ? NotRepeatable(szData) : "no address field";
    if (why != nullptr) {
      Log(1, "{L2DIGI} ERROR <Send> Frame not repeatable (", why, ") Port(", dwPort, ") From(",
          szFrom, ") To(", szTo, ") Size(", szData.size(), "), discarded");
      return;
    }
    Log(4, "{L2DIGI} <Send> Frame Port(", dwPort, ") From(", szFrom, ") To(", szTo, ") Digi(",
        szDigiId, ") L2(", link.CallSign(), ")");
    DumpHex(5, szData);
    link.SendKiss(dwPort, szData);
  } catch (...) {
    Log(1, "{L2DIGI} Exception on Send Module");
  }
}

// ---- reading the path ---------------------------------------------------------------------

bool TL2Digi::DigiPath(TObject* Sender, const std::string& szData, std::string& szDigied,
                       std::string& szNext) {
  try {
    if (!FActive) return false;
    Log(4, "{L2DIGI} <DigiPath>");
    DumpHex(5, szData);
    szDigied.clear();
    szNext.clear();
    if (!HasDigi(szData, 0) || !HasPath(szData)) return false;
    TL2& link = Require(dynamic_cast<TL2*>(Sender));
    std::string hop;
    for (std::size_t k = 0;; ++k) {
      if (!HopText(link, szData, k, hop)) return false;
      const std::uint8_t ssid = SsidByte(szData, k);
      if ((ssid & kRepeated) == 0) {
        szNext = hop;
        return true;
      }
      szDigied = hop;
      if (!NextHopFollows(szData, k, ssid)) return false;
    }
  } catch (...) {
    Log(1, "{L2DIGI} Exception on DigiPath Module");
    return false;
  }
}

bool TL2Digi::NextHopFollows(const std::string& szData, std::size_t k, std::uint8_t ssid) {
  if (ssid & kEndMark) {
    Log(5, "{L2DIGI} Last Call of the Frame, Complete the frame");
    Log(4, "{L2DIGI} Completed the frame without a NEXT digi");
    return false;
  }
  if (!HasDigi(szData, k + 1)) {
    Log(4, "{L2DIGI} Frame Processed Completed without processing");
    return false;
  }
  return true;
}

bool TL2Digi::MarkDigi(TObject* Sender, std::string& szData, const std::string& szCall) {
  try {
    if (!FActive) return false;
    Log(3, "{L2DIGI} <MarkDigi>");
    DumpHex(5, szData);
    if (!HasDigi(szData, 0) || !HasPath(szData)) return false;
    TL2& link = Require(dynamic_cast<TL2*>(Sender));
    std::string hop;
    for (std::size_t k = 0;; ++k) {
      if (!HopText(link, szData, k, hop)) return false;
      const std::uint8_t ssid = SsidByte(szData, k);
      if ((ssid & kRepeated) == 0) {
        Log(3, "{L2DIGI} DigiPath(", hop, ") <-> To Mark(", szCall, ")");
        if (hop != szCall) return false;
        Log(3, "{L2DIGI} CallSign(", hop, ") Marked as HAS BEEN DIGIED BY on Path");
        szData[SsidOffset(k)] = static_cast<char>(ssid | kRepeated);
        return true;
      }
      Log(3, "{L2DIGI} DigiPath(", hop, ") Already Marked as DIGIED");
      if (!NextHopFollows(szData, k, ssid)) return false;
    }
  } catch (...) {
    Log(1, "{L2DIGI} Exception on MarkDigi Module");
    return false;
  }
}

std::int32_t TL2Digi::NumDigi(const std::string& szData) {
  try {
    if (!FActive || !HasDigi(szData, 0) || !HasPath(szData)) return 0;
    for (std::size_t k = 0;; ++k) {
      if (SsidByte(szData, k) & kEndMark) {
        Log(5, "{L2DIGI} Last Call of the Frame, Complete the frame");
        return static_cast<std::int32_t>(k + 1);
      }
      if (!HasDigi(szData, k + 1)) {
        Log(4, "{L2DIGI} Frame Processed Completed without processing");
        return static_cast<std::int32_t>(k + 1);
      }
    }
  } catch (...) {
    Log(1, "{L2DIGI} Exception on NumDigi Module");
    return 0;
  }
}

std::string TL2Digi::GetMyDigi(TL2* lpL2, const std::string& szMyCall, std::string szData,
                               std::uint32_t& dwOffset, std::string& szPath) {
  try {
    if (!FActive) return {};
    szPath.clear();
    Log(4, "{L2DIGI} <GetMyDigi> Trying to Get header till my digi(", szMyCall, ")");
    DumpHex(5, szData);
    std::string header = szData.substr(0, kFirstDigi);
    dwOffset = kFirstDigi + 1;
    if (!HasDigi(szData, 0) || !HasPath(szData)) return {};
    TL2& link = Require(lpL2);
    bool mine = false;  // this station's hop has been passed
    std::string hop;
    for (std::size_t k = 0;; ++k) {
      if (!HopText(link, szData, k, hop)) return {};
      Log(3, "{L2Digi} <GetMyDigi> Digi Recovered(", hop, ")");
      const std::uint8_t ssid = SsidByte(szData, k);
      if (!mine && hop == szMyCall) {
        szData[SsidOffset(k)] = static_cast<char>(ssid | kRepeated | kEndMark);
        header.append(szData, DigiOffset(k), kAddressSize);
        mine = true;
        Log(3, "{L2Digi} <GetMyDigi> My Digi(", hop, ")");
      } else if (mine) {
        if (!szPath.empty()) szPath += ',';
        szPath += hop;
        Log(3, "{L2Digi} <GetMyDigi> Stored on Path(", szPath, ")");
      } else {
        header.append(szData, DigiOffset(k), kAddressSize);
      }
      if (ssid & kEndMark) {
        Log(4, "{L2DIGI} Last Call of the Frame, Complete the frame");
        return header;
      }
      if (!HasDigi(szData, k + 1)) {
        Log(4, "{L2DIGI} Frame Processed Completed without processing");
        return {};
      }
      dwOffset += kAddressSize;
    }
  } catch (...) {
    Log(1, "{L2DIGI} Exception on GetMyDigi Module");
    return {};
  }
}

void TL2Digi::DigiVIA(TL2* lpL2, const std::string& szMyCall, const std::string& szData,
                      std::uint32_t& dwOffset, std::string& szPathDown, std::string& szPathUp) {
  try {
    if (!FActive) return;
    szPathDown.clear();
    szPathUp.clear();
    Log(4, "{L2DIGI} <DigiVIA> Trying to Get header till my digi(", szMyCall, ")");
    DumpHex(5, szData);
    dwOffset = kFirstDigi + 1;
    if (!HasDigi(szData, 0) || !HasPath(szData)) return;
    TL2& link = Require(lpL2);
    bool mine = false;
    std::string hop;
    for (std::size_t k = 0;; ++k) {
      if (!HopText(link, szData, k, hop)) return;
      Log(3, "{L2Digi} <DigiVIA> Digi Recovered(", hop, ")");
      if (!mine && hop == szMyCall) {
        mine = true;
        Log(3, "{L2Digi} <DigiVIA> My Digi(", hop, ")");
      } else {
        std::string& path = mine ? szPathDown : szPathUp;
        if (!path.empty()) path += ',';
        path += hop;
        if (mine) {
          Log(3, "{L2Digi} <DigiVIA> Stored on PathDown(", szPathDown, ")");
        } else {
          Log(3, "{L2Digi} <DigiVIA> Stored on PathUp(", szPathUp, ")");
        }
      }
      if (SsidByte(szData, k) & kEndMark) {
        Log(3, "{L2Digi} <DigiVIA> Stored Downstream PathDown(", szPathDown, ") PathUp(", szPathUp,
            ")");
        return;
      }
      if (!HasDigi(szData, k + 1)) {
        Log(4, "{L2DIGI} Frame Processed Completed without processing");
        return;
      }
      dwOffset += kAddressSize;
    }
  } catch (...) {
    Log(1, "{L2DIGI} Exception on GetMyDigi Module");
  }
}

// ---- rewriting the path -------------------------------------------------------------------

struct TL2Digi::RewriteTexts {
  const char* Tag;
  std::uint8_t FirstLevel;
  std::uint8_t UIOnlyLevel;
  const char* Exception;
};

bool TL2Digi::AddDigi(TL2* lpL2, bool fUIOnly, const std::string& szPush, const std::string& szAdd,
                      std::string& szData) {
  static constexpr RewriteTexts texts{"<AddDigi>", 4, 3, "{L2DIGI} Exception on AddDigi Module"};
  return RewritePath(texts, lpL2, fUIOnly, nullptr, szPush, szAdd, szData);
}

bool TL2Digi::SwitchDigi(TL2* lpL2, bool fUIOnly, const std::string& szNew,
                         const std::string& szPush, const std::string& szAdd, std::string& szData) {
  static constexpr RewriteTexts texts{"<SwitchDigi>", 3, 4,
                                      "{L2DIGI} Exception on SwitchDigi Module"};
  return RewritePath(texts, lpL2, fUIOnly, &szNew, szPush, szAdd, szData);
}

// AddDigi (szNew null) keeps the pushed hop behind the added one; SwitchDigi replaces it by szNew.
// The new frame is built apart and stored only when it is complete.
bool TL2Digi::RewritePath(const RewriteTexts& texts, TL2* lpL2, bool fUIOnly,
                          const std::string* szNew, const std::string& szPush,
                          const std::string& szAdd, std::string& szData) {
  try {
    if (!FActive) return false;
    Log(texts.FirstLevel, "{L2DIGI} ", texts.Tag, " Adding Call(", szAdd, ") and pushing Call(",
        szPush, ")");
    DumpHex(5, szData);
    if (!HasDigi(szData, 0) || !HasPath(szData)) return false;
    TL2& link = Require(lpL2);
    // An address from the codec that is not 7 bytes (an empty or over-long callsign) would
    // misalign every byte behind it.
    const auto address = [&](const std::string& call, std::string& out) {
      out = link.XCallSign(call);
      if (out.size() == kAddressSize) return true;
      Log(1, "{L2DIGI} ERROR Resulting Callsign <> 7 bytes long, discarded");
      return false;
    };
    std::string frame = szData.substr(0, kFirstDigi);
    std::string hop, added, fresh;
    std::size_t k = 0;
    for (;; ++k) {
      if (!HopText(link, szData, k, hop)) return false;
      const std::uint8_t ssid = SsidByte(szData, k);
      if (hop == szAdd && (ssid & kRepeated)) {
        Log(4, "{L2DIGI} Already digied by me, get away");
        return false;
      }
      if (hop == szPush) {
        if (!address(szAdd, added)) return false;
        added.back() = static_cast<char>((added.back() | kRepeated) & ~kEndMark);
        frame += added;
        if (szNew == nullptr) {
          Log(4, "{L2DIGI} <AddDigi> Added (", szAdd, ")");
          frame.append(szData, DigiOffset(k), kAddressSize);
          frame.back() = static_cast<char>(ssid & ~kRepeated);
        } else {
          if (LogEnabled(4)) Log(4, "{L2DIGI} <SwitchDigi> Added (", link.FCallSign(added), ")");
          if (!address(*szNew, fresh)) return false;
          // The new hop ends the field only where the pushed one did, so a path that goes on
          // behind it stays one address field.
          fresh.back() = static_cast<char>(fresh.back() | (ssid & kEndMark));
          frame += fresh;
          if (LogEnabled(4)) Log(4, "{L2DIGI} <SwitchDigi> Added (", link.FCallSign(fresh), ")");
        }
      } else {
        frame.append(szData, DigiOffset(k), kAddressSize);
      }
      if (ssid & kEndMark) {
        Log(5, "{L2DIGI} Last Call of the Frame, Complete the frame");
        break;
      }
      if (!HasDigi(szData, k + 1)) {
        Log(4, "{L2DIGI} Frame Processed Completed without processing");
        return false;
      }
    }
    const std::size_t control = DigiOffset(k + 1);
    Log(4, "{L2DIGI} ", texts.Tag, " Completing the frame from offset N(", control + 1,
        ") total Old Frame Length(", szData.size(), ")");
    DumpHex(5, frame);
    if (control >= szData.size()) {
      Log(1, "{L2DIGI} Frame Corrupted no data to pass");
      return false;
    }
    if (fUIOnly && (static_cast<std::uint8_t>(szData[control]) & ~kPollFinal) != kUIControl) {
      Log(texts.UIOnlyLevel, "{L2DIGI} Only <UI> Frames allowed");
      return false;
    }
    frame.append(szData, control);
    szData = std::move(frame);
    Log(4, "{L2DIGI} Completed the APRS Digi SwitchOver");
    DumpHex(5, szData);
    return true;
  } catch (...) {
    Log(1, texts.Exception);
    return false;
  }
}

bool TL2Digi::XDigi(TL2* lpL2, const std::string& szOld, const std::string& szNew,
                    std::string& szData) {
  try {
    if (!FActive || szNew.empty()) return false;
    Log(3, "{L2DIGI} <XDigi> Switching Call(", szOld, ") by Call(", szNew, ")");
    DumpHex(5, szData);
    if (!HasDigi(szData, 0) || !HasPath(szData)) return false;
    TL2& link = Require(lpL2);
    std::string hop;
    for (std::size_t k = 0;; ++k) {
      if (!HopText(link, szData, k, hop)) return false;
      const std::uint8_t ssid = SsidByte(szData, k);
      if (hop == szOld) {
        std::string address = link.XCallSign(szNew);
        if (address.size() != kAddressSize) {
          Log(1, "{L2DIGI} ERROR Resulting Callsign <> 7 bytes long, discarded");
          return false;
        }
        address.back() = static_cast<char>(address.back() | (ssid & (kRepeated | kEndMark)));
        szData.replace(DigiOffset(k), kAddressSize, address);
        Log(4, "{L2DIGI} Buffer after XDigi");
        DumpHex(5, szData);
        return true;
      }
      if (ssid & kEndMark) {
        Log(5, "{L2DIGI} Last Call of the Frame, Complete the frame");
        return false;
      }
      if (!HasDigi(szData, k + 1)) {
        Log(4, "{L2DIGI} Frame Processed Completed without processing");
        return false;
      }
    }
  } catch (...) {
    Log(1, "{L2DIGI} Exception on XDigi Module");
    return false;
  }
}

}  // namespace ravelin
