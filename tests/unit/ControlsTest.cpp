#include "ravelin/framework/Controls.h"

#include <gtest/gtest.h>

#include "LoopFixture.h"

namespace ravelin::test {
namespace {

// Paints its client area in one colour and counts its paints.
class Swatch : public TCustomControl {
 public:
  explicit Swatch(TComponent* AOwner, TColor AFill) : TCustomControl(AOwner), Fill(AFill) {}
  int Paints = 0;
  TColor Fill;

 protected:
  void Paint() override {
    ++Paints;
    Canvas().Brush.Color = Fill;
    Canvas().FillRect(ClientRect());
  }
};

class Dot : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override { Canvas().SetPixel(0, 0, clRed); }
};

using ControlsTest = LoopFixture;

TEST_F(ControlsTest, ParentsOwnersAndAlignment) {
  auto host = std::make_unique<TWinControl>();
  host->SetBounds(0, 0, 100, 80);
  auto* top = new TControl(host.get());
  top->SetHeight(10);
  top->SetAlign(alTop);
  top->SetParent(host.get());
  auto* rest = new TControl(host.get());
  rest->SetAlign(alClient);
  rest->SetParent(host.get());
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 100, 10));
  EXPECT_EQ(rest->BoundsRect(), Rect(0, 10, 100, 80));
  host->SetBounds(0, 0, 50, 40);
  EXPECT_EQ(rest->BoundsRect(), Rect(0, 10, 50, 40));
  EXPECT_EQ(host->ControlAtPos({5, 5}), top);
  EXPECT_EQ(host->ControlAtPos({5, 50}), nullptr);

  // A control cannot be put inside its own child; a freed child leaves its parent's list.
  auto* inner = new TWinControl(host.get());
  inner->SetParent(host.get());
  host->SetParent(inner);
  EXPECT_EQ(host->Parent(), nullptr);
  delete top;
  EXPECT_EQ(host->ControlCount(), 2);
  // Freeing the owner frees the rest; a parent freed first leaves orphans, not dangling pointers.
  auto orphanParent = std::make_unique<TWinControl>();
  auto orphan = std::make_unique<TControl>();
  orphan->SetParent(orphanParent.get());
  orphanParent.reset();
  EXPECT_EQ(orphan->Parent(), nullptr);
}

TEST_F(ControlsTest, ClickNeedsLeftPressAndReleaseInside) {
  TControl c;
  c.SetBounds(0, 0, 10, 10);
  int clicks = 0;
  c.OnClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &c);
    ++clicks;
  };
  c.SendMouseDown(mbLeft, {}, 2, 2);
  c.SendMouseUp(mbLeft, {}, 3, 3);
  c.SendMouseDown(mbLeft, {}, 2, 2);
  c.SendMouseUp(mbLeft, {}, 30, 3);  // released outside
  c.SendMouseDown(mbRight, {}, 2, 2);
  c.SendMouseUp(mbRight, {}, 2, 2);
  c.SetEnabled(false);
  c.SendMouseDown(mbLeft, {}, 2, 2);
  c.SendMouseUp(mbLeft, {}, 2, 2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, InvalidateCoalescesAndComposesChildren) {
  auto parent = std::make_unique<Swatch>(nullptr, clBlue);
  parent->SetBounds(0, 0, 8, 8);
  auto* child = new Swatch(parent.get(), clLime);
  child->SetBounds(2, 2, 3, 3);
  child->SetParent(parent.get());
  auto* dot = new Dot(parent.get());
  dot->SetBounds(6, 6, 2, 2);
  dot->SetParent(parent.get());
  loop.Poll();
  const int before = parent->Paints;
  parent->Invalidate();
  parent->Invalidate();
  EXPECT_EQ(parent->Paints, before);
  loop.Poll();
  EXPECT_EQ(parent->Paints, before + 1);

  parent->RepaintAll();
  const TBitmap shot = PaintToBitmap(*parent);
  EXPECT_EQ(shot.Pixel(0, 0), clBlue);
  EXPECT_EQ(shot.Pixel(2, 2), clLime);
  EXPECT_EQ(shot.Pixel(4, 4), clLime);
  EXPECT_EQ(shot.Pixel(5, 5), clBlue);  // right and bottom edges exclusive
  EXPECT_EQ(shot.Pixel(6, 6), clRed);
  EXPECT_EQ(shot.Pixel(7, 7), clBlue);

  // Nothing paints while a control it sits in is still being built.
  parent->SetControlState(TControlState{csCreating});
  const int childPaints = child->Paints;
  child->Repaint();
  EXPECT_EQ(child->Paints, childPaints);
}

TEST_F(ControlsTest, OutsizedBoundsAreClampedAndStayCheapToPaint) {
  // Bounds can come from a form file, which is outside input.
  Swatch parent(nullptr, clBlue);
  parent.SetBounds(0, 0, 20, 20);
  auto* child = new Swatch(&parent, clLime);
  child->SetParent(&parent);
  SetPropValue(*child, "Left", "2147483647");
  SetPropValue(*child, "Width", "2147483647");
  child->SetHeight(30);
  SetPropValue(parent, "Height", "2000000000");
  EXPECT_EQ(child->Left(), kMaxCoordinate);
  EXPECT_EQ(child->Width(), kMaxCoordinate);
  EXPECT_EQ(parent.Surface().Height(), kMaxSurfaceSide);
  child->SetLeft(-1000);  // its surface covers the start, so the parent shows it
  parent.RepaintAll();
  TBitmap shot(20, 20);
  parent.PaintTo(shot, 0, 0);
  EXPECT_EQ(shot.Pixel(10, 10), clLime);
}

TEST(ControlProperties, PublishedBounds) {
  TControl c;
  SetPropValue(c, "Width", "15");
  SetPropValue(c, "left", "3");
  EXPECT_EQ(c.BoundsRect(), Rect(3, 0, 18, 0));
  EXPECT_EQ(GetPropValue(c, "Width"), "15");
}

}  // namespace
}  // namespace ravelin::test
