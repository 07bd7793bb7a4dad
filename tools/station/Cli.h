// The station's command line: subcommands, their options and help, and the exit statuses. Parsing
// is separate from running so that every usage error is found before anything touches the engine.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::station {

enum ExitStatus : int {
  kExitOk = 0,
  kExitEngine = 1,   // engine unreachable, silent, or it closed the connection
  kExitUsage = 2,    // bad command line: unknown option, bad value, invalid callsign
  kExitSession = 3,  // the connection failed: retry-out or refused
  kExitForm = 4,     // the form file could not be read
};

// A bad command line; the message is one line, without the program name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string Command;            // empty only with Help or Version: the general help
  std::vector<std::string> Args;  // positional arguments, in order; MYCALL filled in from
                                  // RAVELIN_CALL when the command line leaves it out
  bool Help = false;
  bool Version = false;

  // Common to every command.
  std::string Host = "127.0.0.1";
  std::uint16_t Port = 8000;
  bool EngineGiven = false;  // --host or --port on the command line (a form file may set both)
  std::string LogFile;
  std::int32_t Trace = 0;  // 0: no diagnostic log unless --log gives one
  std::int32_t TimeoutSeconds = 10;

  // Per command; the parser accepts each only where it applies.
  bool Raw = false;
  bool Json = false;
  bool Echo = false;
  bool Cache = false;
  bool Template = false;
  std::string Via;  // as typed; checked by the command
  std::int32_t RadioPort = 1;
  std::string To = "ID";
  std::int32_t EverySeconds = 600;
  std::int32_t Count = 0;  // beacon rounds; 0 runs until stopped
  std::int32_t LingerSeconds = 0;
  bool Once = false;           // end at the first loss of the engine instead of reconnecting
  std::string LineEnd = "\r";  // what ends each line sent in a converse session
  std::string SendFile;        // sent first, before standard input
  std::string CaptureFile;     // received text appended here
  std::string Greeting;        // sent to each station that connects

  // monitor
  bool Utc = false;
  bool Hex = false;
  std::string Calls;  // as typed; checked by the command
  std::string Types;
  bool RadioPortGiven = false;

  // digi
  std::string Aliases;
  std::string Routes;
  std::int32_t DupeSeconds = 30;
  bool NoWide = false;
  std::int32_t IdEverySeconds = 0;  // 0: no ID beacon
  std::string IdText;

  // panel
  std::string ShotFile;  // save its picture there and end
};

// The environment variable that gives MYCALL when the command line leaves it out.
inline constexpr const char* kOwnCallVariable = "RAVELIN_CALL";

// The program's version, "ravelin X.Y.Z".
std::string VersionText();

// Args excludes the program name; RAVELIN_CALL is read from the environment. Throws UsageError.
Options ParseCommandLine(const std::vector<std::string>& Args);

// The general help (empty Command) or one command's.
std::string HelpText(std::string_view Command);

// True for the name of a subcommand.
bool IsCommand(std::string_view Name);

}  // namespace ravelin::station
