// ravelin: the command-line station. See station/Cli.cpp for the commands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "station/Input.h"
#include "station/Run.h"

namespace {
// A standard stream the process was started without gets /dev/null: otherwise the signal pipe or
// the engine connection would take its number, and be read as typed lines or written as output.
void OpenStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) < 0) return;
}
}  // namespace

int main(int argc, char** argv) {
  OpenStandardStreams();
  ravelin::station::InstallInterruptHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  ravelin::station::Console console{std::cout, std::cerr};
  struct stat in {
  }, out{};
  console.OutIsTerminal = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1 &&
                          ::fstat(STDIN_FILENO, &in) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
                          in.st_rdev == out.st_rdev;
  const int status = ravelin::station::Main(args, console);
  std::cout.flush();
  return status;
}
