/*
 * Help and version text are answered before any Station exists, so neither needs an engine.
 * Parsing and running share one try block, so a bad option and a failed command leave through the
 * same handlers.
 */
#include "station/Run.h"

#include <exception>
#include <new>
#include <ostream>

#include "station/Cli.h"
#include "station/Station.h"

namespace ravelin::station {

int Main(const std::vector<std::string>& Args, Console& Io) {
  Options options;
  try {
    options = ParseCommandLine(Args);
    if (options.Help) {
      Io.Out << HelpText(options.Command) << std::flush;
      return kExitOk;
    }
    if (options.Version) {
      Io.Out << VersionText() << "\n" << std::flush;
      return kExitOk;
    }
    return RunCommand(options, Io);
  } catch (const UsageError& e) {
    std::string topic;
    // The first argument that names a command picks the help topic, so a bad option after
    // "connect" points to 'ravelin connect --help'. Args is searched because options stays
    // unassigned when parsing throws.
    for (const auto& arg : Args)
      if (IsCommand(arg)) {
        topic = " " + arg;
        break;
      }
    Io.Err << "ravelin: " << e.what() << " (see 'ravelin" << topic << " --help')" << std::endl;
    return kExitUsage;
  } catch (const Failure& e) {
    Io.Err << "ravelin: " << e.what() << std::endl;
    return e.Status();
  } catch (const std::bad_alloc&) {
    Io.Err << "ravelin: out of memory" << std::endl;
    return kExitEngine;
  } catch (const std::exception& e) {
    Io.Err << "ravelin: internal error: " << e.what() << std::endl;
    return kExitEngine;
  }
}

}  // namespace ravelin::station
