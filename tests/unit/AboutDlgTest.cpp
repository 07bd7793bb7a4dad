#include "ravelin/AboutDlg.h"

#include <gtest/gtest.h>

#include <map>

#include "AboutTexts.h"
#include "Golden.h"
#include "HeadlessScreen.h"
#include "LoopFixture.h"
#include "ravelin/AboutForm.h"
#include "ravelin/framework/FormFile.h"

namespace ravelin::test {
namespace {

// What the box showed: each control's caption and bounds by name, and the form's own.
struct Seen {
  std::string Caption;
  TRect Bounds;
  std::map<std::string, std::pair<std::string, TRect>> Controls;
  bool HasPicture = false;
};

class AboutDlgTest : public LoopFixture {
 protected:
  AboutDlgTest() {
    screen.Backend.OnShow = [this](TForm& Form, const TBitmap&) {
      seen.Caption = Form.Caption();
      seen.Bounds = Form.BoundsRect();
      for (int i = 0; i < Form.ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Form.Components(i)))
          seen.Controls[c->Name()] = {c->Caption(), c->BoundsRect()};
      seen.HasPicture = static_cast<TAboutBox&>(Form).Image1->Picture.Graphic() != nullptr;
    };
  }

  HeadlessScreen screen;
  Seen seen;
};

// Every control of the box where the layout puts it, before any caption is replaced.
const std::map<std::string, TRect> kDesigned = {
    {"Panel1", Rect(8, 8, 289, 145)},     {"ProductName", Rect(64, 8, 132, 21)},
    {"Copyright", Rect(64, 40, 108, 53)}, {"Programmer", Rect(64, 72, 123, 85)},
    {"Website", Rect(64, 104, 108, 117)}, {"Panel2", Rect(8, 8, 58, 58)},
    {"Image1", Rect(1, 1, 49, 49)},       {"OKButton", Rect(111, 152, 186, 177)},
};

TEST_F(AboutDlgTest, EmptyTextsShowTheLaidOutBoxAndEnterClosesIt) {
  TAboutDlg dlg;
  const int owned = Application().ComponentCount();
  screen.Backend.PressKey(VK_RETURN);
  dlg.Execute();
  EXPECT_EQ(screen.Backend.LastResult(), mrOk);
  EXPECT_EQ(Application().ComponentCount(), owned);  // the box is gone again

  EXPECT_EQ(seen.Caption, "");
  EXPECT_EQ(seen.Bounds, Rect(364, 293, 660, 475));  // 296 x 182, centred on 1024 x 768
  // The labels fit their (empty) texts where the layout put them: one line each.
  const std::int32_t line = FontMetrics(TAboutBox().Font).Height;
  for (const auto& [name, designed] : kDesigned) {
    SCOPED_TRACE(name);
    const auto& [caption, bounds] = seen.Controls[name];
    EXPECT_EQ(caption, name == "OKButton" ? "OK" : "");
    EXPECT_EQ(Point(bounds.Left, bounds.Top), Point(designed.Left, designed.Top));
    if (name == "ProductName" || name == "Copyright" || name == "Programmer" || name == "Website")
      EXPECT_EQ(bounds.Height(), line);
    else
      EXPECT_EQ(bounds, designed);
  }
  EXPECT_FALSE(seen.HasPicture);
}

// The texts as a user sees them, with the package's own icon: the box matches its reference
// image, the text loosely (ink in each label's area), all else exactly.
TEST_F(AboutDlgTest, TheBoxShowsItsTextsAndIcon) {
  TAboutDlg dlg;
  FillAboutDlg(dlg);
  ASSERT_FALSE(dlg.Icon()->Empty());
  dlg.Execute();
  EXPECT_TRUE(MatchesTextLayout(screen.Backend.LastShot(), kAboutShot, kAboutTexts));
  // Each label grew to its text; "Programmer:" is wider than its label and stands on a line of
  // its own, the callsign below it.
  const TFont font = TAboutBox().Font;
  EXPECT_GE(seen.Controls["Copyright"].second.Width(), TextExtent(font, dlg.CopyRight).cx);
  EXPECT_EQ(seen.Controls["Programmer"].second.Height(), 2 * FontMetrics(font).Height);
  EXPECT_GE(seen.Controls["Website"].second.Width(), TextExtent(font, dlg.WebSite).cx);
}

TEST_F(AboutDlgTest, TextsAndIconReplaceThePlaceholdersAndOkCloses) {
  TAboutDlg dlg;
  dlg.Title = "About Ravelin";
  dlg.ProductName = "Ravelin 0.1";
  dlg.CopyRight = "(c) 2026 'Kestrel'";
  dlg.Programmer = "G4ABC";
  dlg.WebSite = "https://example.org/ravelin";
  {
    TBitmap image(32, 32);
    image.Canvas().Brush.Color = clLime;
    image.Canvas().FillRect(Rect(0, 0, 32, 32));
    TIcon icon;
    icon.SetImage(image);
    dlg.SetIcon(&icon);
  }  // the caller's icon goes; the component keeps its copy
  ASSERT_EQ(dlg.Icon()->Width(), 32);

  screen.Backend.ClickControl("OKButton");
  dlg.Execute();
  EXPECT_EQ(screen.Backend.LastResult(), mrOk);
  EXPECT_EQ(seen.Caption, "About Ravelin");
  EXPECT_EQ(seen.Controls["ProductName"].first, "Ravelin 0.1");
  EXPECT_EQ(seen.Controls["Copyright"].first, "(c) 2026 'Kestrel'");
  EXPECT_EQ(seen.Controls["Programmer"].first, "G4ABC");
  EXPECT_EQ(seen.Controls["Website"].first, "https://example.org/ravelin");
  // The icon sits centred in the image: Panel1 + Panel2 + Image1 = (17, 17), then 8 in.
  const TBitmap& shot = screen.Backend.LastShot();
  EXPECT_EQ(shot.Pixel(25, 25), clLime);
  EXPECT_EQ(shot.Pixel(56, 56), clLime);
  EXPECT_NE(shot.Pixel(24, 24), clLime);
  EXPECT_NE(shot.Pixel(57, 57), clLime);

  dlg.SetIcon(nullptr);
  EXPECT_TRUE(dlg.Icon()->Empty());
}

// The box belongs to the application while it shows, beside whatever else the application owns:
// its own about form, often named so, or a box already showing.
TEST_F(AboutDlgTest, ExecuteWorksWhateverTheApplicationOwns) {
  const int owned = Application().ComponentCount();
  std::vector<std::unique_ptr<TComponent>> own;
  for (const char* name : {"AboutBox", "aboutbox_1"}) {
    own.push_back(std::make_unique<TComponent>(&Application()));
    own.back()->SetName(name);
  }
  TAboutDlg outer, inner;
  outer.Title = "outer";
  inner.Title = "inner";
  std::vector<std::string> shown;
  screen.Backend.OnShow = [&](TForm& Form, const TBitmap&) { shown.push_back(Form.Caption()); };
  screen.Backend.Call([&](TForm&) { inner.Execute(); });
  EXPECT_NO_THROW(outer.Execute());
  EXPECT_EQ(shown, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_EQ(own[0]->Name(), "AboutBox");
  own.clear();
  EXPECT_EQ(Application().ComponentCount(), owned);
}

// The settings of the layout beyond captions and bounds, and the placeholders Execute replaces.
TEST_F(AboutDlgTest, TheBoxCarriesItsDesignedSettings) {
  TAboutBox box;
  EXPECT_EQ(box.Caption(), "About");
  EXPECT_EQ(box.BorderStyle, bsDialog);
  EXPECT_EQ(box.Position, poScreenCenter);
  EXPECT_EQ(box.Font.Name, "MS Sans Serif");
  EXPECT_EQ(box.Font.Height, -11);
  EXPECT_EQ(box.ClientRect(), Rect(0, 0, 296, 182));
  EXPECT_EQ(box.Panel1->BevelInner(), bvRaised);
  EXPECT_EQ(box.Panel1->BevelOuter(), bvLowered);
  EXPECT_EQ(box.Panel2->BevelInner(), bvNone);
  EXPECT_EQ(box.Panel2->BevelOuter(), bvLowered);
  const struct {
    TLabel* label;
    const char* caption;
    bool wrap;
  } labels[] = {{box.ProductName, "Product Name", false},
                {box.Copyright, "Copyright", false},
                {box.Programmer, "Programmer:", true},
                {box.Website, "WebSite:", true}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.caption);
    EXPECT_EQ(l.label->Parent(), box.Panel1);
    EXPECT_EQ(l.label->Caption(), l.caption);
    EXPECT_EQ(l.label->WordWrap(), l.wrap);
  }
  EXPECT_EQ(box.Panel2->Parent(), box.Panel1);
  EXPECT_EQ(box.Image1->Parent(), box.Panel2);
  EXPECT_EQ(box.Image1->Align(), alClient);
  EXPECT_TRUE(box.Image1->Center);
  EXPECT_FALSE(box.Image1->IncrementalDisplay);
  EXPECT_EQ(box.OKButton->Parent(), &box);
  EXPECT_TRUE(box.OKButton->Default);
  EXPECT_EQ(box.OKButton->ModalResult, mrOk);
  box.OKButtonClick(box.OKButton);
  EXPECT_EQ(box.ModalResult(), mrOk);
  for (const auto& [name, designed] : kDesigned) {
    auto* control = dynamic_cast<TControl*>(box.FindComponent(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->BoundsRect(), designed) << name;
  }
}

// Showing fails at once.
class BrokenScreen : public TWindowBackend {
 public:
  TPoint ScreenSize() const override { return {640, 480}; }
  void RunModal(TForm&) override { throw std::runtime_error("no display"); }
};

TEST_F(AboutDlgTest, TheBoxIsFreedWhenShowingFails) {
  BrokenScreen broken;
  TWindowBackend* previous = SetWindowBackend(&broken);
  TAboutDlg dlg;
  const int owned = Application().ComponentCount();
  EXPECT_THROW(dlg.Execute(), std::runtime_error);
  EXPECT_EQ(Application().ComponentCount(), owned);
  SetWindowBackend(previous);
}

TEST_F(AboutDlgTest, PropertiesGoToAFormFileAndBack) {
  TAboutDlg dlg;
  dlg.SetName("AboutDlg1");
  dlg.Title = "T";
  dlg.WebSite = "w";
  TBitmap image(2, 2);
  image.SetPixel(1, 1, clRed, 200);
  TIcon icon;
  icon.SetImage(image);
  dlg.SetIcon(&icon);
  EXPECT_EQ(PropertyNames(dlg), (std::vector<std::string>{"Title", "ProductName", "CopyRight",
                                                          "Programmer", "WebSite", "Icon"}));

  const std::string text = WriteComponentText(dlg);
  TAboutDlg back;
  ReadComponentText(text, back);
  EXPECT_EQ(back.Title, "T");
  EXPECT_EQ(back.WebSite, "w");
  EXPECT_EQ(back.Icon()->Image(), image);
  // Bytes that are no image are refused like any other bad value.
  EXPECT_THROW(SetPropValue(back, "Icon", "0102"), EPropertyError);
  EXPECT_EQ(back.Icon()->Image(), image);
  SetPropValue(back, "Icon", "");
  EXPECT_TRUE(back.Icon()->Empty());
}

}  // namespace
}  // namespace ravelin::test
