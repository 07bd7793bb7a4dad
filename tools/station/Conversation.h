// The operator's side of a converse session, shared by connect and listen: lines read from the
// --send file and standard input, with the command escape; what arrives shown with its sender's
// mark and appended to the --capture file.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "station/Converse.h"
#include "station/Input.h"
#include "station/Session.h"
#include "station/Terminal.h"

namespace ravelin::station {

class Conversation {
 public:
  // Opens the --send and --capture files of the command line (throws Failure when one cannot
  // be); HangUp says what "~." does, for the list "~?" prints.
  Conversation(Station& S, std::string HangUp);
  ~Conversation();
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;

  // What to send: a line with the chosen line end, or a piece of an overlong line.
  std::function<void(const std::string& Data)> OnSend;
  std::function<void()> OnHangUp;  // "~."
  std::function<void()> OnEnd;     // standard input ended (the --send file's end does not count)

  // Reads the --send file, then standard input.
  void Start();
  void Stop();
  // Holds reading until Resume, for a session that cannot send more yet.
  void Pause();
  void Resume();
  // Standard input may still bring lines.
  bool Reading() const { return FInput.Open(); }

  // Connected data from Who; line ends of any kind, in any pieces.
  void Received(const std::string& Who, std::string_view Data);
  // Who's session ended: an open line of Who's ends.
  void HungUp(const std::string& Who);

 private:
  void Typed(const std::string& Text, bool Ended);
  void Command(char Key);
  LineInput& Source() { return FFile && !FFile->Ended() ? *FFile : FInput; }

  Station& s;
  std::string FHangUp;
  int FFileFd = -1;
  std::unique_ptr<LineInput> FFile;
  LineInput FInput;
  std::map<std::string, LineEnds> FEnds;
  int FCaptureFd = -1;
  MarkedText FCaptured;
};

}  // namespace ravelin::station
