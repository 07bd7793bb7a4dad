// The client socket's read side: bytes a read handler leaves are kept for a later one.
#include "ravelin/framework/ClientSocket.h"

#include <gtest/gtest.h>

#include "LoopFixture.h"
#include "ScriptedEngine.h"

namespace ravelin::test {
namespace {

using ClientSocketRead = LoopFixture;

TEST_F(ClientSocketRead, BytesAHandlerLeavesComeWithTheNextRead) {
  ScriptedEngine engine(loop);
  TClientSocket socket;
  socket.Address = "127.0.0.1";
  socket.Port = engine.Port();
  int reads = 0;
  std::string got;
  // The first read is left where it lies; the second takes both, in place, in order.
  socket.OnRead = [&](TObject*) {
    if (++reads == 2) got = std::string(socket.TakeReceived());
  };
  socket.Open();
  ASSERT_TRUE(WaitFor([&] { return socket.Active() && engine.Connected(); }));
  engine.SendRaw("abc");
  ASSERT_TRUE(WaitFor([&] { return reads == 1; }));
  EXPECT_EQ(socket.ReceiveLength(), 3u);
  engine.SendRaw(std::string("d\0f", 3));
  ASSERT_TRUE(WaitFor([&] { return reads == 2; }));
  EXPECT_EQ(got, std::string("abcd\0f", 6));
  EXPECT_EQ(socket.ReceiveLength(), 0u);
  EXPECT_EQ(socket.ReceiveText(), "");
}

}  // namespace
}  // namespace ravelin::test
