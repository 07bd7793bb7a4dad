// ravelin: the command-line station. See station/Cli.cpp for the commands.
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "station/Input.h"
#include "station/Run.h"

int main(int argc, char** argv) {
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
