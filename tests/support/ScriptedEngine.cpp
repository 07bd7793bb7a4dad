/*
 * Plays the engine's side of a TCP connection on the test's own event loop. Accept takes a client
 * and starts Read, which collects bytes for Split to cut into frames; each frame is recorded and
 * then passed to the OnFrame script, which may answer through Send. Answers go straight to the
 * socket or, when it does not take them, through a queue that Write empties one message at a time.
 * This state sits in a shared Impl that pending handlers keep alive, and a null owner tells them
 * that the engine is gone.
 */
#include "ScriptedEngine.h"

#include <array>
#include <asio.hpp>
#include <deque>

#include "framework/EventLoopImpl.h"

namespace ravelin::test {

// The header has 36 bytes: port at 0, kind at 4, pid at 6, the callsigns at 8 and 18, and the
// length from 28, low byte first. 300 data bytes give 0x2C 0x01 0x00 0x00. A callsign is cut at
// ten characters, and one of exactly ten has no terminating zero. LengthOverride changes only the
// length field, so a test can announce more or fewer bytes than follow.
std::string BuildEngineFrame(const EngineFrame& f, long LengthOverride) {
  std::string h(36, '\0');
  h[0] = static_cast<char>(f.Port);
  h[4] = f.Kind;
  h[6] = static_cast<char>(f.Pid);
  for (std::size_t i = 0; i < f.From.size() && i < 10; ++i) h[8 + i] = f.From[i];
  for (std::size_t i = 0; i < f.To.size() && i < 10; ++i) h[18 + i] = f.To[i];
  const unsigned long len =
      LengthOverride >= 0 ? static_cast<unsigned long>(LengthOverride) : f.Data.size();
  h[28] = static_cast<char>(len & 0xFF);
  h[29] = static_cast<char>((len >> 8) & 0xFF);
  h[30] = static_cast<char>((len >> 16) & 0xFF);
  h[31] = static_cast<char>((len >> 24) & 0xFF);
  return h + f.Data;
}

std::string BuildEngineFrame(char kind, std::uint8_t wirePort, const std::string& from,
                             const std::string& to, const std::string& data, std::uint8_t pid) {
  return BuildEngineFrame(EngineFrame{wirePort, kind, pid, from, to, data});
}

struct ScriptedEngine::Impl : std::enable_shared_from_this<ScriptedEngine::Impl> {
  Impl(EventLoop& l, ScriptedEngine* o)
      : loop(l),
        owner(o),
        acceptor(l.Internals().io,
                 asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // Binding to port 0 lets the kernel choose a free port. The number is kept because Listen must
    // later reopen the same one.
    port = acceptor.local_endpoint().port();
  }

  EventLoop& loop;
  ScriptedEngine* owner;
  asio::ip::tcp::acceptor acceptor;
  std::uint16_t port = 0;
  std::unique_ptr<asio::ip::tcp::socket> client;
  std::size_t connections = 0;
  std::array<char, 65536> chunk{};
  std::string raw;
  std::string pendingBytes;  // received, not yet a whole frame
  std::vector<EngineFrame> frames;
  std::deque<std::string> outgoing;
  bool writing = false;
  bool paused = false;
  bool reading = false;                           // a read is outstanding
  std::unique_ptr<asio::ip::tcp::socket> filler;  // fills the accept queue while dropping

  asio::ip::tcp::endpoint Endpoint() const { return {asio::ip::make_address("127.0.0.1"), port}; }
  // The acceptor must be closed before this call, as opening an open one fails. The reuse option
  // allows binding again while old connections on the port are still in TIME_WAIT.
  void Listen(int backlog) {
    acceptor.open(Endpoint().protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(Endpoint());
    acceptor.listen(backlog);
  }

  void Accept() {
    acceptor.async_accept(
        [self = shared_from_this()](const asio::error_code& ec, asio::ip::tcp::socket s) {
          // Closing the acceptor also completes the pending accept, with an error; returning here
          // ends the chain, and ResumeListening starts a new one.
          if (ec || self->owner == nullptr) return;
          asio::error_code ignored;
          if (self->client) self->client->close(ignored);
          self->client = std::make_unique<asio::ip::tcp::socket>(std::move(s));
          self->client->set_option(asio::ip::tcp::no_delay(true), ignored);
          // What belonged to the old connection is dropped: half a frame left over would shift the
          // framing of all that follows. The recorded frames, the raw bytes and the connection
          // count carry on across connections.
          self->pendingBytes.clear();
          self->outgoing.clear();
          self->writing = false;
          self->reading = false;
          self->paused = false;
          ++self->connections;
          self->Read(self->client.get());
          self->Accept();
        });
  }

  void Read(asio::ip::tcp::socket* s) {
    if (paused) return;
    reading = true;
    s->async_read_some(asio::buffer(chunk),
                       [self = shared_from_this(), s](const asio::error_code& ec, std::size_t n) {
                         // A completion that belongs to a replaced socket must not touch the state
                         // of the new connection.
                         if (self->owner == nullptr || self->client.get() != s) return;
                         self->reading = false;
                         // Bytes are handled before the error is looked at, so data that came with
                         // it is not lost.
                         if (n > 0) {
                           self->raw.append(self->chunk.data(), n);
                           self->pendingBytes.append(self->chunk.data(), n);
                           self->Split();
                         }
                         if (ec) {
                           asio::error_code ignored;
                           if (self->client.get() == s) self->client->close(ignored);
                           return;
                         }
                         if (self->client.get() == s) self->Read(s);
                       });
  }

  void Split() {
    while (pendingBytes.size() >= 36) {
      const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(pendingBytes[i]); };
      const std::size_t len = b(28) + 256u * b(29);
      // An incomplete frame stays in pendingBytes until the next read adds to it. With length
      // bytes 0x2C 0x01, len is 44 + 256 = 300 and the frame needs 336 bytes.
      if (pendingBytes.size() < 36 + len) return;
      EngineFrame f;
      f.Port = b(0);
      f.Kind = pendingBytes[4];
      f.Pid = b(6);
      auto call = [&](std::size_t off) {
        std::string c = pendingBytes.substr(off, 10);
        return c.substr(0, c.find('\0'));
      };
      f.From = call(8);
      f.To = call(18);
      f.Data = pendingBytes.substr(36, len);
      pendingBytes.erase(0, 36 + len);
      frames.push_back(f);
      if (owner != nullptr && owner->OnFrame) {
        // The script is copied because it may assign OnFrame while it runs, which would destroy
        // the function being executed. It gets the local f, not the element in frames, so it may
        // also call ClearReceived.
        auto script = owner->OnFrame;
        loop.Guard([&] { script(*owner, f); });
      }
    }
  }

  void Write() {
    if (writing || outgoing.empty() || !client || !client->is_open()) return;
    writing = true;
    // The buffer refers to the string at the front of the queue, which must stay put until the
    // write completes. Appending to a deque does not move its elements, so SendRaw may add more
    // meanwhile.
    asio::async_write(
        *client, asio::buffer(outgoing.front()),
        [self = shared_from_this(), s = client.get()](const asio::error_code& ec, std::size_t) {
          if (self->owner == nullptr || self->client.get() != s) return;
          self->writing = false;
          // The failed message stays at the front, so Flushed keeps returning false.
          if (ec) return;
          self->outgoing.pop_front();
          self->Write();
        });
  }
};

ScriptedEngine::ScriptedEngine(EventLoop& loop) : FImpl(std::make_shared<Impl>(loop, this)) {
  // Started here and not in Impl's constructor, because shared_from_this works only once a
  // shared_ptr owns the object.
  FImpl->Accept();
}

ScriptedEngine::~ScriptedEngine() {
  // Cleared first: the handlers cancelled by the closes below still run later on the loop, and
  // then find no owner.
  FImpl->owner = nullptr;
  asio::error_code ignored;
  FImpl->acceptor.close(ignored);
  if (FImpl->client) FImpl->client->close(ignored);
  FImpl->filler.reset();
}

std::uint16_t ScriptedEngine::Port() const {
  return FImpl->port;
}
bool ScriptedEngine::Connected() const {
  // The socket object remains after a close, so the pointer alone does not tell whether a client
  // is connected.
  return FImpl->client && FImpl->client->is_open();
}
std::size_t ScriptedEngine::Connections() const {
  return FImpl->connections;
}
const std::vector<EngineFrame>& ScriptedEngine::Received() const {
  return FImpl->frames;
}
const std::string& ScriptedEngine::RawReceived() const {
  return FImpl->raw;
}

std::vector<EngineFrame> ScriptedEngine::ReceivedOfKind(char kind) const {
  std::vector<EngineFrame> out;
  for (const auto& f : FImpl->frames)
    if (f.Kind == kind) out.push_back(f);
  return out;
}

std::string ScriptedEngine::Kinds() const {
  std::string out;
  for (const auto& f : FImpl->frames) out.push_back(f.Kind);
  return out;
}

void ScriptedEngine::ClearReceived() {
  FImpl->frames.clear();
  FImpl->raw.clear();
}

void ScriptedEngine::AnswerLikeEngine(std::vector<std::string> ports) {
  // Replaces whatever script was set before. Kinds without a case are recorded but get no answer.
  OnFrame = [ports](ScriptedEngine& engine, const EngineFrame& f) {
    switch (f.Kind) {
      case 'R': {
        std::string v(8, '\0');
        // 2005 is 0x07D5, sent low byte first as 0xD5 0x07.
        v[0] = static_cast<char>(2005 & 0xFF);
        v[1] = static_cast<char>(2005 >> 8);
        v[4] = 127;
        engine.Send('R', 0, "", "", v);
        break;
      }
      case 'G': {
        // Two ports "A" and "B" give "2;A;B;" followed by a zero byte.
        std::string text = std::to_string(ports.size()) + ";";
        for (const auto& p : ports) text += p + ";";
        engine.Send('G', 0, "", "", text + std::string(1, '\0'));
        break;
      }
      case 'g':
        // The explicit length is needed because the bytes contain zeros, at which a plain literal
        // would end.
        engine.Send('g', f.Port, "", "",
                    std::string("\x03\x00\x19\x05\x3f\x0a\x04\x00\x10\x27\x00\x00", 12));
        break;
      case 'y':
        engine.Send('y', f.Port, "", "", std::string(4, '\0'));
        break;
      case 'X':
        engine.Send('X', 0, f.From, "", std::string(1, '\x01'));
        break;
      default:
        break;
    }
  };
}

void ScriptedEngine::SendRaw(const std::string& bytes) {
  Impl& im = *FImpl;
  // Like a real engine, into the kernel at once as far as it takes them: an answer sent just
  // before a close or reset has left the engine.
  std::size_t sent = 0;
  // Writing directly is allowed only while nothing is queued; otherwise these bytes would overtake
  // earlier ones. If the kernel takes 60 of 100 bytes, the other 40 are queued. Without a client
  // everything is queued, and Accept discards it when one connects.
  if (!im.writing && im.outgoing.empty() && im.client && im.client->is_open()) {
    asio::error_code ec;
    // A blocking write would stall the thread that also runs the code under test.
    im.client->non_blocking(true, ec);
    if (!ec) sent = im.client->write_some(asio::buffer(bytes), ec);
    if (ec) sent = 0;
  }
  if (sent == bytes.size()) return;
  im.outgoing.push_back(bytes.substr(sent));
  im.Write();
}

void ScriptedEngine::Send(const EngineFrame& frame) {
  SendRaw(BuildEngineFrame(frame));
}

void ScriptedEngine::Send(char kind, std::uint8_t wirePort, const std::string& from,
                          const std::string& to, const std::string& data, std::uint8_t pid) {
  SendRaw(BuildEngineFrame(kind, wirePort, from, to, data, pid));
}

bool ScriptedEngine::Flushed() const {
  return FImpl->outgoing.empty() && !FImpl->writing;
}

void ScriptedEngine::PauseReading() {
  // A read already outstanding still completes and its bytes are recorded; only the next one is
  // held back.
  FImpl->paused = true;
}

void ScriptedEngine::ResumeReading() {
  FImpl->paused = false;
  // Starting a second read beside an outstanding one would have both write into chunk.
  if (FImpl->client && FImpl->client->is_open() && !FImpl->reading)
    FImpl->Read(FImpl->client.get());
}

void ScriptedEngine::CloseClient() {
  if (!FImpl->client) return;
  asio::error_code ignored;
  FImpl->client->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  FImpl->client->close(ignored);
}

void ScriptedEngine::ResetClient() {
  if (!FImpl->client) return;
  asio::error_code ignored;
  // Lingering with a timeout of 0 makes close send a reset and discard unsent data.
  FImpl->client->set_option(asio::socket_base::linger(true, 0), ignored);
  FImpl->client->close(ignored);
}

void ScriptedEngine::StopListening() {
  asio::error_code ignored;
  // Only new connects are affected; the current client stays connected.
  FImpl->acceptor.close(ignored);
}

void ScriptedEngine::DropConnects() {
  Impl& im = *FImpl;
  asio::error_code ignored;
  im.acceptor.close(ignored);
  // Never accepted: one connection fills a queue of backlog 0.
  im.Listen(0);
  im.filler = std::make_unique<asio::ip::tcp::socket>(im.loop.Internals().io);
  // The kernel completes this connect without an accept, so it returns although Accept is not
  // called here.
  im.filler->connect(im.Endpoint());
}

void ScriptedEngine::ResumeListening() {
  Impl& im = *FImpl;
  // A filler means the acceptor is open but nobody accepts on it, so it has to be closed and
  // reopened with a normal backlog.
  if (im.filler) {
    asio::error_code ignored;
    im.filler.reset();
    im.acceptor.close(ignored);
  }
  // Already accepting: a second Accept would start a parallel chain.
  if (im.acceptor.is_open()) return;
  im.Listen(asio::socket_base::max_listen_connections);
  im.Accept();
}

}  // namespace ravelin::test
