// The "Brutus" cache: frames handed to SmartDigi are sent on each tick of the cache timer,
// KeepAlive times in all, unless newer traffic between the same two stations (either way round)
// supersedes them first. Entries stay in order of arrival.
#include "ravelin/L2Digi.h"

namespace ravelin {

TSmart::~TSmart() {
  while (Next) Next = std::move(Next->Next);
}

void TL2Digi::SetBrutus(bool Value) {
  // Once on, the mode stays on for the life of the object.
  if (!Value) return;
  FBrutus = true;
  Log(2, "{L2Digi} L2 Digi Brutus Mode Activated");
}

void TL2Digi::Isrt(std::unique_ptr<TSmart> Entry) {
  std::unique_ptr<TSmart>* tail = &FSmartList;
  while (*tail) tail = &(*tail)->Next;
  *tail = std::move(Entry);
  ++FSmartCount;
}

TSmart* TL2Digi::Dlte(TSmart* Previous, TSmart* Entry) {
  --FSmartCount;
  if (Previous != nullptr) {
    Previous->Next = std::move(Entry->Next);
    Log(5, "{LL} Dlte Success (not First)");
    return Previous->Next.get();
  }
  if (Entry->Next) {
    FSmartList = std::move(Entry->Next);
    Log(5, "{LL} Dlte Success (First, not unique)");
    return FSmartList.get();
  }
  FSmartList.reset();
  Log(5, "{LL} Dlte Success (First, unique)");
  return nullptr;
}

void TL2Digi::SmartDigi(std::uint32_t dwPortFrom, const std::string& szFrom, std::uint32_t dwPortTo,
                        const std::string& szTo, const std::string& szData, TL2* lpL2) {
  try {
    if (!FActive) return;
    Log(2, "{SMART} Caching Port(", dwPortFrom, ") From(", szFrom, ") -> Port(", dwPortTo, ") To(",
        szTo, ")");
    // Without a running timer nothing would ever send or free the entry.
    if (!FSmartTimer || FSmartTimer->Interval() == 0) {
      Log(1, "{SMART} ERROR Cache timer not running, frame not cached");
      return;
    }
    // Traffic faster than entries expire (or a hostile engine) must not grow the cache for ever.
    if (FSmartCount >= kMaxCached) {
      Log(1, "{SMART} ERROR Cache full (", FSmartCount, " frames), frame not cached");
      return;
    }
    for (TSmart* entry = FSmartList.get(); entry != nullptr; entry = entry->Next.get()) {
      Log(5, "{SMART} Scanning on the LL");
      // An entry already at 0 is on its way out; the live one for the pair may follow it.
      if (entry->dwCount == 0) continue;
      const bool same = entry->dwPortFrom == dwPortFrom && entry->szFrom == szFrom &&
                        entry->dwPortTo == dwPortTo && entry->szTo == szTo;
      const bool answer = entry->dwPortTo == dwPortFrom && entry->szTo == szFrom &&
                          entry->dwPortFrom == dwPortTo && entry->szFrom == szTo;
      if (same || answer) {
        entry->dwCount = 0;
        Log(5, "{SMART} Previous Cached block destroyed");
        break;
      }
    }
    Log(5, "{SMART} New Cached block Allocated");
    auto entry = std::make_unique<TSmart>();
    entry->dwPortFrom = dwPortFrom;
    entry->szFrom = szFrom;
    entry->dwPortTo = dwPortTo;
    entry->szTo = szTo;
    entry->szData = szData;
    entry->lpL2 = lpL2;
    entry->dwCount = KeepAlive;
    Isrt(std::move(entry));
  } catch (...) {
    Log(1, "{SMART} ERROR Exception while processing Brutus Cache");
  }
}

void TL2Digi::SmartTimerTick(TObject* /*Sender*/) {
  // A handler called from a tick (the link's, or OnSmartSend) that ticks again would unlink
  // entries this walk still holds.
  if (FTicking) return;
  const auto alive = FLifetime.Watch();
  FTicking = true;
  struct TickGuard {
    TL2Digi& digi;
    const std::shared_ptr<const bool>& alive;
    ~TickGuard() {
      if (*alive) digi.FTicking = false;
    }
  } guard{*this, alive};
  try {
    Log(4, "{SMART} Timer Kick Caching Start");
    TSmart* previous = nullptr;
    TSmart* entry = FSmartList.get();
    while (entry != nullptr) {
      Log(4, "{SMART} Reviewing Cached Port(", entry->dwPortFrom, ") From(", entry->szFrom,
          ") -> Port(", entry->dwPortTo, ") To(", entry->szTo, ")");
      if (entry->dwCount > 0) {
        --entry->dwCount;
        if (TL2* link = entry->lpL2.Get()) {
          const bool written = link->SendKiss(entry->dwPortTo, entry->szData);
          if (!*alive) return;
          Log(2, "{SMART} Frame X-Digied from Cache");
          if (written && OnSmartSend) {
            const std::string from = entry->szFrom, to = entry->szTo, data = entry->szData;
            if (!FireEvent(FLifetime, OnSmartSend, this, link, entry->dwPortFrom, from,
                           entry->dwPortTo, to, data))
              return;
          }
        } else {
          Log(1, "{SMART} ERROR Link of the cached frame is gone, not sent");
        }
      }
      if (entry->dwCount == 0) {
        Log(4, "{SMART} Cache Expired killing entry");
        entry = Dlte(previous, entry);
      } else {
        previous = entry;
        entry = entry->Next.get();
      }
    }
  } catch (...) {
    if (!*alive) return;
    Log(1, "{SMART} ERROR Exception while processing Timer Kick");
  }
  if (!*alive || !FSmartTimer) return;
  // The next tick comes TimeOut after this one, with TimeOut as it is now.
  FSmartTimer->SetEnabled(false);
  FSmartTimer->SetInterval(TimeOut);
  FSmartTimer->SetEnabled(true);
}

}  // namespace ravelin
