// A real engine that dies under its clients and comes back on the same port.
#include <gtest/gtest.h>

#include "LinkRecorder.h"
#include "RealEngine.h"

namespace ravelin::test {
namespace {

constexpr const char* kCall = "N0CALL-4";

using EngineRestart = RealEngineFixture;

// The link on its own has no retry: it reports the loss, reports a refused Open while the engine
// is gone, and works again after an Open once the engine is back.
TEST_F(EngineRestart, LinkReportsTheLossAndWorksAfterANewOpen) {
  TL2 link;
  LinkRecorder events(link);
  Open(link, engines[0], kCall);
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnVersion"); })) << events.Names();

  ASSERT_TRUE(KillEngine(engines[0]));
  // A close, or a reset when the kernel still held bytes the engine had not read.
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnAGWDown") || events.Has("OnAGWError"); }))
      << events.Names();
  EXPECT_FALSE(link.Active());

  events.Clear();
  link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnAGWError"); })) << events.Names();
  EXPECT_FALSE(link.Active());

  ASSERT_TRUE(RestartEngine(engines[0]));
  events.Clear();
  link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnVersion"); })) << events.Names();
  EXPECT_TRUE(link.Active());
  link.SetRegister(true);
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnRegister"); })) << events.Names();
  EXPECT_TRUE(link.Register());
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnPortFrames"); })) << events.Names();
  EXPECT_EQ(link.PortMax, 1);
}

}  // namespace
}  // namespace ravelin::test
