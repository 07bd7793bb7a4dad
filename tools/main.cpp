// ravelin: the command-line station. See station/Cli.cpp for the commands.
#include <iostream>
#include <string>
#include <vector>

#include "station/Input.h"
#include "station/Run.h"

int main(int argc, char** argv) {
  ravelin::station::InstallInterruptHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  ravelin::station::Console console{std::cout, std::cerr};
  const int status = ravelin::station::Main(args, console);
  std::cout.flush();
  return status;
}
