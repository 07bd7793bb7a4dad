#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "DesktopFixture.h"

extern char** environ;

namespace ravelin::test {
namespace {

using DefaultBackend = DesktopFixture;

// The example program chooses its windows as any application does: on the display DISPLAY names,
// unless RAVELIN_WINDOWS=headless asks for none (the box then closes at once, as headless boxes
// do without input).
TEST_F(DefaultBackend, ApplicationsShowOnTheDisplayUnlessAskedToStayHeadless) {
#ifndef RAVELIN_ABOUT_BOX_PROGRAM
  GTEST_SKIP() << "the examples are not built";
#else
  const struct {
    const char* Windows;
    bool OnScreen;
  } cases[] = {{nullptr, true}, {"headless", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Windows ? c.Windows : "(unset)");
    if (c.Windows)
      ::setenv("RAVELIN_WINDOWS", c.Windows, 1);
    else
      ::unsetenv("RAVELIN_WINDOWS");
    char program[] = RAVELIN_ABOUT_BOX_PROGRAM;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    ::unsetenv("RAVELIN_WINDOWS");
    bool seen = false;
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the program did not end";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      if (const unsigned long window = probe->FindWindow("About Ravelin")) {
        seen = true;
        probe->PressKey(window, "Return");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(seen, c.OnScreen);
  }
#endif
}

}  // namespace
}  // namespace ravelin::test
