// The AX.25 channel table: one block per connection, found by port and callsigns, handed to the
// application as a small number that is never given out twice.
#include <vector>

#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"
#include "ravelin/framework/Timer.h"

namespace ravelin {

namespace {
// A block made by AX25Connect carries this status until AX25Conn reports the connection. AX25Conn
// accepts an existing block in this status only, and AX25Send and AX25Get want kConnected.
constexpr std::int32_t kConnecting = 1;
constexpr std::int32_t kConnected = 4;
constexpr std::int32_t kNoLayer3 = 240;
constexpr std::uint32_t kAskEveryMs = 1000;
// Asks for a held channel's count left unanswered before the engine is taken not to answer them.
constexpr std::int32_t kUnansweredAsks = 5;
}  // namespace

// The engine names the remote station first, so a report finds our own request's block by the
// crossed callsigns, whatever port it comes on.
LinkCB* TAGWAPI::FindBlock(std::int32_t Port, const std::string& A, const std::string& B) const {
  // The first test needs the port, the crossed one does not. With a block of port 2, MyCall "A"
  // and HisCall "B", a search for (2, "A", "B") or (5, "B", "A") finds it, but (5, "A", "B") does
  // not. The earliest block in the list wins.
  for (LinkCB* block = FLinkHead.get(); block != nullptr; block = block->Next.get()) {
    if (block->Port == Port && block->MyCall == A && block->HisCall == B) return block;
    if (block->HisCall == A && block->MyCall == B) return block;
  }
  return nullptr;
}

// The list owns the block returned, so the pointer is good only until Dlte or a reset of the list.
// Code that fires an event keeps the identifier and searches again.
LinkCB* TAGWAPI::FindChannel(std::int32_t ChannelId) const {
  for (LinkCB* block = FLinkHead.get(); block != nullptr; block = block->Next.get())
    if (block->ChannelId == ChannelId) return block;
  return nullptr;
}

void TAGWAPI::SetAX25(bool Value) {
  LogLine(3, "{AGW} <SetAX25> Prev(", FAX25, ") Now(", Value, ")");
  if (Value == FAX25) {
    LogLine(4, "{AGW} <SetAX25> No changes made on property");
    return;
  }
  if (Value)
    AX25Open();
  else
    AX25Close();
}

bool TAGWAPI::AX25Open() {
  LogLine(3, "{AGW} <AX25Open>");
  if (FAX25) {
    LogLine(3, "{AGW} <AX25Open> AX.25 Link Manager already opened");
    return false;
  }
  // Opening needs the link object but not an active link. FLastChannel is left as it is, so
  // identifiers go on counting after a close and a new open.
  if (!FL2) {
    LogLine(3, "{AGW} <AX25Open> No L2 object allocated");
    return false;
  }
  FLinkHead.reset();
  FAX25 = true;
  return true;
}

bool TAGWAPI::AX25Close() {
  LogLine(3, "{AGW} <AX25Close>");
  if (!FAX25) {
    LogLine(3, "{AGW} <AX25Close> AX.25 Link Manager already closed");
    return false;
  }
  LinkCB* block = FLinkHead.get();
  while (block != nullptr) {
    // The request goes out before Dlte because it needs the block's callsigns. Its result is not
    // looked at: the block goes even if the link refuses. No OnAX25Disconnect is fired for blocks
    // removed here.
    if (block->Status != 0) {
      LogLine(3, "{AGW} Disconnecting Port(", block->Port, ") From(", block->MyCall, ") To(",
              block->HisCall, ")");
      Disconnect(block->Port, block->MyCall, block->HisCall);
    }
    LogLine(3, "{AGW} Destroying Control block");
    // Dlte returns the successor, which moves the loop on, and null after the last block. It
    // refuses to work once FAX25 is false, so the flag may only fall after this loop.
    block = Dlte(block);
  }
  FLinkHead.reset();
  FAX25 = false;
  return true;
}

bool TAGWAPI::AX25Info(std::int32_t ChannelId, std::int32_t& Port, std::string& MyCall,
                       std::string& HisCall, std::string& Reserved, std::int32_t& Status,
                       std::int32_t& Reserved1, std::int32_t& Reserved2) {
  LogLine(3, "{AGW} <AX25Info>");
  if (!FAX25) {
    LogLine(3, "{AGW} <AX25Info> AX.25 Link Manager not ready");
    return false;
  }
  const LinkCB* block = FindChannel(ChannelId);
  // An unknown channel fills the outputs from a default block and returns false. With the table
  // closed the outputs keep what the caller had in them.
  const LinkCB none;
  const LinkCB& from = block != nullptr ? *block : none;
  Port = from.Port;
  MyCall = from.MyCall;
  HisCall = from.HisCall;
  Reserved = from.Reserved;
  Status = from.Status;
  Reserved1 = from.Reserved1;
  Reserved2 = from.Reserved2;
  return block != nullptr;
}

std::int32_t TAGWAPI::AX25Connect(std::int32_t Port, const std::string& From, const std::string& To,
                                  const std::string& Via) {
  LogLine(3, "{AGW} <AX25Connect>");
  LogLine(4, "{AGW} <AX25Connect> From(", From, ") To(", To, ") Via(", Via, ")");
  if (!FAX25) {
    LogLine(3, "{AGW} <AX25Connect> AX.25 Link Manager not ready");
    return 0;
  }
  // The crossed match counts here too: a block from "B" to "A" on port 3 stops a request from "A"
  // to "B" on port 1. The same pair in the same direction on another port is allowed.
  if (FindBlock(Port, From, To) != nullptr) {
    LogLine(3, "{AGW} <AX25Connect> Link is already established");
    return 0;
  }
  LinkCB* block = Isrt(Port, From, To);
  if (block == nullptr) {
    LogLine(3, "{AGW} <AX25Connect> AX.25 Link Manager memory allocation error");
    return 0;
  }
  // Status and identifier are in place before Connect runs, because a report can only complete a
  // block that is already in kConnecting. The result is the channel number, or 0 on refusal; a
  // number does not yet mean a connection, which OnAX25Connect announces.
  block->Status = kConnecting;
  block->Reserved1 = 0;
  block->Reserved2 = 0;
  block->ChannelId = ++FLastChannel;
  const std::int32_t id = block->ChannelId;
  // Refused while inactive: the block then waits in status 1 for a report or AX25Close.
  Connect(Port, From, To, Via, kNoLayer3);
  return id;
}

bool TAGWAPI::AX25Disconnect(std::int32_t ChannelId) {
  LogLine(3, "{AGW} <AX25Disconnect>");
  LogLine(4, "{AGW} <AX25Disconnect> Channel(", ChannelId, ")");
  if (!FAX25) {
    LogLine(3, "{AGW} <AX25Disconnect> AX.25 Link Manager not ready");
    return false;
  }
  // Any status will do, so a request still waiting for its answer can be ended as well. Status is
  // not changed here: until the report comes, AX25Send goes on taking data for a connected
  // channel.
  const LinkCB* block = FindChannel(ChannelId);
  if (block == nullptr) {
    LogLine(3, "{AGW} <AX25Disconnect> Channel not active");
    return false;
  }
  LogLine(3, "{AGW} <AX25Disconnect> Disconnect Request Sent");
  // The block stays until the engine reports the end of the connection. A request the link did
  // not write is no request.
  return Disconnect(block->Port, block->MyCall, block->HisCall);
}

bool TAGWAPI::AX25Send(std::int32_t ChannelId, const std::string& Data) {
  LogLine(3, "{AGW} <AX25Send>");
  LogLine(4, "{AGW} <AX25Send> Channel(", ChannelId, ")");
  DumpHex(5, Data);
  if (!FAX25) {
    LogLine(3, "{AGW} <AX25Send> AX.25 Link Manager not ready");
    return false;
  }
  LinkCB* block = FindChannel(ChannelId);
  if (block == nullptr) {
    LogLine(3, "{AGW} <AX25Send> Channel not active");
    return false;
  }
  if (block->Status != kConnected) {
    LogLine(3, "{AGW} <AX25Send> Link status is not connected");
    return false;
  }
  // A held channel refuses everything until ReleaseChannel clears Hold and fires OnAX25Ready,
  // whichever of the two reasons held it.
  if (block->Hold != 0) {
    LogLine(3, "{AGW} <AX25Send> Channel held, ", block->Outstanding, " frames outstanding");
    return false;
  }
  LogLine(3, "{AGW} <AX25Send> Data Sent");
  // On false nothing is added to Outstanding and the caller has to send the data again. A hold for
  // the queue starts no timer, since OnHoldTick looks only at channels held for their count.
  if (!SendData(block->Port, kNoLayer3, block->MyCall, block->HisCall, Data)) {
    LogLine(3, "{AGW} <AX25Send> Data not taken by the link");
    // A full queue drains (OnWriteReady); a closed link or data too large for it do not.
    if (FActive && FL2 && FL2->WriteQueued() > 0 && DataRunBytes(Data.size()) <= FL2->WriteLimit())
      block->Hold = kHeldForQueue;
    return false;
  }
  // This is our own running estimate, corrected whenever AX25Frames brings the engine's count. The
  // window is tested after the data has gone: with AX25Window 4 and 3 outstanding, a send of 2
  // frames succeeds, and the resulting 5 holds the channel for the next one. Exactly 4 does not
  // hold it, and a window of 0 turns this pacing off.
  block->Outstanding += static_cast<std::int32_t>(DataFrames(Data.size()));
  if (AX25Window > 0 && !FFramesUnreported && block->Outstanding > AX25Window)
    HoldChannel(*block, true);
  return true;
}

bool TAGWAPI::AX25Ready(std::int32_t ChannelId) {
  LogLine(4, "{AGW} <AX25Ready> Channel(", ChannelId, ")");
  const LinkCB* block = FAX25 ? FindChannel(ChannelId) : nullptr;
  // True means AX25Send will get as far as the link; the link itself may still refuse the data,
  // for instance on a full queue.
  return FActive && block != nullptr && block->Status == kConnected && block->Hold == 0;
}

std::int32_t TAGWAPI::AX25Outstanding(std::int32_t ChannelId) {
  const LinkCB* block = FAX25 ? FindChannel(ChannelId) : nullptr;
  // The -1 marks an unknown channel or a closed table, as 0 is a real count.
  return block != nullptr ? block->Outstanding : -1;
}

void TAGWAPI::AX25Frames(std::int32_t Port, const std::string& From, const std::string& To,
                         std::int32_t Frames) {
  LogLine(3, "{AGW} <AX25Frames> Port(", Port, ") From(", From, ") To(", To, ") Frames(", Frames,
          ")");
  if (!FAX25) return;
  LinkCB* block = FindBlock(Port, From, To);
  if (block == nullptr) return;
  block->Outstanding = Frames;
  // Any answer proves that the engine reports counts, so the silence count starts over even if the
  // channel has to stay held.
  block->Asks = 0;
  const bool over = AX25Window > 0 && Frames > AX25Window;
  // With a window of 4, a held channel is released at 4 frames and stays held at 5. A channel held
  // for the queue is left alone, because a frame count says nothing about the queue.
  if (block->Hold == kHeldForCount && !over)
    ReleaseChannel(block->ChannelId);
  else if (block->Hold == 0 && over && !FFramesUnreported)
    HoldChannel(*block, false);  // someone else asked; this was the answer
}

void TAGWAPI::HoldChannel(LinkCB& Block, bool AskNow) {
  LogLine(3, "{AGW} <AX25Send> Channel(", Block.ChannelId, ") held, ", Block.Outstanding,
          " frames outstanding");
  Block.Hold = kHeldForCount;
  Block.Asks = 0;
  // AskNow is false when an answer has just arrived and asking again at once would bring nothing
  // new. Asks counts only requests the link accepted.
  if (AskNow && FL2 &&
      FL2->AskConnectionFrames(static_cast<std::uint32_t>(Block.Port), Block.MyCall, Block.HisCall))
    ++Block.Asks;
  // One timer serves all held channels. It is made at the first hold and kept, and it gets its
  // interval and handler while disabled, so no tick comes before both are set.
  if (!FHoldTimer) {
    FHoldTimer = std::make_unique<TTimer>(this);
    FHoldTimer->SetEnabled(false);
    FHoldTimer->SetInterval(kAskEveryMs);
    FHoldTimer->OnTimer = [this](TObject*) { OnHoldTick(); };
  }
  FHoldTimer->SetEnabled(true);
}

// Asks again for the count of every channel held for it, until the engine's answers release them.
void TAGWAPI::OnHoldTick() {
  try {
    bool held = false;
    bool silent = false;
    for (LinkCB* block = FLinkHead.get(); block != nullptr; block = block->Next.get()) {
      if (block->Hold != kHeldForCount) continue;
      held = true;
      // A channel that asked at once stands at 1; four ticks bring it to 5, and the fifth tick
      // finds it silent. Asks the link refuses are not counted, so an inactive link is never
      // mistaken for a silent engine.
      if (block->Asks >= kUnansweredAsks) {
        silent = true;
      } else if (FActive && FL2 &&
                 FL2->AskConnectionFrames(static_cast<std::uint32_t>(block->Port), block->MyCall,
                                          block->HisCall)) {
        ++block->Asks;
      }
    }
    // HoldChannel switches the timer on again when it is next needed.
    if (!held || silent) FHoldTimer->SetEnabled(false);
    if (!silent) return;
    LogLine(1,
            "{AGW} <AX25Send> The engine does not report frames outstanding; channels are paced "
            "by the link alone");
    // One silent channel ends pacing by count for all of them. The flag must be set before the
    // release, or a handler that sends from OnAX25Ready could be held for its count again.
    FFramesUnreported = true;
    ReleaseChannels(kHeldForCount);
  } catch (...) {
    LogLine(1, "{AGW} <AX25Send> Exception on asking for frames outstanding");
  }
}

void TAGWAPI::ReleaseChannels(std::int32_t Reason) {
  // Each handler may send, close the table or free the component: collect first, then release
  // one identifier at a time.
  std::vector<std::int32_t> ids;
  for (const LinkCB* block = FLinkHead.get(); block != nullptr; block = block->Next.get())
    if (block->Hold == Reason) ids.push_back(block->ChannelId);
  // After a handler has freed the component no member may be touched, so the loop leaves at once.
  // Identifiers whose blocks have gone meanwhile are skipped by ReleaseChannel.
  TLifetime::TScope alive(FLifetime);
  for (const std::int32_t id : ids) {
    ReleaseChannel(id);
    if (!alive.Alive()) return;
  }
}

void TAGWAPI::ReleaseChannel(std::int32_t ChannelId) {
  LinkCB* block = FAX25 ? FindChannel(ChannelId) : nullptr;
  if (block == nullptr || block->Hold == 0) return;
  // Hold is cleared before the event so that the handler can send straight away, and perhaps be
  // held anew. The early return above keeps it to one event for each hold.
  block->Hold = 0;
  LogLine(3, "{AGW} <AX25Ready> Channel(", ChannelId, ") ready, ", block->Outstanding,
          " frames outstanding");
  FireEvent(FLifetime, OnAX25Ready, ChannelId);
}

void TAGWAPI::AX25Conn(std::int32_t Port, const std::string& From, const std::string& To) {
  LogLine(3, "{AGW} <AX25Conn>");
  LogLine(4, "{AGW} <AX25Conn> Port(", Port, ") From(", From, ") To(", To, ")");
  if (!FAX25) {
    LogLine(3, "{AGW} <AX25Conn> AX.25 Link Manager not ready");
    return;
  }
  LinkCB* block = FindBlock(Port, From, To);
  if (block != nullptr) {
    // A repeated report for a connected channel ends here, with no second event and no new
    // identifier.
    if (block->Status != kConnecting) {
      LogLine(3, "{AGW} <AX25Conn> Link status is not trying to connect");
      return;
    }
    LogLine(3, "{AGW} <AX25Conn> New session connected");
  } else {
    LogLine(3, "{AGW} <AX25Conn> New connection started");
    block = Isrt(Port, From, To);
    if (block == nullptr) {
      LogLine(3, "{AGW} <AX25Conn> AX.25 Link Manager memory allocation error");
      return;
    }
    block->Reserved1 = 0;
    block->Reserved2 = 0;
    block->ChannelId = ++FLastChannel;
  }
  // The report names the remote station first.
  block->Status = kConnected;
  // For an incoming call Isrt has stored the remote station as MyCall, so the pair is turned round
  // here. For our own request, found by the crossed callsigns, the same values are written back.
  block->MyCall = To;
  block->HisCall = From;
  // The event comes last: the handler sees a finished block and can send at once, and it may close
  // the table, after which the block is gone.
  FireEvent(FLifetime, OnAX25Connect, block->ChannelId);
}

void TAGWAPI::AX25Get(std::int32_t Port, const std::string& From, const std::string& To,
                      const std::string& Data) {
  LogLine(3, "{AGW} <AX25Get>");
  LogLine(4, "{AGW} <AX25Get> Port(", Port, ") From(", From, ") To(", To, ")");
  DumpHex(5, Data);
  if (!FAX25) {
    LogLine(3, "{AGW} <AX25Get> AX.25 Link Manager not ready");
    return;
  }
  const LinkCB* block = FindBlock(Port, From, To);
  if (block == nullptr) {
    LogLine(3, "{AGW} <AX25Get> Channel not found");
    return;
  }
  if (block->Status != kConnected) {
    LogLine(3, "{AGW} <AX25Get> Link status is not connected");
    return;
  }
  LogLine(3, "{AGW} <AX25Get> Data Received");
  FireEvent(FLifetime, OnAX25Receive, block->ChannelId, Data);
}

void TAGWAPI::AX25Disc(std::int32_t Port, const std::string& From, const std::string& To) {
  LogLine(3, "{AGW} <AX25Disc>");
  LogLine(4, "{AGW} <AX25Disc> Port(", Port, ") From(", From, ") To(", To, ")");
  if (!FAX25) {
    LogLine(3, "{AGW} <AX25Disc> AX.25 Link Manager not ready");
    return;
  }
  // Any status matches, so a request that never got connected is also ended through
  // OnAX25Disconnect. The block is still in the table while the handler runs: AX25Info answers for
  // it, and AX25Connect for the same port and pair is refused.
  const LinkCB* block = FindBlock(Port, From, To);
  if (block == nullptr) {
    LogLine(3, "{AGW} <AX25Disc> Channel not found");
    return;
  }
  LogLine(3, "{AGW} <AX25Disc> Channel Disconnected");
  const std::int32_t id = block->ChannelId;
  // The handler may have closed the table or freed the component; find the block again by its
  // identifier, which no other block ever gets.
  if (!FireEvent(FLifetime, OnAX25Disconnect, id)) return;
  LogLine(3, "{AGW} <AX25Disc> Channel Removed");
  if (LinkCB* still = FindChannel(id)) Dlte(still);
}

// Sets only the port and callsigns; the caller fills in status and identifier. Null means a closed
// table or a pair that FindBlock already knows.
LinkCB* TAGWAPI::Isrt(std::int32_t Port, const std::string& From, const std::string& To) {
  LogLine(4, "{AGW} <Isrt>");
  LogLine(5, "{AGW} <Isrt> Port(", Port, ") From(", From, ") To(", To, ")");
  if (!FAX25) {
    LogLine(4, "{AGW} <Isrt> AX.25 Link Manager not ready");
    return nullptr;
  }
  if (FindBlock(Port, From, To) != nullptr) {
    LogLine(4, "{AGW} <Isrt> ChannelId already established");
    return nullptr;
  }
  LogLine(4, "{AGW} <Isrt> New channel Opened");
  auto fresh = std::make_unique<LinkCB>();
  fresh->Port = Port;
  fresh->MyCall = From;
  fresh->HisCall = To;
  // Walking the owning pointers rather than the blocks makes an empty list no special case: tail
  // then simply stays at the head.
  std::unique_ptr<LinkCB>* tail = &FLinkHead;
  while (*tail) tail = &(*tail)->Next;
  *tail = std::move(fresh);
  return tail->get();
}

// Unlinks and frees one block, after which the caller's pointer is dead. Null is returned for a
// closed table, an unknown block or the last one in the list.
LinkCB* TAGWAPI::Dlte(LinkCB* Block) {
  LogLine(4, "{AGW} <Dlte>");
  if (!FAX25) {
    LogLine(4, "{AGW} <Dlte> AX.25 Link Manager not ready");
    return nullptr;
  }
  LogLine(4, "{AGW} <Dlte> Looking for control block");
  std::unique_ptr<LinkCB>* link = &FLinkHead;
  while (*link && link->get() != Block) link = &(*link)->Next;
  if (!*link) {
    LogLine(4, "{AGW} <Dlte> No element removed");
    return nullptr;
  }
  LogLine(4, "{AGW} <Dlte> Control Block Found");
  if (link == &FLinkHead) {
    LogLine(4, "{AGW} <Dlte> Is same than Head Pointer");
    LogLine(4,
            FLinkHead->Next ? "{AGW} <Dlte> More elements follows" : "{AGW} <Dlte> Single Element");
  } else {
    LogLine(4, "{AGW} <Dlte> Mid element removed");
  }
  // Detach the successor first: a block frees everything behind it.
  std::unique_ptr<LinkCB> next = std::move((*link)->Next);
  *link = std::move(next);
  // The link that held the block now holds its successor. From blocks 1, 2, 3, removing 2 leaves
  // 1, 3 and returns 3.
  return link->get();
}

}  // namespace ravelin
