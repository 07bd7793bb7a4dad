#include "ravelin/framework/ClientSocket.h"

#include <array>
#include <cstdio>
#include <utility>

#include "framework/EventLoopImpl.h"

namespace ravelin {

const char* ErrorEventName(TErrorEvent Event) {
  switch (Event) {
    case TErrorEvent::eeGeneral:
      return "general";
    case TErrorEvent::eeSend:
      return "send";
    case TErrorEvent::eeReceive:
      return "receive";
    case TErrorEvent::eeConnect:
      return "connect";
    case TErrorEvent::eeDisconnect:
      return "disconnect";
  }
  return "general";
}

// Shared with every pending Asio handler, so that a handler completing after the socket object is
// gone finds `owner` empty and does nothing.
struct TClientSocket::Impl : std::enable_shared_from_this<TClientSocket::Impl> {
  Impl(EventLoop& l, TClientSocket* o)
      : loop(l), owner(o), socket(l.Internals().io), resolver(l.Internals().io) {}

  EventLoop& loop;
  TClientSocket* owner;
  asio::ip::tcp::socket socket;
  asio::ip::tcp::resolver resolver;
  std::uint64_t generation = 0;  // bumped by every Open and Close; stale completions are ignored
  bool connecting = false;
  bool connected = false;
  // A read lands in chunk, where the owner takes it without a copy; only what a read handler
  // leaves there moves to received, before the next read.
  std::string received;
  std::string taken;      // what TakeReceived handed out from received
  std::size_t fresh = 0;  // bytes at the start of chunk not yet taken
  // The send queue: `inFlight` from `inFlightPos` is being written and is never touched while a
  // write is outstanding; SendText appends to `waiting`, which takes its place when it is done.
  std::string inFlight;
  std::size_t inFlightPos = 0;
  std::string waiting;
  bool writing = false;
  bool wantReady = false;      // a request was refused; OnWriteReady is due when the queue drains
  asio::error_code sendError;  // a failed write whose report waits for the read side
  EventLoop::TimerId connectTimer = 0;
  std::array<char, 65536> chunk{};

  asio::io_context& io() { return loop.Internals().io; }

  std::size_t Queued() const { return inFlight.size() - inFlightPos + waiting.size(); }

  // Empties the queue and gives back the memory a burst took.
  void ReleaseQueue() {
    std::string().swap(inFlight);
    std::string().swap(waiting);
    inFlightPos = 0;
  }
  void ClearQueue() {
    ReleaseQueue();
    wantReady = false;
  }

  void StopConnectTimer() {
    if (connectTimer != 0) loop.CancelTimer(connectTimer);
    connectTimer = 0;
  }

  void Shut() {
    asio::error_code ignored;
    resolver.cancel();
    if (socket.is_open()) {
      socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      socket.close(ignored);
    }
    ++generation;
    connecting = false;
    connected = false;
    writing = false;
    sendError.clear();
    ClearQueue();
    StopConnectTimer();
  }

  // Fires an event; the handler may destroy the owner, which the caller learns from `owner`.
  void Fire(const std::function<void(TObject*)>& event) {
    if (owner == nullptr || !event) return;
    auto handler = event;  // the handler may destroy the owner, and with it `event`
    TObject* sender = owner;
    loop.Guard([&] { handler(sender); });
  }

  void Fail(TErrorEvent kind, const asio::error_code& ec) {
    Shut();
    if (owner == nullptr) return;
    int code = ec.value() != 0 ? ec.value() : -1;
    if (owner->OnError) {
      auto self = shared_from_this();
      auto handler = owner->OnError;
      TObject* sender = owner;
      loop.Guard([&] { handler(sender, kind, code); });
      if (self->owner == nullptr) return;
    }
    if (code != 0)
      std::fprintf(stderr, "ravelin: unhandled socket %s error: %s\n", ErrorEventName(kind),
                   ec.message().c_str());
  }

  void Connected(std::uint64_t gen) {
    if (gen != generation || owner == nullptr) return;
    StopConnectTimer();
    connecting = false;
    connected = true;
    // SendText hands bytes to the kernel at once without ever blocking the loop, and a frame
    // written in pieces (header, then data) does not wait for the peer's acknowledgement.
    asio::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    auto self = shared_from_this();
    Fire(owner->OnConnect);
    if (self->owner != nullptr && self->connected && self->generation == gen) StartRead(gen);
  }

  void StartRead(std::uint64_t gen) {
    socket.async_read_some(asio::buffer(chunk), [self = shared_from_this(), gen](
                                                    const asio::error_code& ec, std::size_t n) {
      if (gen != self->generation || self->owner == nullptr) return;
      if (n > 0) {
        if (self->received.empty())
          self->fresh = n;
        else
          self->received.append(self->chunk.data(), n);
        self->Fire(self->owner->OnRead);
        if (self->owner == nullptr || gen != self->generation) return;
        self->KeepFresh();
      }
      if (ec == asio::error::eof && self->sendError) {
        // The failed write took the reset's error code; the end of the stream is that reset.
        const asio::error_code failed = self->sendError;  // Fail clears the member
        self->Fail(TErrorEvent::eeSend, failed);
      } else if (ec == asio::error::eof) {
        self->Shut();
        self->Fire(self->owner->OnDisconnect);
      } else if (ec) {
        self->Fail(TErrorEvent::eeReceive, ec);
      } else {
        self->StartRead(gen);
      }
    });
  }

  // The next read reuses chunk: what is still untaken there waits in received.
  void KeepFresh() {
    if (fresh == 0) return;
    received.append(chunk.data(), fresh);
    fresh = 0;
  }

  std::string_view Take() {
    if (received.empty()) return {chunk.data(), std::exchange(fresh, 0)};
    taken.clear();
    taken.swap(received);
    return taken;
  }

  // Writes what the kernel takes now, when nothing is queued before it; the bytes written. An
  // error is left for the queued write to meet and report.
  std::size_t WriteNow(const std::string& bytes) {
    if (writing || Queued() != 0) return 0;
    asio::error_code ec;
    const std::size_t n = socket.write_some(asio::buffer(bytes), ec);
    return ec ? 0 : n;
  }

  void StartWrite(std::uint64_t gen) {
    if (writing) return;
    if (inFlightPos == inFlight.size()) {
      if (waiting.empty()) {
        if (inFlight.capacity() + waiting.capacity() > kKeptCapacity) ReleaseQueue();
        return;
      }
      inFlight.swap(waiting);
      waiting.clear();
      inFlightPos = 0;
    }
    writing = true;
    socket.async_write_some(
        asio::buffer(inFlight.data() + inFlightPos, inFlight.size() - inFlightPos),
        [self = shared_from_this(), gen](const asio::error_code& ec, std::size_t n) {
          if (gen != self->generation || self->owner == nullptr) return;
          self->writing = false;
          if (ec) {
            // The reactor completes a failed write before a read of the same wake-up, which may
            // hold the last bytes the peer sent before its reset. That read is queued behind
            // this handler: fail after it.
            self->ClearQueue();
            self->sendError = ec;
            asio::post(self->io(), [self, gen, ec] {
              if (gen == self->generation && self->owner != nullptr)
                self->Fail(TErrorEvent::eeSend, ec);
            });
            return;
          }
          self->inFlightPos += n;
          self->StartWrite(gen);
          if (self->wantReady && self->Queued() <= self->owner->SendLimit / 2) {
            self->wantReady = false;
            self->Fire(self->owner->OnWriteReady);
          }
        });
  }

  // A queue that drained keeps this much of its buffer for the next burst.
  static constexpr std::size_t kKeptCapacity = 64 * 1024;
};

TClientSocket::TClientSocket(TObject* /*AOwner*/)
    : FImpl(std::make_shared<Impl>(EventLoop::Current(), this)) {}

TClientSocket::~TClientSocket() {
  FImpl->owner = nullptr;
  FImpl->Shut();
}

bool TClientSocket::Active() const {
  return FImpl->connected;
}
bool TClientSocket::Connecting() const {
  return FImpl->connecting;
}

void TClientSocket::Open() {
  Impl& im = *FImpl;
  if (im.connected || im.connecting) return;
  im.Shut();
  im.received.clear();
  im.fresh = 0;
  im.connecting = true;
  const std::uint64_t gen = im.generation;
  auto self = FImpl;
  auto done = [self, gen](const asio::error_code& ec) {
    if (gen != self->generation || self->owner == nullptr) return;
    if (ec)
      self->Fail(TErrorEvent::eeConnect, ec);
    else
      self->Connected(gen);
  };
  if (Port == 0 || Port > 65535) {
    asio::post(im.io(), [done] { done(asio::error::invalid_argument); });
    return;
  }
  if (ConnectTimeout > 0) {
    std::weak_ptr<Impl> weak = FImpl;
    im.connectTimer = im.loop.AddTimer(EventLoop::Millis(ConnectTimeout), [weak, gen] {
      const auto self = weak.lock();
      if (!self || gen != self->generation || self->owner == nullptr || !self->connecting) return;
      self->connectTimer = 0;
      self->Fail(TErrorEvent::eeConnect, asio::error::timed_out);
    });
  }
  asio::error_code ec;
  const auto address = asio::ip::make_address(Address, ec);
  if (!ec) {
    // A literal address needs no resolver round trip.
    im.socket.async_connect(asio::ip::tcp::endpoint(address, static_cast<unsigned short>(Port)),
                            done);
    return;
  }
  im.resolver.async_resolve(
      Address, std::to_string(Port),
      [self, gen, done](const asio::error_code& rec,
                        const asio::ip::tcp::resolver::results_type& results) {
        if (gen != self->generation || self->owner == nullptr) return;
        if (rec) {
          self->Fail(TErrorEvent::eeConnect, rec);
          return;
        }
        asio::async_connect(
            self->socket, results,
            [done](const asio::error_code& cec, const asio::ip::tcp::endpoint&) { done(cec); });
      });
}

void TClientSocket::Close() {
  const auto keep = FImpl;  // the disconnect handler may destroy this socket
  Impl& im = *keep;
  const bool wasConnected = im.connected;
  im.Shut();
  if (wasConnected) im.Fire(OnDisconnect);
}

void TClientSocket::Abort(TErrorEvent Event, int ErrorCode) {
  const auto keep = FImpl;  // the error handler may destroy this socket
  Impl& im = *keep;
  if (!im.connected && !im.connecting) return;
  im.Fail(Event, asio::error_code(ErrorCode, asio::system_category()));
}

bool TClientSocket::SendText(const std::string& Bytes) {
  Impl& im = *FImpl;
  if (!im.connected) return false;
  if (Bytes.empty()) return true;
  // Whole or nothing: part of a request would leave the peer's stream cut in the middle.
  const std::size_t queued = im.Queued();
  if (Bytes.size() > SendLimit || queued > SendLimit - Bytes.size()) {
    // Only a request that can fit once the queue drains is worth the event.
    if (Bytes.size() <= SendLimit) im.wantReady = true;
    return false;
  }
  // In the kernel, bytes survive a Close() that follows at once (a last request before hanging
  // up); only what it cannot take yet waits in the queue.
  const std::size_t sent = im.WriteNow(Bytes);
  if (sent == Bytes.size()) return true;
  im.waiting.append(Bytes, sent);
  im.StartWrite(im.generation);
  return true;
}

std::size_t TClientSocket::SendQueued() const {
  return FImpl->Queued();
}

std::string TClientSocket::ReceiveText() {
  return std::string(FImpl->Take());
}

std::string_view TClientSocket::TakeReceived() {
  return FImpl->Take();
}

std::size_t TClientSocket::ReceiveLength() const {
  return FImpl->received.size() + FImpl->fresh;
}

}  // namespace ravelin
