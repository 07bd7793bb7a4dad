// A scripted packet engine on loopback, for tests of anything that talks to an engine.
//
// It listens on an ephemeral port of 127.0.0.1 on the test's event loop (same thread as the code
// under test, so a test stays deterministic), records every frame the client writes, and sends
// whatever the test or its script tells it to. Fault injection: close (FIN), reset (RST), stop
// listening (connections refused), drop connection attempts (never answered), stop reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ravelin/AGWL2.h"
#include "ravelin/framework/EventLoop.h"

namespace ravelin::test {

// One frame as the engine sees it; Port is the wire value (the link's port minus one).
struct EngineFrame {
  std::uint8_t Port = 0;
  char Kind = 0;
  std::uint8_t Pid = 0;
  std::string From;
  std::string To;
  std::string Data;
};

// Header plus data, built byte by byte (independently of the library's own encoder). The length
// field holds Data.size() modulo 65536 unless LengthOverride is given.
std::string BuildEngineFrame(const EngineFrame& frame, long LengthOverride = -1);
std::string BuildEngineFrame(char kind, std::uint8_t wirePort = 0, const std::string& from = "",
                             const std::string& to = "", const std::string& data = "",
                             std::uint8_t pid = 0);

class ScriptedEngine {
 public:
  explicit ScriptedEngine(EventLoop& loop);
  ~ScriptedEngine();
  ScriptedEngine(const ScriptedEngine&) = delete;
  ScriptedEngine& operator=(const ScriptedEngine&) = delete;

  std::uint16_t Port() const;
  bool Connected() const;
  std::size_t Connections() const;  // accepted so far

  // Frames written by the client since the start (or the last ClearReceived), in order.
  const std::vector<EngineFrame>& Received() const;
  std::vector<EngineFrame> ReceivedOfKind(char kind) const;
  std::string Kinds() const;  // the kinds of Received(), e.g. "GRkm"
  const std::string& RawReceived() const;
  void ClearReceived();

  // Called for every frame the client writes; a script answers from here.
  std::function<void(ScriptedEngine&, const EngineFrame&)> OnFrame;

  // Plays a minimal engine: answers R (version 2005.127), G (the given port descriptions),
  // g (12 parameter bytes), y (0 outstanding), X (registered) like Dire Wolf does.
  void AnswerLikeEngine(std::vector<std::string> ports = {"Port1 first soundcard mono"});

  void SendRaw(const std::string& bytes);
  void Send(const EngineFrame& frame);
  void Send(char kind, std::uint8_t wirePort = 0, const std::string& from = "",
            const std::string& to = "", const std::string& data = "", std::uint8_t pid = 0);

  // True when everything given to SendRaw and Send has been handed to the kernel.
  bool Flushed() const;
  // Stops and resumes reading what the client writes: its writes back up, as with an engine that
  // hangs. A new connection is read again.
  void PauseReading();
  void ResumeReading();

  void CloseClient();    // orderly close of the current connection
  void ResetClient();    // abortive close: the client sees a reset
  void StopListening();  // further connects are refused
  // Further connects get no answer at all, as from a host that drops them: the port listens with
  // a full accept queue, from which Linux drops new attempts.
  void DropConnects();
  void ResumeListening();  // accepts again, on the same port

  struct Impl;

 private:
  std::shared_ptr<Impl> FImpl;
};

}  // namespace ravelin::test
