// A link connected to the scripted engine on loopback, with its trace going to a temporary file.
#pragma once

#include "LoopFixture.h"
#include "ScriptedEngine.h"
#include "TempLog.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {

// Points a link at a scripted engine under our test callsign.
inline void PointAt(TL2& link, const ScriptedEngine& engine) {
  link.SetAddress("127.0.0.1");
  link.SetPort(engine.Port());
  link.SetCallSign("N0CALL");
}

class LinkFixture : public LoopFixture {
 protected:
  LinkFixture() : engine(loop) {}

  void Configure(TL2& l) { PointAt(l, engine); }

  // Opens the link and waits until the engine has seen the frames written on connect.
  void Connect(std::size_t framesOnConnect = 2) {
    Configure(link);
    link.SetActive(true);
    ASSERT_TRUE(
        WaitFor([&] { return link.Active() && engine.Received().size() >= framesOnConnect; }));
  }

  // Waits until the engine has seen count frames since the last ClearReceived, then a moment
  // more so that a frame too many would show.
  void ExpectFrames(std::size_t count) {
    ASSERT_TRUE(WaitFor([&] { return engine.Received().size() >= count; }));
    loop.RunFor(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.Received().size(), count) << "frames: " << engine.Kinds();
  }

  ScriptedEngine engine;
  TL2 link;
  TempLog log;
};

}  // namespace ravelin::test
