#include "station/Outflow.h"

#include <algorithm>

#include "ravelin/AGWL2.h"
#include "ravelin/framework/Events.h"

namespace ravelin::station {

namespace {
constexpr std::uint32_t kAskAgainMs = 500;
constexpr std::uint32_t kWhileInactiveMs = 50;
}  // namespace

Outflow::Outflow(Station& S, std::int32_t Channel, std::int32_t Port, std::string My,
                 std::string His)
    : s(S), FChannel(Channel), FPort(Port), FMy(std::move(My)), FHis(std::move(His)) {
  FWait = std::make_unique<TTimer>();
  FWait->SetEnabled(false);
  FWait->SetInterval(static_cast<std::uint32_t>(s.Opts.TimeoutSeconds) * 1000);
  FWait->OnTimer = [this](TObject*) {
    FWait->SetEnabled(false);
    // Through a copy: the handler may end the session, and this object with it.
    FireEvent(OnStalled);
  };
  FAgain = std::make_unique<TTimer>();
  FAgain->SetEnabled(false);
  FAgain->OnTimer = [this](TObject*) {
    FAgain->SetEnabled(false);
    if (!s.Api.Active()) return WhenActive();
    Pump();
    if (!FAsking && FSettling) Ask();
  };
}

Outflow::~Outflow() {
  *FAlive = false;
}

bool Outflow::Send(std::string Data) {
  if (FHeld.empty() && Hand(Data)) return true;
  if (FHeldBytes + Data.size() > kHeldLimit) return false;
  FHeldBytes += Data.size();
  FHeld.push_back(std::move(Data));
  if (!s.Api.Active()) WhenActive();
  return true;
}

bool Outflow::Hand(const std::string& Data) {
  // A refusal leaves the data here: the component says when the channel takes data again.
  if (FClosed || !s.Api.AX25Ready(FChannel) || !s.Api.AX25Send(FChannel, Data)) return false;
  FHanded += DataFrames(Data.size());
  if (!FAsking) Ask();
  return true;
}

void Outflow::Ask() {
  if (FAsking) return;
  FAgain->SetEnabled(false);
  FAsking = true;
  FAskedAt = FHanded;
  FAskedCount.reset();
  FAwaitingCount = false;
  FAskedForCount = FSettling && s.Api.L2() != nullptr;
  if (FAskedForCount) s.Api.L2()->AskConnectionFrames(static_cast<std::uint32_t>(FPort), FMy, FHis);
  // Not written when the link is down or full: then the wait below ends it as a stall.
  s.Ask([this, alive = std::weak_ptr<bool>(FAlive)] {
    if (const auto flag = alive.lock(); flag && *flag) Answered();
  });
  FWait->SetEnabled(false);
  FWait->SetEnabled(true);
}

void Outflow::Outstanding(const std::string& From, const std::string& To, std::uint32_t Frames) {
  if (!((From == FMy && To == FHis) || (From == FHis && To == FMy))) return;
  FReportsCount = true;
  if (FAsking) {
    FAskedCount = Frames;
  } else if (FAwaitingCount) {
    // The count asked for came after the version answer.
    FAwaitingCount = false;
    FAgain->SetEnabled(false);
    FOutstanding = Frames;
    FSettleAnswered = true;
    Pump();
  }
}

void Outflow::Answered() {
  FAsking = false;
  FWait->SetEnabled(false);
  FConfirmed = std::max(FConfirmed, FAskedAt);
  if (FSettling && FAskedForCount) {
    if (FAskedCount) {
      FOutstanding = *FAskedCount;
      FSettleAnswered = true;
    } else if (FReportsCount || !FUncountedOnce) {
      // The engine may answer the count after the version (Dire Wolf counts in another thread):
      // it is awaited, and asked for again should it not come.
      FUncountedOnce = true;
      FAwaitingCount = true;
    } else {
      FOutstanding = 0;  // twice no count: the engine does not report one
      FSettleAnswered = true;
    }
  }
  Pump();
}

void Outflow::Pump() {
  const auto alive = FAlive;
  const bool wasFull = Full();
  while (!FHeld.empty() && Hand(FHeld.front())) {
    FHeldBytes -= FHeld.front().size();
    FHeld.pop_front();
  }
  if (FHanded > FAskedAt && !FAsking) Ask();
  if (wasFull && !Full() && OnRoom) {
    OnRoom();
    if (!*alive) return;
  }
  if (!FSettling || FAsking) return;
  if (Settled()) {
    FSettling = false;
    if (OnSettled) OnSettled();
  } else if (!FSettleAnswered && !FAwaitingCount) {
    Ask();  // the answer that came was to a question without the count
  } else {
    FAgain->SetInterval(kAskAgainMs);
    FAgain->SetEnabled(true);
  }
}

void Outflow::WhenActive() {
  // A station can connect between the engine's answer to the registration and its answer to the
  // version request, before the component takes data: looked at again shortly.
  FAgain->SetInterval(kWhileInactiveMs);
  FAgain->SetEnabled(true);
}

bool Outflow::Settled() const {
  return FSettleAnswered && FHeld.empty() && !FAsking && FConfirmed == FHanded && FOutstanding == 0;
}

void Outflow::Settle() {
  FSettling = true;
  FSettleAnswered = false;
  // A fresh answer, even with nothing sent: the engine may still have frames to deliver. One
  // on its way already is followed by one that asks for the count.
  if (!FAsking) Ask();
}

void Outflow::Confirm() {
  if (FConfirmed < FHanded && !FAsking) Ask();
}

}  // namespace ravelin::station
