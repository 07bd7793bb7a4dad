#include "ravelin/framework/FdWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "LoopFixture.h"
#include "TempDir.h"

namespace ravelin::test {
namespace {

class FdWatchTest : public LoopFixture {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds), 0); }
  void TearDown() override {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
    LoopFixture::TearDown();
  }
  // Reads what the pipe holds; the watch's handler calls it.
  std::string Drain() {
    char chunk[64];
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    return n > 0 ? std::string(chunk, static_cast<std::size_t>(n)) : std::string();
  }
  void Put(const std::string& text) {
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  int fds[2] = {-1, -1};
};

TEST_F(FdWatchTest, CallsWhenThereIsSomethingToReadAndOnlyThen) {
  TFdWatch watch(fds[0]);
  std::string got;
  int calls = 0;
  watch.OnReadable = [&](TObject*) {
    ++calls;
    got += Drain();
  };
  watch.Start();
  EXPECT_FALSE(loop.RunUntil([&] { return calls > 0; }, 30ms)) << "nothing to read, no call";
  Put("ab");
  ASSERT_TRUE(WaitFor([&] { return got == "ab"; }));
  Put("c");
  ASSERT_TRUE(WaitFor([&] { return got == "abc"; }));
  watch.Stop();
  Put("d");
  loop.RunFor(20ms);
  EXPECT_EQ(got, "abc") << "a stopped watch calls nothing";
  watch.Start();
  ASSERT_TRUE(WaitFor([&] { return got == "abcd"; }));
}

TEST_F(FdWatchTest, PeerClosingCountsAsReadableAndTheHandlerMayDestroyTheWatch) {
  auto watch = std::make_unique<TFdWatch>(fds[0]);
  bool ended = false;
  watch->OnReadable = [&](TObject*) {
    if (Drain().empty()) {
      ended = true;
      watch.reset();
    }
  };
  watch->Start();
  ::close(fds[1]);
  fds[1] = -1;
  ASSERT_TRUE(WaitFor([&] { return ended; }));
  EXPECT_EQ(watch, nullptr);
  loop.RunFor(10ms);
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), 0) << "the descriptor stays the caller's, open";
}

TEST_F(FdWatchTest, ARegularFileIsAlwaysReadable) {
  TempDir dir;
  const std::string path = dir.File("input");
  const int out = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_EQ(::write(out, "xyz", 3), 3);
  ::close(out);
  const int in = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  TFdWatch watch(in);
  std::string got;
  bool eof = false;
  watch.OnReadable = [&](TObject*) {
    char chunk[2];
    const ssize_t n = ::read(in, chunk, sizeof chunk);
    if (n <= 0) {
      eof = true;
      watch.Stop();
    } else {
      got.append(chunk, static_cast<std::size_t>(n));
    }
  };
  watch.Start();
  EXPECT_TRUE(WaitFor([&] { return eof; }));
  EXPECT_EQ(got, "xyz");
  ::close(in);
}

// The watch of a display connection is dropped when its last window closes and made again for the
// next one, before the loop has turned: the new watch must hear the descriptor, and the old one's
// end must not take the new one's place in the loop with it.
TEST_F(FdWatchTest, ANewWatchOfTheSameDescriptorHearsItAfterTheOldOneWent) {
  int calls = 0;
  {
    TFdWatch first(fds[0]);
    first.OnReadable = [&](TObject*) { ++calls; };
    first.Start();
  }
  TFdWatch second(fds[0]);
  std::string got;
  second.OnReadable = [&](TObject*) {
    ++calls;
    got += Drain();
  };
  second.Start();
  loop.RunFor(20ms);
  EXPECT_EQ(calls, 0) << "nothing to read, no call";
  Put("ab");
  EXPECT_TRUE(WaitFor([&] { return got == "ab"; }));
}

}  // namespace
}  // namespace ravelin::test
