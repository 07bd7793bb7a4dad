// An asynchronous TCP client with the classic component's shape: set Address and Port, Open, and
// hear back through OnConnect, OnRead, OnDisconnect and OnError, always on the loop thread.
//
// - OnConnect: the connection is up (Active() is true from here on).
// - OnRead: bytes arrived; ReceiveText() hands over everything received and not yet read, and
//   TakeReceived() does the same without a copy.
// - OnDisconnect: the peer closed the connection, or Close() ended an established one.
// - OnError: connecting, sending or receiving failed (refused, reset, unreachable). The socket is
//   closed before the handler runs. The handler may set ErrorCode to 0 to say it dealt with the
//   error; an error left unabsorbed is reported on standard error.
// Any handler may close, reopen or destroy the socket.
//
// SendText hands the bytes to the kernel as far as it takes them at once, so that a Close() right
// after it still sends them; the rest waits in the socket's own queue and is written in order as
// the connection drains. That queue is bounded: a request is queued whole or refused whole (false,
// nothing written) when it would take the queue past SendLimit, so a peer that stops reading costs
// at most SendLimit bytes here. After a refusal, OnWriteReady fires once the queue has drained to
// half of SendLimit; a request of up to that size then fits (a larger one may be refused again, and
// the event then follows again). Close() discards what is still queued
// (SendQueued() says how much that would be).
//
// ConnectTimeout bounds an attempt to connect: a peer that neither accepts nor refuses (its
// connection attempts are dropped) is reported through OnError (eeConnect, ETIMEDOUT) when it runs
// out, instead of after the system's own retries, which take minutes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ravelin/framework/Object.h"

namespace ravelin {

enum class TErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect };

const char* ErrorEventName(TErrorEvent Event);

class TClientSocket : public TObject {
 public:
  explicit TClientSocket(TObject* AOwner = nullptr);
  ~TClientSocket() override;

  std::string ClassName() const override { return "TClientSocket"; }

  static constexpr std::size_t kDefaultSendLimit = 256 * 1024;

  std::string Address;
  std::uint32_t Port = 0;
  // Most bytes the queue holds; a request larger than this is always refused.
  std::size_t SendLimit = kDefaultSendLimit;
  // Milliseconds an attempt to connect may take; 0 leaves it to the system. Read by Open().
  std::uint32_t ConnectTimeout = 0;

  void Open();
  void Close();
  // True while the connection is established.
  bool Active() const;
  // True between Open() and the connection (or its failure).
  bool Connecting() const;

  // Ends the connection (or the attempt) as a failure: OnError fires with Event and ErrorCode, as
  // for an error the system reported. For faults the owner detects itself, such as a peer that
  // stopped in the middle of a frame.
  void Abort(TErrorEvent Event, int ErrorCode);

  // Queues bytes for sending, in order; false (nothing queued) when not connected or when the
  // bytes do not fit in the queue (see above).
  bool SendText(const std::string& Bytes);
  // Bytes accepted by SendText that the system has not taken yet.
  std::size_t SendQueued() const;
  // Everything received and not yet read.
  std::string ReceiveText();
  // The same, in the socket's own buffer: valid until the socket next reads (not before the OnRead
  // handler has returned) or is opened.
  std::string_view TakeReceived();
  std::size_t ReceiveLength() const;

  std::function<void(TObject* Sender)> OnConnect;
  std::function<void(TObject* Sender)> OnRead;
  std::function<void(TObject* Sender)> OnDisconnect;
  std::function<void(TObject* Sender, TErrorEvent Event, int& ErrorCode)> OnError;
  // After a refused SendText: the queue has room again.
  std::function<void(TObject* Sender)> OnWriteReady;

  struct Impl;

 private:
  std::shared_ptr<Impl> FImpl;
};

}  // namespace ravelin
