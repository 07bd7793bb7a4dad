// Connected data for one session, handed to the component no faster than the engine takes it.
//
// The component paces the channel by the engine's own count of frames outstanding (AX25Window,
// AX25Ready, OnAX25Ready): while it holds the channel, data is held here and the caller holds its
// input (Full). What was handed over is confirmed by a version request after it, whose answer
// says the engine has read everything written before it; a request the engine leaves unanswered
// for the engine timeout is a stall. Settling before a disconnect also asks for the count, until
// the engine reports nothing outstanding on the connection.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ravelin/framework/Timer.h"
#include "station/Converse.h"
#include "station/Session.h"

namespace ravelin::station {

class Outflow {
 public:
  static constexpr std::int32_t kWindow = 8;            // frames outstanding before holding
  static constexpr std::size_t kHeldLimit = 64 * 1024;  // bytes held before refusing more
  // A reader that pauses its input as soon as Full() holds is never refused: it still hands over
  // the rest of the read it was in, a line carried from earlier reads and at most kLineLimit bytes
  // read, each a line end of up to two bytes on the air; twice that (a --send file that ends
  // starts standard input with one read more) is well within the limit.
  static_assert(2 * (kLineLimit + 2 * kLineLimit) <= kHeldLimit);

  Outflow(Station& S, std::int32_t Channel, std::int32_t Port, std::string My, std::string His);
  ~Outflow();
  Outflow(const Outflow&) = delete;
  Outflow& operator=(const Outflow&) = delete;

  // Hands Data over, or holds it; false (and Data dropped) when kHeldLimit bytes are held already.
  bool Send(std::string Data);
  // Data is held: the caller should read no more until OnRoom.
  bool Full() const { return !FHeld.empty(); }
  // The component has released the channel (its OnAX25Ready).
  void Ready() { Pump(); }
  // Pieces not handed to the component, held here.
  std::size_t NotSent() const { return FHeld.size(); }
  // Frames handed over whose reading the engine has not confirmed yet.
  std::uint64_t Unconfirmed() const { return FHanded - FConfirmed; }
  bool Asking() const { return FAsking; }

  // A frames-outstanding answer (passed on by OnRead); noted when it names this connection.
  void Outstanding(const std::string& From, const std::string& To, std::uint32_t Frames);
  // Asks until nothing is held, everything handed is confirmed and the engine reports nothing
  // outstanding on the connection; then OnSettled.
  void Settle();
  // Asks once more when something handed over is not confirmed yet.
  void Confirm();
  // The session has ended: what is held stays held (and counted), nothing more is handed over.
  void Close() { FClosed = true; }

  std::function<void()> OnRoom;
  std::function<void()> OnSettled;
  std::function<void()> OnStalled;

 private:
  bool Hand(const std::string& Data);
  bool Settled() const;
  void Ask();
  void Answered();
  void Pump();
  void WhenActive();

  Station& s;
  std::int32_t FChannel;
  std::int32_t FPort;
  std::string FMy;
  std::string FHis;
  std::deque<std::string> FHeld;
  std::size_t FHeldBytes = 0;
  std::uint64_t FHanded = 0;     // frames handed to the component
  std::uint64_t FConfirmed = 0;  // of those, read by the engine
  bool FClosed = false;
  bool FAsking = false;
  std::uint64_t FAskedAt = 0;
  bool FAskedForCount = false;               // the last ask included the count
  std::optional<std::uint32_t> FAskedCount;  // a count reported since the last ask
  std::uint32_t FOutstanding = 0;            // 0 from an engine that does not report one
  bool FReportsCount = false;                // the engine has reported a count on the connection
  bool FUncountedOnce = false;               // a settling answer came without a count
  bool FAwaitingCount = false;               // the count of the last ask may still come
  bool FSettling = false;
  bool FSettleAnswered = false;    // an answer came since Settle
  std::unique_ptr<TTimer> FWait;   // for an answer
  std::unique_ptr<TTimer> FAgain;  // before asking again while the air is behind
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace ravelin::station
