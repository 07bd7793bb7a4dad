// Connected data for one session, handed to the engine no faster than the engine takes it.
//
// Whenever data has been handed over, the engine is asked how many frames are outstanding on the
// connection (Y) and then for its version (R). The version answer says the engine has read
// everything written before it; the Y count says how far the air is behind. While more than
// kWindow frames are (or would be) outstanding, further data is held here and the caller holds its
// input (Full); an engine that does not answer Y is paced by the version answers alone, so nothing
// between the input and the engine grows without bound. A question the engine leaves unanswered
// for the engine timeout is a stall.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ravelin/framework/Timer.h"
#include "station/Session.h"

namespace ravelin::station {

class Outflow {
 public:
  static constexpr std::uint64_t kWindow = 8;           // frames outstanding before holding
  static constexpr std::size_t kHeldLimit = 64 * 1024;  // bytes held before refusing more

  Outflow(Station& S, std::int32_t Channel, std::int32_t Port, std::string My, std::string His);
  ~Outflow();
  Outflow(const Outflow&) = delete;
  Outflow& operator=(const Outflow&) = delete;

  // Hands Data over, or holds it; false (and Data dropped) when kHeldLimit bytes are held already.
  bool Send(std::string Data);
  // Data is held: the caller should read no more until OnRoom.
  bool Full() const { return !FHeld.empty(); }
  // Pieces not handed to the engine: held, or refused by the component.
  std::size_t NotSent() const { return FHeld.size() + FRefused; }
  // Frames handed over whose reading the engine has not confirmed yet.
  std::uint64_t Unconfirmed() const { return FHanded - FConfirmed; }
  bool Asking() const { return FAsking; }

  // A frames-outstanding answer; ignored unless it names this connection's two stations.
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
  static std::uint64_t Frames(const std::string& Data);
  std::uint64_t Estimate() const { return FOutstanding + (FHanded - FAnsweredAt); }
  bool Settled() const;
  void Hand(const std::string& Data);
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
  std::size_t FRefused = 0;
  std::uint64_t FHanded = 0;       // frames handed to the component
  std::uint64_t FConfirmed = 0;    // of those, read by the engine
  std::uint64_t FAnsweredAt = 0;   // FHanded when the last answered question was asked
  std::uint64_t FOutstanding = 0;  // its Y count (0 from an engine that does not report one)
  bool FClosed = false;
  bool FAsking = false;
  std::uint64_t FAskedAt = 0;
  std::optional<std::uint32_t> FAskedCount;
  bool FSettling = false;
  bool FSettleAnswered = false;    // an answer came since Settle
  std::unique_ptr<TTimer> FWait;   // for an answer
  std::unique_ptr<TTimer> FAgain;  // before asking again while the air is behind
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace ravelin::station
