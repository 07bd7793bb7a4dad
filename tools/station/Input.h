// Standard input and the signals that end or stop the station, seen from the event loop.
// Everything the station does runs on the loop's one thread: the input is a watched descriptor,
// and a signal handler only writes a byte to a pipe that the loop watches, so an idle station
// sleeps until a key, a line or a signal arrives.
#pragma once

#include <termios.h>

#include <functional>
#include <memory>
#include <string>

#include "ravelin/framework/FdWatch.h"
#include "station/Converse.h"
#include "station/Terminal.h"

namespace ravelin::station {

// Lines from a file descriptor (standard input by default), delivered on the loop. With a Display
// and a terminal in the foreground the keys are edited (see LineEditor) and the line is drawn by
// the Display; otherwise lines are read as they come, and a line longer than kLineLimit is passed
// on in pieces. With Escapes, "~." and "~?" at the start of a line are commands and "~~" is one
// "~".
class LineInput {
 public:
  explicit LineInput(int Fd = 0, Screen* Display = nullptr, bool Escapes = true);
  ~LineInput();
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  // A line (Ended) or a piece of an overlong one, without its line end.
  std::function<void(const std::string& Text, bool Ended)> OnText;
  std::function<void(char Command)> OnEscape;
  std::function<void()> OnEnd;  // end of input (after the last line), or a read error

  void Start();
  void Stop();
  // Holds reading (the kernel keeps what comes meanwhile) until Resume.
  void Pause();
  void Resume();
  bool Ended() const { return FEnded; }
  // Started and not ended: more lines may come.
  bool Open() const { return FWatch != nullptr && !FEnded; }
  bool Editing() const { return FEditor != nullptr; }

 private:
  void Begin();
  void Foreground();
  void Readable();
  void Deliver(const LinePiece& Piece);
  void End();

  int FFd;
  Screen* FDisplay;
  bool FEscapes;
  bool FStarted = false;
  bool FPaused = false;
  bool FEnded = false;
  bool FBackground = false;  // started in a background job: waits for the foreground
  LineBuffer FLines;
  std::unique_ptr<TerminalMode> FMode;
  std::shared_ptr<LineEditor> FEditor;  // shared: a handler may stop the input mid-Feed
  std::unique_ptr<TFdWatch> FWatch;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// SIGINT, SIGTERM and SIGHUP set the flag instead of ending the process; a third one ends it at
// once. A signal the process was started with ignored (nohup) stays ignored.
void InstallInterruptHandlers();
// Sets the flag as a signal would (for tests and for the station's own use).
void RequestInterrupt();
// True once since the last call, after an interrupt.
bool TakeInterrupt();

// Runs OnInterrupt on the loop when an interrupt arrives (and a pending Ctrl-Z, see below).
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> OnInterrupt);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  std::function<void()> FOnInterrupt;
  std::unique_ptr<TFdWatch> FWatch;
};

// The terminal settings that a third interrupt restores before it ends the process; Fd -1
// forgets them.
void RememberTerminal(int Fd, const termios* Saved);
// While a Hook is set, Ctrl-Z (SIGTSTP) runs it on the loop instead of stopping the process at
// once; an empty Hook gives the signal back its default.
void OnSuspendSignal(std::function<void()> Hook);
// While a Hook is set, SIGCONT (the job continued, by fg or bg) runs it on the loop.
void OnContinueSignal(std::function<void()> Hook);
// Stops the process as Ctrl-Z does by default; returns once it is continued.
void StopAsCtrlZWould();

}  // namespace ravelin::station
