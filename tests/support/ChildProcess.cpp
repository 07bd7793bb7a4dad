/*
 * Starts a program with fork and execv, feeds it through a pipe and reads its output back from two
 * files in a temporary directory. The waiting calls poll in 20 ms turns of the caller's event
 * loop, so handlers on that loop keep running. Reap alone sets FStatus, and once it is set no
 * signal is sent, because the system may give a reaped pid to another process.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ravelin::test {

ChildProcess::ChildProcess(const std::vector<std::string>& Argv) {
  int input[2];
  // Both ends close on exec: a program that inherited the write end would hold its own input open
  // and see no end of file after CloseInput. The dup2 copy on descriptor 0 survives exec.
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  const std::string out = FDir.File("out"), err = FDir.File("err");
  std::vector<char*> argv;
  for (const std::string& arg : Argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  FPid = ::fork();
  if (FPid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || ::dup2(input[0], 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
      ::_exit(126);
    // The test runner's own dispositions are not the program's.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  FInput = input[1];
}

ChildProcess::~ChildProcess() {
  CloseInput();
  if (FPid > 0 && !FStatus) {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
}

void ChildProcess::Signal(int Number) const {
  if (FPid > 0 && !FStatus) ::kill(FPid, Number);
}

void ChildProcess::Write(const std::string& Text) const {
  if (FInput >= 0) [[maybe_unused]]
    const ssize_t n = ::write(FInput, Text.data(), Text.size());
}

void ChildProcess::CloseInput() {
  if (FInput >= 0) ::close(FInput);
  FInput = -1;
}

bool ChildProcess::Reap() {
  if (FStatus) return true;
  if (FPid <= 0) return false;
  int status = 0;
  if (::waitpid(FPid, &status, WNOHANG) != FPid) return false;
  // A program ended by SIGKILL (9) gives 137; one that exits with 3 gives 3.
  FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool ChildProcess::WaitForExit(EventLoop& Loop, std::chrono::milliseconds Limit) {
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  // Nothing on the loop says when a child ends: it is looked at between short turns.
  while (!Reap() && std::chrono::steady_clock::now() < deadline)
    Loop.RunFor(std::chrono::milliseconds(20));
  return Reap();
}

bool ChildProcess::WaitForOutput(EventLoop& Loop, const std::string& Text,
                                 std::chrono::milliseconds Limit, bool Error) {
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  const auto seen = [&] { return (Error ? Err() : Out()).find(Text) != std::string::npos; };
  while (!seen() && std::chrono::steady_clock::now() < deadline)
    Loop.RunFor(std::chrono::milliseconds(20));
  // The last turn can run past the deadline, so a final look catches text that arrived during it.
  return seen();
}

std::string ChildProcess::Out() const {
  return ReadFile(FDir.File("out"));
}

std::string ChildProcess::Err() const {
  return ReadFile(FDir.File("err"));
}

}  // namespace ravelin::test
