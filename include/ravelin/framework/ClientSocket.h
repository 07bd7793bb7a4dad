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
// after it still sends them; the rest is written in order as the connection drains.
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

  std::string Address;
  std::uint32_t Port = 0;

  void Open();
  void Close();
  // True while the connection is established.
  bool Active() const;
  // True between Open() and the connection (or its failure).
  bool Connecting() const;

  // Queues bytes for sending, in order; false (nothing queued) when not connected.
  bool SendText(const std::string& Bytes);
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

  struct Impl;

 private:
  std::shared_ptr<Impl> FImpl;
};

}  // namespace ravelin
