#include <gtest/gtest.h>

#include <sstream>

#include "DesktopFixture.h"
#include "Golden.h"
#include "ScriptedEngine.h"
#include "station/Input.h"
#include "station/Run.h"

namespace ravelin::test {
namespace {

using PanelWindow = DesktopFixture;

// `ravelin panel` in process, in a real window, against the scripted engine: the window appears
// with its title, the link lamp lights once the engine has answered, the close box ends it.
TEST_F(PanelWindow, TheLinkLampLightsAgainstTheEngineAndTheCloseBoxEnds) {
  ScriptedEngine engine(loop);
  engine.AnswerLikeEngine();
  const std::string port = std::to_string(engine.Port());
  const std::string title = "Ravelin panel: 127.0.0.1:" + port;
  Every20ms(
      [&] {
        const unsigned long window = probe->FindWindow(title);
        if (window == 0) return false;
        const TBitmap shot = probe->Grab(window);
        if (shot.Pixel(15, 16) != clLime) return false;              // the link lamp, lit
        EXPECT_FALSE(InkBox(shot, Rect(30, 8, 290, 26)).IsEmpty());  // and its label
        probe->CloseBox(window);
        return true;
      },
      [] { station::RequestInterrupt(); });
  station::TakeInterrupt();
  std::ostringstream out, err;
  station::Console io{out, err};
  EXPECT_EQ(station::Main({"panel", "--port", port}, io), 0) << err.str();
  EXPECT_TRUE(StepsDone());
  EXPECT_TRUE(GoneFromScreen(title));
}

}  // namespace
}  // namespace ravelin::test
