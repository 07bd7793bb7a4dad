#include "station/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "station/Converse.h"
#include "station/Format.h"
#include "station/Input.h"

namespace ravelin::station {

// ---- marked lines ---------------------------------------------------------------------------

std::string MarkedText::Add(std::string_view Mark, std::string_view Text) {
  std::string out;
  if (FOpen && FOwner != Mark) out += Close();
  while (!Text.empty()) {
    if (!FOpen) {
      out.append(Mark);
      FOwner = Mark;
      FOpen = true;
    }
    const std::size_t end = Text.find('\n');
    if (end == std::string_view::npos) {
      out.append(Text);
      break;
    }
    out.append(Text.substr(0, end + 1));
    FOpen = false;
    Text.remove_prefix(end + 1);
  }
  return out;
}

std::string MarkedText::Close() {
  if (!FOpen) return {};
  FOpen = false;
  return "\n";
}

// ---- the line editor ------------------------------------------------------------------------

namespace {
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCtrlL = 0x0C;

// Columns a terminal gives a code point: combining marks none, East Asian wide and fullwidth
// characters and emoji two, the rest one.
std::size_t Columns(std::int32_t c) {
  struct Range {
    std::int32_t first, last;
  };
  static constexpr Range kNone[] = {{0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                                    {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F},
                                    {0xFE20, 0xFE2F}};
  static constexpr Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                                    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                                    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                                    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                                    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
  const auto in = [c](const auto& ranges) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
  };
  if (in(kNone)) return 0;
  return in(kWide) ? 2 : 1;
}
}  // namespace

std::size_t TerminalCells(std::string_view Text) {
  std::size_t cells = 0;
  for (std::size_t at = 0; at < Text.size(); ++at) {
    const auto c = static_cast<unsigned char>(Text[at]);
    std::int32_t code = 0;
    if (c == '\t')
      cells = (cells / 8 + 1) * 8;
    else if (c < 0x80)
      ++cells;
    else if (!IsUtf8Continuation(c))
      // A byte that starts no well-formed sequence shows as one replacement character.
      cells += Utf8Sequence(Text.substr(at), &code) > 0 ? Columns(code) : 1;
  }
  return cells;
}

namespace {
int KeyOf(const termios& mode, int which) {
  const cc_t key = mode.c_cc[which];
  return key == _POSIX_VDISABLE ? -1 : key;
}
}  // namespace

LineEditor::LineEditor(const termios& Mode)
    : FErase(KeyOf(Mode, VERASE)),
      FKill(KeyOf(Mode, VKILL)),
      FWordErase(KeyOf(Mode, VWERASE)),
      FEof(KeyOf(Mode, VEOF)) {}

std::string LineEditor::Shown() const {
  return FTilde ? "~" + FLine : FLine;
}

void LineEditor::Feed(std::string_view Keys) {
  for (const char c : Keys) Key(static_cast<unsigned char>(c));
}

void LineEditor::EraseLast() {
  if (FLine.empty()) {
    FTilde = false;
    return;
  }
  while (!FLine.empty() && IsUtf8Continuation(static_cast<unsigned char>(FLine.back())))
    FLine.pop_back();
  if (!FLine.empty()) FLine.pop_back();
}

void LineEditor::Key(unsigned char c) {
  if (FSequence == 1) {  // after ESC: CSI and SS3 sequences go on, anything else ends here
    FSequence = (c == '[' || c == 'O') ? 2 : 0;
    return;
  }
  if (FSequence == 2) {  // parameters, then a final byte
    if (c >= 0x40 && c <= 0x7E) FSequence = 0;
    return;
  }
  if (FEnds.Joins(static_cast<char>(c))) return;
  if (FTilde && FLine.empty()) {
    if (c == '.' || c == '?') {
      FTilde = false;
      if (OnEscape) OnEscape(static_cast<char>(c));
      return;
    }
    if (c == '~') {  // "~~": one "~" typed, no longer a command
      FTilde = false;
      FLine = "~";
      return;
    }
    if (c >= 0x20 && c != kDelete) {  // not a command: the "~" stays typed
      FTilde = false;
      FLine = "~";
    }
  }
  if (c == '\r' || c == '\n') {
    std::string line = Shown();
    FLine.clear();
    FTilde = false;
    if (OnLine) OnLine(line);
  } else if (c == kDelete || c == kBackspace || c == FErase) {
    EraseLast();
  } else if (c == FKill) {
    FLine.clear();
    FTilde = false;
  } else if (c == FWordErase) {
    while (!FLine.empty() && FLine.back() == ' ') FLine.pop_back();
    while (!FLine.empty() && FLine.back() != ' ') FLine.pop_back();
    if (FLine.empty()) FTilde = false;
  } else if (c == FEof) {
    if (FLine.empty() && !FTilde && OnEnd) OnEnd();
  } else if (c == kCtrlL) {
    if (OnRedraw) OnRedraw();
  } else if (c == kEsc) {
    FSequence = 1;
  } else if (c == '~' && FLine.empty() && !FTilde) {
    FTilde = true;
  } else if ((c >= 0x20 || c == '\t') && FLine.size() < kMaxLine) {
    FLine.push_back(static_cast<char>(c));
  }
}

// ---- the screen -----------------------------------------------------------------------------

Screen::~Screen() {
  StopEditing();
  const std::string end = FMarked.Close();
  if (!end.empty()) FOut << end << std::flush;
}

void Screen::Received(std::string_view Mark, std::string_view Text) {
  const std::string out = FMarked.Add(Mark, Text);
  if (!FEditing) {
    FOut << out << std::flush;
    return;
  }
  EraseBottom();
  // The open line was wiped with the bottom line and goes out again in front of its sequel.
  std::string shown = FTail + out;
  const std::size_t end = shown.rfind('\n');
  FOut << shown;
  FTail = end == std::string::npos ? std::move(shown) : shown.substr(end + 1);
  // The open line is drawn again with every piece that follows: one that never ends is ended
  // here, and its sequel comes on a marked line of its own, as long lines are sent in pieces.
  if (FTail.size() >= kLineLimit) {
    FOut << FMarked.Close();
    FTail.clear();
  }
  FOut << FTyped << std::flush;
  FRows = 0;
  DrawBottom();
}

void Screen::EndReceived(std::string_view Mark) {
  if (!FMarked.Open() || FMarked.Owner() != Mark) return;
  if (!FEditing) {
    FOut << FMarked.Close() << std::flush;
    return;
  }
  EraseBottom();
  FOut << FTail << FMarked.Close();
  FTail.clear();
  FRows = 0;
  DrawBottom();
}

void Screen::Line(std::ostream& To, std::string_view Text) {
  if (FEditing) {
    EraseBottom();
    To << Text << '\n' << std::flush;
    FRows = 0;
    FOut << FTail << FTyped << std::flush;
    DrawBottom();
    return;
  }
  if (FMarked.Open()) FOut << FMarked.Close() << std::flush;
  To << Text << '\n' << std::flush;
}

void Screen::StartEditing(int TtyFd) {
  FTty = TtyFd;
  FEditing = true;
  FTail.clear();
  FTyped.clear();
  FRows = 0;
  // A line left open before editing began stays where it is; the next text opens a new one.
  if (FMarked.Open()) FOut << FMarked.Close() << std::flush;
}

void Screen::StopEditing() {
  if (!FEditing) return;
  // What was typed and not sent goes; the open received line stays, still open.
  EraseBottom();
  FOut << FTail << std::flush;
  FTail.clear();
  FTyped.clear();
  FEditing = false;
}

void Screen::SetTyped(std::string Typed) {
  if (!FEditing || Typed == FTyped) return;
  EraseBottom();
  FTyped = std::move(Typed);
  FOut << FTail << FTyped << std::flush;
  DrawBottom();
}

void Screen::Commit(const std::string& Line) {
  if (!FEditing) return;
  EraseBottom();
  FOut << FTail << Line << '\n' << std::flush;
  // The received line shown in front of it is ended too: its sequel gets a mark of its own.
  FMarked.Close();
  FTail.clear();
  FTyped.clear();
  FRows = 0;
}

void Screen::Redraw() {
  if (!FEditing) return;
  FOut << "\x1B[H\x1B[2J" << FTail << FTyped << std::flush;
  DrawBottom();
}

void Screen::Hide() {
  if (!FEditing) return;
  EraseBottom();
  FOut << std::flush;
  FRows = 0;
}

void Screen::Show() {
  if (!FEditing) return;
  FOut << FTail << FTyped << std::flush;
  DrawBottom();
}

void Screen::EraseBottom() {
  if (FTail.empty() && FTyped.empty()) return;
  FOut << '\r';
  if (FRows > 0) FOut << "\x1B[" << FRows << 'A';
  FOut << "\x1B[J";
}

void Screen::DrawBottom() {
  // Only the rows count is left to work out: what the bottom line takes on the terminal now.
  winsize size{};
  const std::size_t width =
      ::ioctl(FTty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 0;
  const std::size_t cells = TerminalCells(FTail) + TerminalCells(FTyped);
  FRows = width == 0 || cells == 0 ? 0 : (cells - 1) / width;
}

// ---- the terminal's mode --------------------------------------------------------------------

bool ForegroundTerminal(int Fd) {
  if (::isatty(Fd) != 1) return false;
  // Not this process's controlling terminal: nobody's job control applies.
  const pid_t group = ::tcgetpgrp(Fd);
  return group < 0 || group == ::getpgrp();
}

TerminalMode::TerminalMode(int Fd) : FFd(Fd) {
  if (!ForegroundTerminal(Fd) || ::tcgetattr(Fd, &FSaved) != 0) return;
  FActive = true;
  Apply();
  RememberTerminal(FFd, &FSaved);
  OnSuspendSignal([this] { Suspend(); });
}

TerminalMode::~TerminalMode() {
  if (!FActive) return;
  OnSuspendSignal(nullptr);
  RememberTerminal(-1, nullptr);
  ::tcsetattr(FFd, TCSADRAIN, &FSaved);
}

void TerminalMode::Apply() {
  termios mode = FSaved;
  // Keys one at a time and no echo: the editor echoes. Signals stay: Ctrl-C still interrupts.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(FFd, TCSADRAIN, &mode);
}

void TerminalMode::Suspend() {
  if (OnStop) OnStop();
  ::tcsetattr(FFd, TCSADRAIN, &FSaved);
  StopAsCtrlZWould();
  Apply();
  if (OnContinue) OnContinue();
}

}  // namespace ravelin::station
