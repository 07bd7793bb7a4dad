#include "ravelin/framework/Forms.h"

#include <gtest/gtest.h>

#include "HeadlessScreen.h"
#include "LoopFixture.h"
#include "ravelin/framework/StdCtrls.h"

namespace ravelin::test {
namespace {

// A dialog with an OK button (default) and a Cancel button on a panel.
class Dialog : public TForm {
 public:
  Dialog() {
    SetBounds(0, 0, 200, 100);
    Position = poScreenCenter;
    panel = new TPanel(this);
    panel->SetBounds(0, 0, 200, 60);
    panel->SetParent(this);
    ok = new TButton(this);
    ok->SetName("OK");
    ok->SetBounds(10, 10, 75, 25);
    ok->Default = true;
    ok->ModalResult = mrOk;
    ok->SetParent(panel);
    cancel = new TButton(this);
    cancel->SetName("Cancel");
    cancel->SetBounds(100, 65, 75, 25);
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    cancel->SetParent(this);
  }
  TPanel* panel;
  TButton* ok;
  TButton* cancel;
};

using FormsTest = LoopFixture;

TEST_F(FormsTest, ModalFormsCloseByKeyClickOrRunningOutOfInput) {
  HeadlessScreen screen;
  Dialog dialog;
  int clicks = 0;
  dialog.ok->OnClick = [&](TObject*) { ++clicks; };

  screen.Backend.PressKey(VK_RETURN);
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dialog.BoundsRect(), Rect(412, 334, 612, 434));  // centred on 1024 x 768
  EXPECT_FALSE(dialog.Visible());

  screen.Backend.PressKey(VK_ESCAPE);
  EXPECT_EQ(dialog.ShowModal(), mrCancel);

  // A click lands on the innermost control: the OK button inside the panel.
  screen.Backend.ClickAt({20, 20});
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  screen.Backend.ClickControl("Cancel");
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(clicks, 2);

  // Clicking beside every button, or nothing at all: the form closes as its close box would.
  screen.Backend.ClickAt({150, 20});
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(screen.Backend.PendingInput(), 0u);
  EXPECT_EQ(screen.Backend.ShownCount(), 5);
}

TEST_F(FormsTest, ShowingAModalFormTwiceIsRefused) {
  HeadlessScreen screen;
  Dialog dialog;
  screen.Backend.Call([](TForm& Form) { EXPECT_THROW(Form.ShowModal(), EInvalidOperation); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  // A failing step passes through ShowModal and leaves the form hidden and showable again.
  screen.Backend.Call([](TForm&) { throw std::runtime_error("lost the display"); });
  EXPECT_THROW(dialog.ShowModal(), std::runtime_error);
  EXPECT_FALSE(dialog.Modal());
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST_F(FormsTest, ThePaintedFormShowsPanelBevelsAndAlignedChildren) {
  HeadlessScreen screen;
  Dialog dialog;
  dialog.panel->SetBevelInner(bvLowered);
  dialog.panel->SetBorderWidth(2);
  EXPECT_EQ(dialog.panel->AlignRect(), Rect(4, 4, 196, 56));
  auto* fill = new TImage(&dialog);
  fill->SetAlign(alClient);
  fill->SetParent(dialog.panel);
  EXPECT_EQ(fill->BoundsRect(), Rect(4, 4, 196, 56));

  dialog.ShowModal();
  const TBitmap& shot = screen.Backend.LastShot();
  const TColor light = static_cast<TColor>(ColorToRGB(clBtnHighlight));
  const TColor dark = static_cast<TColor>(ColorToRGB(clBtnShadow));
  EXPECT_EQ(shot.Pixel(0, 0), light);  // outer bevel raised
  EXPECT_EQ(shot.Pixel(199, 59), dark);
  EXPECT_EQ(shot.Pixel(3, 3), dark);  // inner bevel lowered, inside the border
  EXPECT_EQ(shot.Pixel(196, 10), light);
  EXPECT_EQ(shot.Pixel(10, 10), clBlack);  // the default button's outer frame
  EXPECT_EQ(shot.Pixel(11, 11), light);
}

TEST(Label, WrapsWordsToItsWidthAndFitsItsText) {
  TLabel label;
  const auto width = [&](const char* Text) { return TextExtent(label.Font, Text).cx; };
  const std::int32_t line = FontMetrics(label.Font).Height;
  label.SetAutoSize(false);
  label.SetWidth(width("three four"));
  struct Case {
    bool Wrap;
    const char* Caption;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {false, "", {}},
      {false, "one two three four", {"one two three four"}},
      {true, "one two three four", {"one two", "three four"}},
      {true, "averyveryverylongword x", {"averyveryverylongword", "x"}},
      {true, "a\r\nb  c\n\nd", {"a", "b c", "", "d"}},
      {false, "a\r\nb", {"a", "b"}},
  };
  for (const Case& c : cases) {
    label.SetWordWrap(c.Wrap);
    label.SetCaption(c.Caption);
    EXPECT_EQ(label.Lines(), c.Lines) << c.Caption;
  }

  // AutoSize fits the label to its text at the next caption; with word wrap the width stays the
  // limit, widening only for a word too long for it.
  label.SetAutoSize(true);
  label.SetWordWrap(false);
  label.SetCaption("one two three four");
  EXPECT_EQ(label.BoundsRect(), Rect(0, 0, width("one two three four"), line));
  label.SetWordWrap(true);
  label.SetWidth(width("three four"));
  label.SetCaption("one two three four x");
  EXPECT_EQ(label.BoundsRect(), Rect(0, 0, width("three four"), 3 * line));
  label.SetCaption("averyveryverylongword x");
  EXPECT_EQ(label.BoundsRect(), Rect(0, 0, width("averyveryverylongword"), 2 * line));
  label.SetCaption("");
  EXPECT_EQ(label.Height(), line);
}

}  // namespace
}  // namespace ravelin::test
