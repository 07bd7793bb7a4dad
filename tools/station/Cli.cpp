/*
 * Turns the command line into an Options and writes the help, both from the same two tables, so a
 * command or option added there is parsed and documented at once. ParseCommandLine first sorts the
 * words into arguments and options, then finds the command, and only then applies the options and
 * checks the argument count. HelpText prints from the same rows. Bad input leaves as UsageError.
 * No state is kept between calls, but the station's own callsign may come from the environment.
 */
#include "station/Cli.h"

#include <charconv>
#include <cstdlib>

#include "station/Converse.h"

namespace ravelin::station {

namespace {

// One row of the command table. Besides being printed, Synopsis and Params are read by
// TakesOwnCall, so how they begin affects parsing as well as help.
struct CommandDef {
  std::string_view Name;
  std::string_view Synopsis;  // after "ravelin NAME"
  std::string_view Summary;   // one line for the general help
  std::string_view About;
  std::string_view Params;  // the required arguments, for the message when some are missing
  // Counted without the command's name, and after a callsign from the environment has been put in
  // front.
  std::size_t MinArgs;
  std::size_t MaxArgs;  // kMany: the rest is joined into one text
};
// The largest size_t, used as a mark: ParseCommandLine tests for it before it compares a count
// with MaxArgs.
constexpr std::size_t kMany = static_cast<std::size_t>(-1);

// The general help lists the commands in this order. FindCommand hands out pointers into the
// table, which stay valid for the whole run.
constexpr CommandDef kCommands[] = {
    {"info", "", "engine version, ports, their parameters and heard lists",
     "Prints the engine's version and a table of its ports with their parameters, and each port's\n"
     "heard list. What the engine does not report (Dire Wolf answers no heard lists and makes up\n"
     "its connection and byte counts) is said to be not reported.",
     "", 0, 0},
    {"monitor",
     "[--raw] [--json] [--utc] [--hex] [--once]\n"
     "       [--call CALLS] [--radio-port N] [--type TYPES]",
     "one line (or JSON object) per frame heard or sent",
     "Prints one line per frame heard or sent on the engine's ports: date and time, port, heard "
     "or\n"
     "sent, source, destination, digipeaters (\"*\" after one that repeated the frame), frame "
     "type,\n"
     "cmd or res, N(S) and N(R), P or F, PID, the information's length and the information,\n"
     "control bytes shown escaped. Every frame type the engine reports is shown (I, RR, RNR, REJ,\n"
     "SREJ, UI, SABM, SABME, DISC, DM, UA, FRMR, XID, TEST). --raw decodes the raw frames itself,\n"
     "modulo-128 sessions included (the modulus is the one the session's SABME or SABM chose), "
     "and\n"
     "shows this engine's own frames from its monitor text. JSON objects carry the same fields;\n"
     "their time is always UTC.",
     "", 0, 0},
    {"connect",
     "MYCALL REMOTE [--via CALL,CALL] [--radio-port N] [--linger SECONDS]\n"
     "                       [--eol cr|crlf|lf] [--send FILE] [--capture FILE]",
     "a converse session with another station",
     "Opens a connected session from MYCALL to REMOTE and converses: each line read from standard\n"
     "input (after the lines of --send FILE) goes out as connected data with a CR line end, and\n"
     "what arrives is printed, each line marked \"REMOTE> \". Input is read only as fast as the\n"
     "engine takes it. On a terminal the line being typed stays below what arrives.\n"
     "At the start of a line \"~.\" disconnects, \"~?\" lists these commands and \"~~\" sends one\n"
     "\"~\". End of input disconnects once the engine has delivered what was sent; Ctrl-C,\n"
     "SIGTERM or SIGHUP disconnect at once, and while connecting give up.\n"
     "Exit status 0 only when the engine took every line read and confirmed the disconnect; 3 for\n"
     "a retry-out, a refusal, a connect given up or a session that ended with input not sent; 1\n"
     "when the engine stopped answering or did not confirm the disconnect.",
     "MYCALL REMOTE", 2, 2},
    {"listen",
     "MYCALL [--echo] [--greeting TEXT] [--eol cr|crlf|lf]\n"
     "                      [--capture FILE] [--once]",
     "accept incoming sessions and converse",
     "Registers MYCALL with the engine and accepts incoming sessions, printing what arrives, each\n"
     "line marked by its sender (\"N0CALL-2> \"), and who hung up. Lines read from standard input\n"
     "go to the station that connected last (a notice says which); at the start of a line \"~.\"\n"
     "disconnects that station, \"~?\" lists these commands and \"~~\" sends one \"~\". Ctrl-C\n"
     "disconnects every session and ends. A lost engine connection, or one on which the engine\n"
     "stopped answering, is made again unless --once.",
     "MYCALL", 1, 1},
    {"unproto", "MYCALL DEST [--via CALL,CALL] [--radio-port N] TEXT...",
     "send one unproto (UI) frame", "Sends one unproto (UI) frame with TEXT from MYCALL to DEST.",
     "MYCALL DEST TEXT", 3, kMany},
    {"beacon",
     "MYCALL [--to DEST] [--via CALL,CALL] [--every SECONDS] [--count N] [--once] TEXT...",
     "send a UI beacon on every port, at an interval",
     "Sends TEXT as a UI beacon from MYCALL on every port of the engine, at once and then every\n"
     "interval, until Ctrl-C or N rounds.",
     "MYCALL TEXT", 2, kMany},
    {"digi",
     "MYCALL [--alias CALLS] [--repeat ROUTES] [--dupe-window SECONDS]\n"
     "       [--no-wide] [--cache] [--id-every SECONDS [--id-text TEXT]] [--once]",
     "run a digipeater",
     "Runs a digipeater on the engine's raw frames. A frame is repeated when the next unrepeated\n"
     "hop of its path is MYCALL (marked as repeated), one of the aliases (replaced by MYCALL,\n"
     "marked), or a WIDEn-N hop with N > 0 on a UI frame: MYCALL is inserted, marked, before the\n"
     "hop, whose N goes down by one (WIDE2-2 becomes MYCALL*,WIDE2-1; WIDE2-1 becomes\n"
     "MYCALL*,WIDE2*); WIDEn-0 is not repeated, N above n is refused, and a path never grows past\n"
     "8 digipeaters (a full one has its hop counted down without the insertion). A UI frame sent\n"
     "on a port with the same source, destination and information within the duplicate window is\n"
     "not sent there again (a session's retransmissions always go through). Each transmission is\n"
     "one line: date and time, port, the frame as sent.",
     "MYCALL", 1, 1},
    {"station", "FILE [--once] | --template", "run a station from a form file, or print a template",
     "Runs a station configured from a form file (beacon, digipeater, monitor switches) and "
     "prints\n"
     "its events; --template prints a form file with every property at its default. --host and\n"
     "--port, when given, replace the form's Address and Port.",
     "FILE (or --template)", 1, 1},
    {"panel", "[MYCALL] [--shot FILE]", "a desktop window of lamps for the station",
     "Shows a small window: lamps for the engine link, MYCALL registered (when given), each\n"
     "port's traffic (lit for every frame heard) and a connected session; the engine's version\n"
     "and ports; an About button. Closing the window (or Ctrl-C) ends. Without a display\n"
     "(DISPLAY unset, or RAVELIN_WINDOWS=headless) it runs without a window.",
     "", 0, 1},
};

// One row of the option table. Apply receives the option's name as well as its value, so that a
// refusal can name the option. The functions capture nothing, which is what lets a lambda be
// stored as a plain function pointer.
struct OptionDef {
  std::string_view Name;
  std::string_view Value;     // empty for a switch
  std::string_view Commands;  // names separated by spaces; empty: every command
  std::string_view Help;
  void (*Apply)(Options&, const std::string& option, const std::string& value);
};

// A bound this large is no bound an operator needs to hear about.
constexpr std::int32_t kNoLimit = 1000000;

// Reads a whole decimal number within low and high, both included. The entire value must be used
// up, so "10s", "+5" and an empty value are refused, and so is a number too large for 32 bits.
std::int32_t Number(const std::string& option, const std::string& value, std::int32_t low,
                    std::int32_t high) {
  std::int32_t n = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, n);
  // The message gives the upper bound only when it is below kNoLimit: "--trace 7" is told "from 1
  // to 5", while "--every 5", whose upper bound is 2147483, is told "at least 60".
  if (ec != std::errc() || ptr != end || n < low || n > high)
    throw UsageError(option +
                     (high >= kNoLimit ? " must be a number of at least " + std::to_string(low)
                                       : " must be a number from " + std::to_string(low) + " to " +
                                             std::to_string(high)) +
                     ", not '" + value + "'");
  return n;
}

// Help lists the options in this order. A name may have several rows if they serve different
// commands, as --radio-port does, but those rows must agree on whether a value follows: the first
// pass of ParseCommandLine does not know the command yet and goes by the first row of that name.
const OptionDef kOptions[] = {
    {"--host", "HOST", "", "engine address (default 127.0.0.1)",
     [](Options& o, const std::string&, const std::string& v) {
       o.Host = v;
       // Typing the default address leaves Host as it was, so only this flag tells that the engine
       // was named on the command line.
       o.EngineGiven = true;
     }},
    {"--port", "N", "", "engine TCP port (default 8000)",
     [](Options& o, const std::string& n, const std::string& v) {
       // The range check comes first, so the cast to 16 bits loses nothing.
       o.Port = static_cast<std::uint16_t>(Number(n, v, 1, 65535));
       o.EngineGiven = true;
     }},
    {"--log", "FILE", "", "write the station's diagnostic log to FILE (started afresh)",
     [](Options& o, const std::string&, const std::string& v) { o.LogFile = v; }},
    {"--trace", "N", "",
     "log detail, 1 (milestones) to 5 (hex dumps), each line dated to the\n"
     "                      millisecond; without --log the lines go to standard error",
     [](Options& o, const std::string& n, const std::string& v) { o.Trace = Number(n, v, 1, 5); }},
    {"--timeout", "SECONDS", "", "how long to wait for the engine to answer (default 10)",
     [](Options& o, const std::string& n, const std::string& v) {
       o.TimeoutSeconds = Number(n, v, 1, 3600);
     }},
    {"--version", "", "", "print the program's version",
     [](Options& o, const std::string&, const std::string&) { o.Version = true; }},
    {"--raw", "", "monitor", "ask for raw frames and print their decoding",
     [](Options& o, const std::string&, const std::string&) { o.Raw = true; }},
    {"--json", "", "monitor", "print one JSON object per frame (text: one character per byte)",
     [](Options& o, const std::string&, const std::string&) { o.Json = true; }},
    {"--utc", "", "monitor", "date and time in UTC instead of local time",
     [](Options& o, const std::string&, const std::string&) { o.Utc = true; }},
    {"--hex", "", "monitor",
     "a hex dump under each line: the whole frame with --raw, else the\n"
     "                      information (with --json, the same bytes as \"hex\")",
     [](Options& o, const std::string&, const std::string&) { o.Hex = true; }},
    {"--call", "CALLS", "monitor",
     "only frames from, to or via one of these callsigns (comma-separated;\n"
     "                      one without SSID stands for every SSID)",
     [](Options& o, const std::string&, const std::string& v) { o.Calls = v; }},
    {"--radio-port", "N", "monitor", "only frames of this radio port",
     [](Options& o, const std::string& n, const std::string& v) {
       o.RadioPort = Number(n, v, 1, 16);
       // For monitor the port is a filter, so it must be known whether one was asked for. The row
       // for connect and unproto sets the same RadioPort without this flag.
       o.RadioPortGiven = true;
     }},
    {"--type", "TYPES", "monitor", "only these frame types (comma-separated, e.g. I,UI,XID)",
     [](Options& o, const std::string&, const std::string& v) { o.Types = v; }},
    {"--via", "CALL,CALL", "connect unproto beacon", "digipeaters to go through, in order",
     [](Options& o, const std::string&, const std::string& v) { o.Via = v; }},
    {"--radio-port", "N", "connect unproto", "the engine's radio port (default 1)",
     [](Options& o, const std::string& n, const std::string& v) {
       o.RadioPort = Number(n, v, 1, 16);
     }},
    {"--linger", "SECONDS", "connect",
     "after end of input, keep the session open until SECONDS have\n"
     "                      passed with nothing arriving (default 0)",
     [](Options& o, const std::string& n, const std::string& v) {
       o.LingerSeconds = Number(n, v, 0, 3600);
     }},
    {"--echo", "", "listen", "send each line received back to its sender",
     [](Options& o, const std::string&, const std::string&) { o.Echo = true; }},
    {"--greeting", "TEXT", "listen", "send TEXT to each station that connects",
     [](Options& o, const std::string&, const std::string& v) { o.Greeting = v; }},
    {"--eol", "cr|crlf|lf", "connect listen", "what ends each line sent (default cr)",
     [](Options& o, const std::string& n, const std::string& v) {
       o.LineEnd = LineEndNamed(v);
       // An empty line end is how LineEndNamed's answer for an unknown name is recognised here.
       if (o.LineEnd.empty()) throw UsageError(n + " must be cr, crlf or lf, not '" + v + "'");
     }},
    {"--send", "FILE", "connect",
     "send the lines of FILE first, then those read from standard input",
     [](Options& o, const std::string&, const std::string& v) { o.SendFile = v; }},
    {"--capture", "FILE", "connect listen",
     "append the text received to FILE, as printed but unescaped (each line\n"
     "                      marked by its sender, LF line ends)",
     [](Options& o, const std::string&, const std::string& v) { o.CaptureFile = v; }},
    {"--once", "", "monitor listen digi beacon station",
     "end with exit status 1 when the engine connection is lost, instead\n"
     "                      of making it again after a pause (1 s, growing to 30 s)",
     [](Options& o, const std::string&, const std::string&) { o.Once = true; }},
    {"--to", "DEST", "beacon", "destination of the beacon frames (default ID)",
     [](Options& o, const std::string&, const std::string& v) { o.To = v; }},
    {"--every", "SECONDS", "beacon", "beacon interval, at least 60 (default 600)",
     [](Options& o, const std::string& n, const std::string& v) {
       // The interval is later multiplied by 1000 in 32 bits (see ArmBeacon). The upper bound is
       // 2147483 s, which gives 2147483000 ms and still fits; a larger one could overflow.
       o.EverySeconds = Number(n, v, 60, INT32_MAX / 1000);
     }},
    {"--count", "N", "beacon", "stop after N rounds (default: run until Ctrl-C)",
     [](Options& o, const std::string& n, const std::string& v) {
       // Zero is refused because RunBeacon takes a Count of 0 to mean no limit.
       o.Count = Number(n, v, 1, INT32_MAX);
     }},
    {"--alias", "CALLS", "digi",
     "further calls to repeat for, replaced by MYCALL (e.g. RELAY,WIDE1-1)",
     [](Options& o, const std::string&, const std::string& v) { o.Aliases = v; }},
    {"--repeat", "ROUTES", "digi",
     "which port repeats to which, FROM:TO comma-separated (e.g.\n"
     "                      1:1,1:2,2:1; default: every port to itself)",
     [](Options& o, const std::string&, const std::string& v) { o.Routes = v; }},
    {"--dupe-window", "SECONDS", "digi",
     "a frame sent on a port within this time is not sent there again\n"
     "                      (default 30; 0: no duplicate check)",
     [](Options& o, const std::string& n, const std::string& v) {
       o.DupeSeconds = Number(n, v, 0, 3600);
     }},
    {"--no-wide", "", "digi", "leave WIDEn-N hops alone",
     [](Options& o, const std::string&, const std::string&) { o.NoWide = true; }},
    {"--cache", "", "digi",
     "send repeats from the repeat cache instead of at once: each frame\n"
     "                      goes out 5 times (KeepAlive), every 20000 ms (TimeOut), the\n"
     "                      first one a TimeOut after it was heard, unless newer traffic\n"
     "                      between the same two stations supersedes it",
     [](Options& o, const std::string&, const std::string&) { o.Cache = true; }},
    {"--id-every", "SECONDS", "digi",
     "send an ID beacon (a UI frame to ID) on the ports it repeats to,\n"
     "                      at once and then every SECONDS, at least 60",
     [](Options& o, const std::string& n, const std::string& v) {
       // The same bounds as for --every, so this interval in milliseconds also fits in 32 bits.
       o.IdEverySeconds = Number(n, v, 60, INT32_MAX / 1000);
     }},
    {"--id-text", "TEXT", "digi", "the ID beacon's text (default: MYCALL and the aliases)",
     [](Options& o, const std::string&, const std::string& v) { o.IdText = v; }},
    {"--template", "", "station", "print a form file with every property at its default",
     [](Options& o, const std::string&, const std::string&) { o.Template = true; }},
    {"--shot", "FILE", "panel", "save a picture of the panel as PNG to FILE once it is up, and end",
     [](Options& o, const std::string&, const std::string& v) { o.ShotFile = v; }},
    {"--help", "", "", "show this help",
     [](Options& o, const std::string&, const std::string&) { o.Help = true; }},
};

// Only the exact name matches. An empty name matches no row, so null stands both for no command
// and for an unknown one, and callers have to tell these apart.
const CommandDef* FindCommand(std::string_view name) {
  for (const auto& c : kCommands)
    if (c.Name == name) return &c;
  return nullptr;
}

// Compares word by word, not by searching the string, so part of a name cannot match. For "connect
// unproto beacon" and "unproto", the first word differs and is cut off with its space, then the
// second matches. The names must be one space apart.
bool AppliesTo(const OptionDef& option, std::string_view command) {
  if (option.Commands.empty()) return true;
  std::string_view rest = option.Commands;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    // On the last word space is npos, and substr then gives all that is left.
    if (rest.substr(0, space) == command) return true;
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return false;
}

// The option of that name for the command (options of one name may differ by command); the first
// of that name when no command is given or none applies.
const OptionDef* FindOption(std::string_view name, const CommandDef* command = nullptr) {
  // Kept as the fallback so that the caller can tell an option of another command from an unknown
  // one. For "beacon --radio-port 2" the monitor row comes back, and ParseCommandLine reports that
  // the option does not apply.
  const OptionDef* first = nullptr;
  for (const auto& o : kOptions) {
    if (o.Name != name) continue;
    if (command == nullptr || AppliesTo(o, command->Name)) return &o;
    if (first == nullptr) first = &o;
  }
  return first;
}

// Puts the help text at column 22. "  --radio-port N" has 16 characters and is padded; "
// --dupe-window SECONDS" has 23, so its help starts on the next line. Further lines inside Help
// must bring their own indent.
std::string OptionLine(const OptionDef& o) {
  std::string left = "  " + std::string(o.Name);
  if (!o.Value.empty()) left += " " + std::string(o.Value);
  // Exactly 22 characters also go to a new line, since no space would be left before the help.
  if (left.size() < 22)
    left.resize(22, ' ');
  else
    left += "\n" + std::string(22, ' ');
  return left + std::string(o.Help) + "\n";
}

// Closes both the general help and the help of a single command. It is typed out by hand, so a
// changed exit status has to be changed here too.
constexpr std::string_view kExitStatuses =
    "exit status: 0 done; 1 engine unreachable, silent or it closed the connection, or out of\n"
    "memory; 2 bad command line (unknown option, bad value, invalid callsign, a --log, --send,\n"
    "--capture or --shot file that cannot be opened); 3 connection failed (retry-out, refused,\n"
    "given up) or a session ended with input not sent; 4 bad form file (unreadable, too large,\n"
    "a directory, or invalid)\n";

constexpr std::string_view kOwnCall =
    "MYCALL may be left out when RAVELIN_CALL is set in the environment: its value is then the\n"
    "station's own callsign (for unproto and beacon, whose text takes the rest of the line, it\n"
    "is then always left out).\n";

// Goes by the wording of the table: Params beginning with "MYCALL", or, for panel, where the call
// is optional and Params is empty, a Synopsis beginning with "[MYCALL]". Rewording either start
// would switch off the callsign from the environment. With 0 as its second argument, rfind looks
// at the start only.
bool TakesOwnCall(const CommandDef& command) {
  return command.Params.rfind("MYCALL", 0) == 0 || command.Synopsis.rfind("[MYCALL]", 0) == 0;
}

}  // namespace

std::string VersionText() {
  // The two literals are joined at compile time, so RAVELIN_TOOL_VERSION must be a macro that
  // expands to a quoted string.
  return "ravelin " RAVELIN_TOOL_VERSION;
}

// False for "help", which has no row in the table and is handled by ParseCommandLine.
bool IsCommand(std::string_view Name) {
  return FindCommand(Name) != nullptr;
}

// An empty or unknown name gives the general help, not an error.
std::string HelpText(std::string_view Command) {
  std::string common = "common options:\n";
  for (const auto& o : kOptions)
    if (o.Commands.empty()) common += OptionLine(o);
  const CommandDef* command = FindCommand(Command);
  if (command == nullptr) {
    std::string text =
        "usage: ravelin COMMAND [ARGUMENTS] [OPTIONS]\n\n"
        "A packet radio station on an AGW packet engine (AGWPE, Dire Wolf, SoundModem).\n\n"
        "commands:\n";
    for (const auto& c : kCommands) {
      std::string name = "  " + std::string(c.Name);
      // resize would also cut: a name of more than ten letters would lose its end, and one of
      // exactly ten would touch its summary.
      name.resize(12, ' ');
      text += name + std::string(c.Summary) + "\n";
    }
    return text + "\n" + common +
           "\n'ravelin help COMMAND' or 'ravelin COMMAND --help' tells more about each command.\n" +
           std::string(kOwnCall) + "Port 1 is the engine's first radio port (its channel 0).\n\n" +
           std::string(kExitStatuses);
  }
  std::string text = "usage: ravelin " + std::string(command->Name);
  if (!command->Synopsis.empty()) text += " " + std::string(command->Synopsis);
  text += " [common options]\n\n" + std::string(command->About) + "\n\n";
  // Collected before the heading is written, so a command without options of its own, such as
  // info, gets no empty "options:" section.
  std::string own;
  for (const auto& o : kOptions)
    if (!o.Commands.empty() && AppliesTo(o, command->Name)) own += OptionLine(o);
  if (!own.empty()) text += "options:\n" + own + "\n";
  text += common + "\n";
  if (TakesOwnCall(*command)) text += std::string(kOwnCall) + "\n";
  return text + std::string(kExitStatuses);
}

// Args excludes the program's name. Throws UsageError for a line that cannot be run. On return
// Command is a name from the table or, with help or version asked for, possibly empty.
Options ParseCommandLine(const std::vector<std::string>& Args) {
  Options options;
  std::vector<std::string> positional;
  // Set by a bare "--". After it every word is an argument, even "-h" or one that looks like an
  // option.
  bool onlyArguments = false;
  // The command may come after common options, so options are checked once it is known.
  std::vector<std::pair<std::string, std::string>> given;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    // The only option with a single dash. It has to be caught before the test below, which refuses
    // a dash followed by a letter.
    if (!onlyArguments && arg == "-h") {
      options.Help = true;
      continue;
    }
    // Takes the words that do not start with "--". A lone "-" and a word such as "-5" count as
    // arguments; "-x" is refused, so a mistyped option does not end up in a beacon's text.
    if (onlyArguments || arg.size() < 2 || arg[0] != '-' || arg[1] != '-') {
      if (!onlyArguments && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9'))
        throw UsageError("unknown option '" + arg + "'");
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyArguments = true;
      continue;
    }
    // Splits at the first "=", so the value may contain more of them. Without one, name is the
    // whole word.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // This lookup only settles whether the name exists and takes a value. Whether it suits the
    // command is tested further down.
    const OptionDef* option = FindOption(name);
    if (option == nullptr) throw UsageError("unknown option '" + name + "'");
    std::string value;
    const auto missing = [&] {
      return UsageError(name + " needs a value (" + std::string(option->Value) + ")");
    };
    if (option->Value.empty()) {
      if (equals != std::string::npos) throw UsageError(name + " takes no value");
    } else if (equals != std::string::npos) {
      // "--name=" gives an empty value, which is passed on: a text option accepts it here, while
      // Number refuses it.
      value = arg.substr(equals + 1);
    } else if (i + 1 < Args.size()) {
      // An option in its place means the value was forgotten (give one that starts with "--"
      // as --name=value).
      if (Args[i + 1].size() > 2 && Args[i + 1].rfind("--", 0) == 0) throw missing();
      // Advancing i keeps the loop from reading the value again as an argument. A bare "--" is
      // taken as a value here and does not end the options.
      value = Args[++i];
    } else {
      throw missing();
    }
    given.push_back({name, value});
  }

  // "ravelin help [COMMAND]" is "ravelin [COMMAND] --help".
  if (!positional.empty() && positional.front() == "help") {
    // "help" is then removed, so that in "help monitor" the next word becomes the command. It is
    // special only as the first argument.
    options.Help = true;
    positional.erase(positional.begin());
  }
  if (!positional.empty()) {
    options.Command = positional.front();
    positional.erase(positional.begin());
  }
  const CommandDef* command = FindCommand(options.Command);
  // An empty Command is let through for now, because "ravelin --version" and "ravelin --help" need
  // none.
  if (command == nullptr && !options.Command.empty())
    throw UsageError("unknown command '" + options.Command + "'");
  for (const auto& [name, value] : given) {
    // Cannot be null, since the first pass found a row for the same name. With the command known,
    // this may be a different row from the one found then.
    const OptionDef* option = FindOption(name, command);
    if (command != nullptr && !AppliesTo(*option, command->Name))
      throw UsageError("option '" + name + "' does not apply to '" + std::string(command->Name) +
                       "'");
    // Options are applied in the order typed, so when one is repeated the last value stands. Their
    // values are checked even when help was asked for.
    option->Apply(options, name, value);
  }
  // Leaves before the argument checks, so "ravelin connect --help" works without callsigns. Args
  // stays empty in that case.
  if (options.Help || options.Version) return options;
  if (command == nullptr) throw UsageError("no command given");

  // A printed template needs no form file. Both limits become 0, so a FILE given beside --template
  // is refused as unexpected.
  const bool templateOnly = command->Name == "station" && options.Template;
  const std::size_t minArgs = templateOnly ? 0 : command->MinArgs;
  const std::size_t maxArgs = templateOnly ? 0 : command->MaxArgs;
  const char* ownCall = std::getenv(kOwnCallVariable);
  // A variable set to nothing counts as unset. Where the text takes the rest of the line, a typed
  // callsign cannot be told from text, so the call is always inserted. Otherwise it goes in only
  // when exactly one argument is short, as in "connect N0CALL", or when panel has none. "connect"
  // alone gets nothing inserted, so the message names both missing arguments.
  if (TakesOwnCall(*command) && ownCall != nullptr && *ownCall != '\0' &&
      (maxArgs == kMany || positional.size() + 1 == minArgs ||
       (minArgs == 0 && positional.empty())))
    positional.insert(positional.begin(), ownCall);
  if (positional.size() < minArgs)
    throw UsageError("'" + std::string(command->Name) + "' needs " + std::string(command->Params));
  // Index maxArgs is the first argument too many, and the size test ensures that it exists.
  if (maxArgs != kMany && positional.size() > maxArgs)
    throw UsageError("unexpected argument '" + positional[maxArgs] + "' for '" +
                     std::string(command->Name) + "'");
  // For "unproto N0CALL ID hello there" minArgs is 3: the text starts at index 2 with "hello",
  // "there" is added, and the list is cut back to three. The commands that use kMany need at least
  // two arguments, so minArgs - 1 cannot wrap around.
  if (maxArgs == kMany && positional.size() > minArgs) {
    // The text is the rest of the line, as typed.
    std::string text = positional[minArgs - 1];
    for (std::size_t i = minArgs; i < positional.size(); ++i) text += " " + positional[i];
    positional.resize(minArgs);
    positional.back() = text;
  }
  // The count now lies within the command's limits, so a command can index its required arguments
  // without checking, as RunBeacon does with Args[0] and Args[1]. With station --template the list
  // is empty.
  options.Args = std::move(positional);
  return options;
}

}  // namespace ravelin::station
