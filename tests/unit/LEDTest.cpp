#include "ravelin/LED.h"

#include <gtest/gtest.h>

#include <vector>

#include "Golden.h"
#include "LoopFixture.h"
#include "ravelin/framework/FormFile.h"

namespace ravelin::test {
namespace {

TColor Plain(TColor Color) {
  return static_cast<TColor>(ColorToRGB(Color));
}

// The lamp sits on a parent of a colour no lamp uses, so "background kept" is plain to see.
class LEDTest : public LoopFixture {
 protected:
  LEDTest() {
    parent.SetBounds(0, 0, 40, 40);
    parent.SetColor(clAqua);
    led = new TLED(&parent);
    led->SetParent(&parent);
    loop.Poll();
  }
  const TBitmap& Render() {
    led->Repaint();
    return led->Surface();
  }
  void Opaque(TBevelCut Outer, TBevelCut Inner, TBevelWidth Width) {
    led->SetTransparent(false);
    led->SetBevelOuter(Outer);
    led->SetBevelInner(Inner);
    led->SetBevelWidth(Width);
  }

  TCustomControl parent;
  TLED* led = nullptr;
};

TEST_F(LEDTest, StartsAsASmallRoundOffLamp) {
  EXPECT_EQ(led->BoundsRect(), Rect(0, 0, 15, 15));
  EXPECT_EQ(led->LEDType(), ltRound);
  EXPECT_FALSE(led->LEDOn());
  EXPECT_TRUE(led->Transparent());
  EXPECT_FALSE(led->ToggleOnClick());
  EXPECT_EQ(led->BevelOuter(), bvNone);
  EXPECT_EQ(led->BevelInner(), bvNone);
  EXPECT_EQ(led->BevelWidth(), 1);
  EXPECT_EQ(led->LEDInterval(), 0);
  EXPECT_FALSE(led->Blinking());
  EXPECT_EQ(led->LEDBkGndCol(), clBtnFace);
  EXPECT_EQ(led->LEDOnCol(), clRed);
  EXPECT_EQ(led->LEDOffCol(), clMaroon);
  EXPECT_EQ(led->LEDBorderCol(), clGray);
}

TEST_F(LEDTest, RoundLampOffAndOn) {
  const TBitmap& off = Render();
  EXPECT_TRUE(MatchesGolden(off, "led/round_off.png"));
  EXPECT_EQ(off.Pixel(0, 0), clAqua);   // corners keep what lies under the lamp
  EXPECT_EQ(off.Pixel(7, 0), clGray);   // border on the top row
  EXPECT_EQ(off.Pixel(14, 7), clGray);  // last column inside, nothing drawn beyond
  EXPECT_EQ(off.Pixel(7, 10), clMaroon);
  EXPECT_EQ(off.Pixel(4, 4), clGray);  // the glint of an unlit lamp

  led->SetLEDOn(true);  // paints at once
  const TBitmap& on = led->Surface();
  EXPECT_TRUE(MatchesGolden(on, "led/round_on.png"));
  EXPECT_EQ(on.Pixel(7, 10), clRed);
  EXPECT_EQ(on.Pixel(4, 4), clWhite);
  EXPECT_EQ(on.Pixel(7, 7), clRed);  // the glint is only the upper-left part of its ellipse
}

TEST_F(LEDTest, RaisedBevelWithMarginInsetsTheLamp) {
  Opaque(bvRaised, bvNone, 2);
  led->SetLEDBorderCol(clNavy);
  led->SetLEDOn(true);
  const TBitmap& image = Render();
  EXPECT_TRUE(MatchesGolden(image, "led/raised_round_on.png"));
  const TColor light = Plain(clBtnHighlight), dark = Plain(clBtnShadow), face = Plain(clBtnFace);
  EXPECT_EQ(image.Pixel(0, 0), light);
  EXPECT_EQ(image.Pixel(1, 7), light);
  EXPECT_EQ(image.Pixel(14, 0), dark);  // the shadow owns the top-right corner
  EXPECT_EQ(image.Pixel(13, 13), dark);
  EXPECT_EQ(image.Pixel(2, 2), face);
  EXPECT_EQ(image.Pixel(3, 7), face);  // the margin
  EXPECT_EQ(image.Pixel(4, 7), clNavy);
  EXPECT_EQ(image.Pixel(10, 7), clNavy);
  EXPECT_EQ(image.Pixel(11, 7), face);
  EXPECT_EQ(image.Pixel(7, 3), face);
  EXPECT_EQ(image.Pixel(7, 4), clNavy);

  // A lowered bevel swaps the pair.
  led->SetBevelOuter(bvLowered);
  EXPECT_EQ(Render().Pixel(0, 0), dark);
  EXPECT_EQ(Render().Pixel(14, 14), light);

  // An arrow is inset by the bevel width once more: here into (6, 6, 9, 9).
  led->SetLEDType(ltUp);
  const TBitmap& arrow = Render();
  EXPECT_EQ(arrow.Pixel(7, 6), clNavy);  // apex at the middle of the top
  EXPECT_EQ(arrow.Pixel(7, 5), face);
  EXPECT_EQ(arrow.Pixel(5, 8), face);
  EXPECT_EQ(arrow.Pixel(6, 8), clNavy);
}

TEST_F(LEDTest, TransparentLampDrawsNoBevelButArrowsStillShrink) {
  led->SetBevelOuter(bvRaised);
  led->SetBevelWidth(2);
  const TBitmap& round = Render();
  EXPECT_EQ(round.Pixel(0, 0), clAqua);
  EXPECT_EQ(round.Pixel(7, 0), clGray);  // the lamp fills the client area

  // Each arrow into (2, 2, 13, 13): its three corners in the border colour, the pixel just past
  // each corner untouched, and the inside filled.
  const struct {
    TLEDType type;
    std::vector<TPoint> corners, beyond;
    TPoint inside;
  } arrows[] = {
      {ltLeft, {{2, 7}, {12, 2}, {12, 13}}, {{1, 7}, {13, 2}, {12, 14}}, {8, 7}},
      {ltRight, {{13, 7}, {2, 2}, {2, 13}}, {{14, 7}, {1, 2}, {2, 14}}, {6, 7}},
      {ltUp, {{7, 2}, {2, 12}, {13, 12}}, {{7, 1}, {1, 12}, {14, 12}}, {7, 9}},
      {ltDown, {{7, 13}, {2, 2}, {13, 2}}, {{7, 14}, {1, 2}, {7, 1}}, {7, 5}},
  };
  for (const auto& a : arrows) {
    SCOPED_TRACE(testing::Message() << "type " << a.type);
    led->SetLEDType(a.type);
    const TBitmap& arrow = Render();
    for (const TPoint& p : a.corners) EXPECT_EQ(arrow.Pixel(p.X, p.Y), clGray) << p.X << "," << p.Y;
    for (const TPoint& p : a.beyond) EXPECT_EQ(arrow.Pixel(p.X, p.Y), clAqua) << p.X << "," << p.Y;
    EXPECT_EQ(arrow.Pixel(a.inside.X, a.inside.Y), clMaroon);
  }

  // Whatever the surface held stays under a transparent lamp when it changes state.
  led->Canvas().SetPixel(0, 0, clYellow);
  led->SetLEDOn(true);
  EXPECT_EQ(led->Surface().Pixel(0, 0), clYellow);
  EXPECT_EQ(led->Surface().Pixel(7, 5), clRed);
}

TEST_F(LEDTest, RectangleFrameFollowsTheBevels) {
  struct Case {
    TBevelCut Inner, Outer;
    TColor TopLeft, BottomRight;
  };
  const Case cases[] = {
      {bvLowered, bvNone, clWhite, clBlack}, {bvRaised, bvNone, clBlack, clWhite},
      {bvNone, bvLowered, clWhite, clBlack}, {bvNone, bvNone, clBlack, clWhite},
      {bvNone, bvRaised, clBlack, clWhite},  {bvSpace, bvLowered, clMaroon, clMaroon},
  };
  led->SetLEDType(ltRect);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "inner " << c.Inner << ", outer " << c.Outer);
    led->SetBevelInner(c.Inner);
    led->SetBevelOuter(c.Outer);
    const TBitmap& image = Render();
    EXPECT_EQ(image.Pixel(0, 0), c.TopLeft);
    EXPECT_EQ(image.Pixel(0, 13), c.TopLeft);
    EXPECT_EQ(image.Pixel(14, 14), c.BottomRight);
    EXPECT_EQ(image.Pixel(14, 0), c.BottomRight);
    EXPECT_EQ(image.Pixel(1, 1), clMaroon);
    EXPECT_EQ(image.Pixel(13, 13), clMaroon);
  }
}

TEST_F(LEDTest, SettingTheStateNeverFiresOnChangeAndRepeatsDoNotPaint) {
  int changes = 0;
  led->OnChange = [&](TObject*, bool) { ++changes; };
  Render();
  led->Canvas().SetPixel(7, 7, clYellow);
  led->SetLEDOn(false);  // unchanged: no paint
  EXPECT_EQ(led->Surface().Pixel(7, 7), clYellow);
  led->SetLEDOn(true);
  EXPECT_EQ(led->Surface().Pixel(7, 7), clRed);
  EXPECT_EQ(changes, 0);

  // Nothing is drawn while the parent is still being built.
  parent.SetControlState(TControlState{csCreating});
  led->Canvas().SetPixel(7, 7, clYellow);
  led->SetLEDOn(false);
  EXPECT_EQ(led->Surface().Pixel(7, 7), clYellow);
}

TEST_F(LEDTest, BlinksInVirtualTime) {
  std::vector<bool> states;
  led->OnChange = [&](TObject* Sender, bool IsOn) {
    EXPECT_EQ(Sender, led);
    states.push_back(IsOn);
  };
  led->SetLEDInterval(500);
  EXPECT_TRUE(led->Blinking());
  loop.Advance(1000ms);
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  loop.Advance(500ms);
  EXPECT_TRUE(led->LEDOn());
  EXPECT_EQ(led->Surface().Pixel(7, 10), clRed);  // each tick paints

  led->SetLEDInterval(200);  // the same timer, a new period
  loop.Advance(1000ms);
  EXPECT_EQ(states.size(), 8u);

  led->SetLEDInterval(0);  // stops in whatever state it is
  EXPECT_FALSE(led->Blinking());
  const bool state = led->LEDOn();
  loop.Advance(5000ms);
  EXPECT_EQ(states.size(), 8u);
  EXPECT_EQ(led->LEDOn(), state);

  // Freeing a blinking lamp frees its timer.
  led->SetLEDInterval(100);
  delete led;
  loop.Advance(1000ms);
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

TEST_F(LEDTest, LeftClickTogglesOnlyWhenAsked) {
  std::vector<bool> states;
  led->OnChange = [&](TObject*, bool IsOn) { states.push_back(IsOn); };
  led->SendMouseDown(mbLeft, {}, 5, 5);
  led->SendMouseUp(mbLeft, {}, 5, 5);
  EXPECT_FALSE(led->LEDOn());
  led->SetToggleOnClick(true);
  led->SendMouseDown(mbRight, {}, 5, 5);
  led->SendMouseUp(mbRight, {}, 5, 5);
  EXPECT_FALSE(led->LEDOn());
  led->SendMouseDown(mbLeft, {}, 5, 5);
  EXPECT_TRUE(led->LEDOn());
  EXPECT_EQ(led->Surface().Pixel(7, 10), clRed);
  led->SendMouseDown(mbLeft, {}, 5, 5);
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(LEDTest, PublishedProperties) {
  const std::vector<std::string> expected = {
      "Left",        "Top",      "Width",       "Height",       "Align",      "Anchors",
      "Hint",        "ShowHint", "OnClick",     "BevelOuter",   "BevelInner", "BevelWidth",
      "LEDBkGndCol", "LEDOnCol", "LEDOffCol",   "LEDBorderCol", "LEDOn",      "ToggleOnClick",
      "Transparent", "LEDType",  "LEDInterval", "OnChange"};
  EXPECT_EQ(PropertyNames(*led), expected);
  EXPECT_EQ(GetPropValue(*led, "LEDBkGndCol"), "clBtnFace");
  EXPECT_EQ(GetPropValue(*led, "Anchors"), "[akLeft, akTop]");
  SetPropValue(*led, "LEDType", "ltRight");
  SetPropValue(*led, "LEDOnCol", "$0000FF00");
  SetPropValue(*led, "BevelWidth", "5");
  EXPECT_EQ(led->LEDType(), ltRight);
  EXPECT_EQ(led->LEDOnCol(), clLime);
  EXPECT_THROW(SetPropValue(*led, "BevelWidth", "6"), EPropertyError);
  EXPECT_THROW(SetPropValue(*led, "LEDInterval", "-1"), EPropertyError);
  EXPECT_EQ(led->BevelWidth(), 5);
  // From code, a value outside the range is taken as the nearest end.
  led->SetBevelWidth(9);
  EXPECT_EQ(led->BevelWidth(), 5);
  led->SetLEDInterval(-20);
  EXPECT_EQ(led->LEDInterval(), 0);
}

TEST_F(LEDTest, AFormFileStartsBlinkingOnceLoaded) {
  std::vector<bool> states;
  led->OnChange = [&](TObject*, bool IsOn) { states.push_back(IsOn); };
  ReadComponentText("object LED1: TLED\n  LEDInterval = 250\n  LEDOn = True\nend\n", *led);
  EXPECT_TRUE(led->Blinking());
  loop.Advance(500ms);
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace ravelin::test
