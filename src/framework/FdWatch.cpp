#include "ravelin/framework/FdWatch.h"

#include "framework/EventLoopImpl.h"

namespace ravelin {

// Shared with the pending wait, so that a wait completing after the watch is gone finds `owner`
// empty and does nothing.
struct TFdWatch::Impl : std::enable_shared_from_this<TFdWatch::Impl> {
  Impl(EventLoop& l, TFdWatch* o, int f) : loop(l), owner(o), fd(f), stream(l.Internals().io) {
    asio::error_code ec;
    stream.assign(fd, ec);
    assigned = !ec;
  }
  ~Impl() {
    // The descriptor is the caller's: let go of it rather than close it.
    asio::error_code ignored;
    if (assigned) {
      stream.cancel(ignored);
      stream.release();
    }
  }

  EventLoop& loop;
  TFdWatch* owner;
  int fd;
  asio::posix::stream_descriptor stream;
  bool assigned = false;
  bool watching = false;
  std::uint64_t generation = 0;  // bumped by Start and Stop; stale completions are ignored

  void Arm() {
    const std::uint64_t gen = generation;
    auto done = [self = shared_from_this(), gen](const asio::error_code& ec) {
      if (gen != self->generation || self->owner == nullptr || !self->watching) return;
      if (ec == asio::error::operation_aborted) return;
      self->Ready(gen);
    };
    if (!assigned) {
      asio::post(loop.Internals().io, [done] { done({}); });
      return;
    }
    stream.async_wait(asio::posix::stream_descriptor::wait_read, done);
  }

  void Ready(std::uint64_t gen) {
    auto self = shared_from_this();
    if (owner->OnReadable) {
      auto handler = owner->OnReadable;  // the handler may destroy the watch, and with it this
      TObject* sender = owner;
      loop.Guard([&] { handler(sender); });
    }
    if (self->owner != nullptr && self->watching && self->generation == gen) Arm();
  }
};

TFdWatch::TFdWatch(int Fd) : FImpl(std::make_shared<Impl>(EventLoop::Current(), this, Fd)) {}

TFdWatch::~TFdWatch() {
  FImpl->owner = nullptr;
  Stop();
  // Let go of the descriptor now, not when the cancelled wait has run: a watch made meanwhile on
  // the same descriptor could not be added to the loop's set, and the late release would take
  // the descriptor out of it under the new watch.
  Impl& im = *FImpl;
  if (im.assigned) {
    im.stream.release();
    im.assigned = false;
  }
}

int TFdWatch::Fd() const {
  return FImpl->fd;
}

void TFdWatch::Start() {
  Impl& im = *FImpl;
  if (im.watching) return;
  im.watching = true;
  ++im.generation;
  im.Arm();
}

void TFdWatch::Stop() {
  Impl& im = *FImpl;
  if (!im.watching) return;
  im.watching = false;
  ++im.generation;
  asio::error_code ignored;
  if (im.assigned) im.stream.cancel(ignored);
}

bool TFdWatch::Watching() const {
  return FImpl->watching;
}

}  // namespace ravelin
