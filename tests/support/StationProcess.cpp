/*
 * Runs a program as a child process with its standard streams tied to files, and collects its exit
 * status. The constructor spawns it, Wait polls for its end, and Interrupt stops it, by force if
 * needed; the destructor calls Interrupt so that no child is left behind. FPid is positive only
 * while there is a child to reap.
 */
#include "StationProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "TempDir.h"

extern char** environ;

namespace ravelin::test {

StationProcess::StationProcess(const std::string& Program, const std::string& Dir,
                               const std::string& Name, const std::vector<std::string>& Args,
                               const std::string& Input)
    : FOut(Dir + "/" + Name + ".out"), FErr(Dir + "/" + Name + ".err") {
  const std::string in = Dir + "/" + Name + ".in";
  std::ofstream(in, std::ios::binary) << Input;
  std::vector<std::string> words{Program};
  words.insert(words.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  // argv points into words, so words must not change from here until the spawn.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, FOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, Program.c_str(), &files, nullptr, argv.data(), environ) == 0) FPid = pid;
  posix_spawn_file_actions_destroy(&files);
}

StationProcess::~StationProcess() {
  Interrupt();
}

std::string StationProcess::Out() const {
  return ReadFile(FOut);
}

std::string StationProcess::Err() const {
  return ReadFile(FErr);
}

int StationProcess::Wait(std::chrono::milliseconds Limit) {
  if (FPid <= 0) return FStatus;
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (true) {
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      // A reaped pid may be reused by the system, so it is forgotten at once and later calls
      // return the stored status.
      FPid = -1;
      FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return FStatus;
    }
    // -1 stands for a timeout as well as for death by a signal; only after a timeout is FPid still
    // set.
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int StationProcess::Interrupt(std::chrono::milliseconds Limit) {
  if (FPid <= 0) return FStatus;
  ::kill(FPid, SIGINT);
  // A child that SIGINT itself ended also gives -1, but is already reaped, hence the FPid test
  // before SIGKILL.
  if (Wait(Limit) >= 0 || FPid <= 0) return FStatus;
  ::kill(FPid, SIGKILL);
  int status = 0;
  ::waitpid(FPid, &status, 0);
  FPid = -1;
  FStatus = -1;
  return FStatus;
}

}  // namespace ravelin::test
