// Carries one Dire Wolf station's transmitted audio to another station's receiver, in real time.
//
//   ravelin_audio_relay FROM_PIPE TO_PIPE
//
// FROM_PIPE is the named pipe the sending engine's ALSA `file` PCM writes to; TO_PIPE is the named
// pipe the receiving engine reads as its standard input. Samples are 16-bit mono at 22050 a second.
// Every 10 ms the relay writes exactly the samples due by the clock: what the sender has produced,
// and silence for the rest. The receiver needs that steady stream: with no samples at all its
// carrier detect stays on after the first frame and it never transmits again. Reading only what is
// due also paces the sender, whose writes block once the pipe is full, as on a real sound card.
//
// Both pipes are opened read-write and non-blocking, so neither open waits for the other end and an
// engine that is slow to start (or restarts) never stalls the relay. SIGTERM or SIGINT ends it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr long kRate = 22050;
constexpr long kTickNs = 10'000'000;
constexpr std::size_t kBytesPerSample = 2;
// After a stall (a loaded machine), catch up at most this much; older time is simply lost.
constexpr long kMaxCatchUpSamples = kRate / 5;

volatile sig_atomic_t gStop = 0;

void OnSignal(int) {
  gStop = 1;
}

std::int64_t Nanos(const timespec& t) {
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

int OpenPipe(const char* path) {
  const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) std::fprintf(stderr, "audio_relay: cannot open %s: %s\n", path, std::strerror(errno));
  return fd;
}

// Reads what is there, up to want bytes, without waiting; returns the count (0 when empty).
std::size_t ReadAvailable(int fd, std::uint8_t* into, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = read(fd, into + got, want - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EAGAIN: nothing more now
    }
  }
  return got;
}

// A receiver that is not reading lets its pipe fill; the overflow is dropped, which for audio
// only means the receiver missed that stretch of the air.
void WriteOrDrop(int fd, const std::uint8_t* from, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, from, count);
    if (n > 0) {
      from += n;
      count -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FROM_PIPE TO_PIPE\n", argv[0]);
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const int from = OpenPipe(argv[1]);
  const int to = OpenPipe(argv[2]);
  if (from < 0 || to < 0) return 1;

  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kMaxCatchUpSamples) * kBytesPerSample);
  // A sample split across two reads waits here for its second byte, so silence never shifts the
  // byte alignment of what follows.
  bool haveOdd = false;
  std::uint8_t oddByte = 0;

  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  timespec next = start;
  std::int64_t samplesSent = 0;

  while (!gStop) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t elapsed = Nanos(now) - Nanos(start);
    std::int64_t due = elapsed * kRate / 1'000'000'000 - samplesSent;
    if (due > kMaxCatchUpSamples) {
      samplesSent += due - kMaxCatchUpSamples;
      due = kMaxCatchUpSamples;
    }
    if (due > 0) {
      const std::size_t bytes = static_cast<std::size_t>(due) * kBytesPerSample;
      std::size_t filled = 0;
      if (haveOdd) {
        chunk[filled++] = oddByte;
        haveOdd = false;
      }
      filled += ReadAvailable(from, chunk.data() + filled, bytes - filled);
      if (filled % kBytesPerSample != 0 && filled < bytes) {
        oddByte = chunk[--filled];
        haveOdd = true;
      }
      std::memset(chunk.data() + filled, 0, bytes - filled);
      WriteOrDrop(to, chunk.data(), bytes);
      samplesSent += due;
    }

    // Ticks that a stall made us miss are skipped, not replayed in a burst.
    std::int64_t wake = std::max(Nanos(next) + kTickNs, Nanos(now) + 1);
    next.tv_sec = static_cast<time_t>(wake / 1'000'000'000);
    next.tv_nsec = static_cast<long>(wake % 1'000'000'000);
    // A signal interrupts the sleep (EINTR) and the loop condition sees the flag.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  close(from);
  close(to);
  return 0;
}
