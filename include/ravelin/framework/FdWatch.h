// Watches a file descriptor the caller owns (standard input, a pipe, a display connection) and
// calls OnReadable on the loop thread whenever it has something to read, its peer has closed or it
// failed, until Stop() or destruction. The loop sleeps in between: nothing polls.
//
// The handler reads what it wants; while the descriptor stays readable it is called again on the
// next turn of the loop. It may stop or destroy the watch. A descriptor the system cannot wait on
// (a regular file, /dev/null) never blocks a read, so it counts as always readable.
#pragma once

#include <functional>
#include <memory>

#include "ravelin/framework/Object.h"

namespace ravelin {

class TFdWatch : public TObject {
 public:
  // Binds to the current loop; nothing is watched until Start(). The descriptor is never closed.
  explicit TFdWatch(int Fd);
  ~TFdWatch() override;

  std::string ClassName() const override { return "TFdWatch"; }

  int Fd() const;
  void Start();
  void Stop();
  bool Watching() const;

  std::function<void(TObject* Sender)> OnReadable;

  struct Impl;

 private:
  std::shared_ptr<Impl> FImpl;
};

}  // namespace ravelin
