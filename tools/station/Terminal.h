// The operator's terminal during a converse session. Received text and notices must never land
// inside a line being typed: on a terminal the station edits the line itself (the terminal's own
// echo is off) and keeps it at the bottom, below everything printed, drawing it again after each
// print. Without a terminal, output is plain lines.
#pragma once

#include <termios.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "station/Converse.h"

namespace ravelin::station {

// Senders' text on one stream: each line starts with its sender's mark ("N0CALL-2> "), and a line
// one sender left open is ended before another sender's text, so lines never mix.
class MarkedText {
 public:
  // The text to print for Text, whose lines end in "\n".
  std::string Add(std::string_view Mark, std::string_view Text);
  // What ends an open line ("\n"), or nothing; the next text starts with a mark again.
  std::string Close();
  bool Open() const { return FOpen; }
  const std::string& Owner() const { return FOwner; }

 private:
  std::string FOwner;
  bool FOpen = false;
};

// Keys from a terminal in non-canonical mode, turned into an edited line. Printable bytes (UTF-8
// included) and TAB are typed; erase, word erase and kill edit; Enter (CR, LF or CR LF) ends the
// line; end-of-file on an empty line ends the input; Ctrl-L asks for a redraw; other control
// bytes and escape sequences (cursor keys) are dropped. A "~" typed at the start of a line is
// held: "." or "?" after it is a command, a second "~" types one "~", anything else types both.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLine = 4096;

  explicit LineEditor(const termios& Mode);

  std::function<void(const std::string& Line)> OnLine;
  std::function<void(char Command)> OnEscape;
  std::function<void()> OnEnd;
  std::function<void()> OnRedraw;  // Ctrl-L

  // Feeds keys; the handlers run as keys complete something.
  void Feed(std::string_view Keys);
  // The line as it shows (a held "~" included).
  std::string Shown() const;

 private:
  void Key(unsigned char c);
  void EraseLast();

  int FErase, FKill, FWordErase, FEof;  // the terminal's keys; -1 when it has none
  std::string FLine;
  bool FTilde = false;  // a "~" at the start of the line, not yet decided
  int FSequence = 0;    // inside an escape sequence: 1 after ESC, 2 inside CSI or SS3
  CrLf FEnds;
};

// Where the station prints during a session: standard output for received text, the error stream
// for notices. While editing, the bottom line of the terminal shows the open received line (text
// without its line end yet, at most kLineLimit bytes of it: a longer one is ended there) followed
// by the line being typed.
class Screen {
 public:
  Screen(std::ostream& Out, std::ostream& Err) : FOut(Out), FErr(Err) {}
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Received text of one sender, lines ending in "\n", already safe to print.
  void Received(std::string_view Mark, std::string_view Text);
  // Ends the open received line if Mark's (a sender that hung up).
  void EndReceived(std::string_view Mark);
  // A line of its own on To (Out or Err): above the bottom line while editing; otherwise after
  // ending an open received line.
  void Line(std::ostream& To, std::string_view Text);

  // Editing on the terminal TtyFd (for its width); Out must show that terminal.
  void StartEditing(int TtyFd);
  void StopEditing();
  bool Editing() const { return FEditing; }
  void SetTyped(std::string Typed);
  // Enter: the bottom line stays as it is, with Line as typed, and a new one begins.
  void Commit(const std::string& Line);
  void Redraw();  // clears the terminal and draws the bottom line again
  // Blanks the bottom line while the process is stopped (Ctrl-Z), and draws it again.
  void Hide();
  void Show();

 private:
  void EraseBottom();
  void DrawBottom();

  std::ostream& FOut;
  std::ostream& FErr;
  MarkedText FMarked;
  bool FEditing = false;
  int FTty = -1;
  std::string FTail;      // the open received line, as shown
  std::string FTyped;     // the line being typed, as shown
  std::size_t FRows = 0;  // terminal rows the bottom line takes, less one
};

// A terminal in the mode the editor needs, restored when this goes (and by a third interrupt
// that ends the process at once). Ctrl-Z restores it while the process is stopped.
class TerminalMode {
 public:
  // Leaves the terminal alone unless Fd is a terminal this process may read (not a background
  // job's); Active() says which.
  explicit TerminalMode(int Fd);
  ~TerminalMode();
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

  bool Active() const { return FActive; }
  const termios& Mode() const { return FSaved; }
  // Runs before the process stops on Ctrl-Z and after it continues.
  std::function<void()> OnStop;
  std::function<void()> OnContinue;

 private:
  void Apply();
  void Suspend();

  int FFd;
  bool FActive = false;
  termios FSaved{};
};

// True when Fd is a terminal and this process is not a background job on it.
bool ForegroundTerminal(int Fd);

// Terminal cells Text takes in UTF-8: none for a combining mark, two for a wide character, TAB
// to the next multiple of 8, one for anything else (a byte of no well-formed sequence included).
std::size_t TerminalCells(std::string_view Text);

}  // namespace ravelin::station
