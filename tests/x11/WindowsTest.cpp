#include <gtest/gtest.h>

#include "AboutTexts.h"
#include "DesktopFixture.h"
#include "Golden.h"
#include "ravelin/LED.h"
#include "ravelin/framework/StdCtrls.h"

namespace ravelin::test {
namespace {

using Windows = DesktopFixture;

TEST_F(Windows, TheAboutBoxShowsCentredWithItsTitleAndTextsRepaintsAndEnterClosesIt) {
  TAboutDlg dlg;
  FillAboutDlg(dlg);
  bool covered = false, pressed = false;
  Every20ms([&] {
    const unsigned long window = probe->FindWindow("About Ravelin");
    if (window == 0) return false;
    const TBitmap shot = probe->Grab(window);
    if (InkBox(shot, kAboutTexts[0].Area).IsEmpty()) return false;  // not drawn (again) yet
    EXPECT_TRUE(MatchesTextLayout(shot, kAboutShot, kAboutTexts));
    if (!covered) {
      EXPECT_EQ(probe->Geometry(window), Rect(364, 293, 660, 475));  // 296 x 182 on 1024 x 768
      EXPECT_EQ(probe->LegacyTitle(window), "About Ravelin");
      // Uncovered again, the window must be drawn anew (nothing else would repaint it).
      probe->CoverAndUncover(window);
      covered = true;
      return false;
    }
    probe->PressKey(window, "Return");
    pressed = true;
    return true;
  });
  dlg.Execute();
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(GoneFromScreen("About Ravelin"));
}

// A dialog with a default OK button, a Yes button and a lamp blinking every 40 ms.
class Dialog : public TForm {
 public:
  Dialog() : TForm(&Application()) {
    SetCaption("Ravelin \xE2\x80\x94 dialog");  // not Latin-1: the legacy title has a '?'
    SetBounds(0, 0, 220, 80);
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    auto* ok = new TButton(this);
    ok->SetBounds(10, 45, 75, 25);
    ok->SetCaption("OK");
    ok->Default = true;
    ok->ModalResult = mrOk;
    ok->SetParent(this);
    auto* yes = new TButton(this);
    yes->SetBounds(100, 45, 75, 25);
    yes->SetCaption("Yes");
    yes->ModalResult = mrYes;
    yes->SetParent(this);
    Lamp = new TLED(this);
    Lamp->SetBounds(10, 10, 15, 15);
    Lamp->SetParent(this);
    Lamp->SetLEDInterval(40);
  }
  TLED* Lamp;
};

// What the window shows at the lamp's centre: its on colour, its off colour or something else.
int LampState(const TBitmap& Shot) {
  const TColor c = Shot.Pixel(17, 20);
  return c == clRed ? 1 : c == clMaroon ? 0 : -1;
}

TEST_F(Windows, ModalDialogsBlinkAndCloseByKeyClickOrCloseBox) {
  const struct {
    const char* Input;
    std::function<void(XProbe&, unsigned long)> Give;
    TModalResult Expected;
  } cases[] = {
      {"Enter", [](XProbe& p, unsigned long w) { p.PressKey(w, "Return"); }, mrOk},
      {"Escape", [](XProbe& p, unsigned long w) { p.PressKey(w, "Escape"); }, mrCancel},
      {"click on Yes",
       [](XProbe& p, unsigned long w) {
         p.Click(w, {137, 57});
       },
       mrYes},
      {"close box", [](XProbe& p, unsigned long w) { p.CloseBox(w); }, mrCancel},
  };
  const std::string title = "Ravelin \xE2\x80\x94 dialog";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    auto dialog = std::make_unique<Dialog>();
    bool seenOn = false, seenOff = false;
    Every20ms([&] {
      const unsigned long window = probe->FindWindow(title);
      if (window == 0) return false;
      const int lamp = LampState(probe->Grab(window));
      // Timers run during the modal loop, and what the lamp paints reaches the window.
      seenOn |= lamp == 1;
      seenOff |= lamp == 0;
      if (!seenOn || !seenOff) return false;
      EXPECT_EQ(probe->LegacyTitle(window), "Ravelin ? dialog");
      c.Give(*probe, window);
      return true;
    });
    EXPECT_EQ(dialog->ShowModal(), c.Expected);
    EXPECT_TRUE(StepsDone());
    EXPECT_TRUE(GoneFromScreen(title));
  }
}

// A main form shown without a modal loop: the program's loop serves it, a click on its button runs
// a modal about box from the click's handler (which must still hear the display), and the close
// box hides the form.
TEST_F(Windows, AMainFormRunsADialogFromAClickAndHidesOnItsCloseBox) {
  TForm main(&Application());
  main.SetCaption("Ravelin main");
  main.SetBounds(40, 30, 200, 60);
  auto* about = new TButton(&main);
  about->SetBounds(10, 10, 75, 25);
  about->SetCaption("About");
  about->SetParent(&main);
  TAboutDlg dlg;
  FillAboutDlg(dlg);
  bool aboutShown = false, aboutClosed = false;
  about->OnClick = [&](TObject*) {
    aboutShown = true;
    dlg.Execute();
    aboutClosed = true;
  };
  main.Show();
  EXPECT_TRUE(main.Visible());

  enum { Click, Confirm, Close } next = Click;
  Every20ms([&] {
    switch (next) {
      case Click:
        if (const unsigned long w = probe->FindWindow("Ravelin main")) {
          EXPECT_EQ(probe->Geometry(w), Rect(40, 30, 240, 90));
          probe->Click(w, {40, 22});
          next = Confirm;
        }
        return false;
      case Confirm:
        if (const unsigned long w = probe->FindWindow("About Ravelin")) {
          probe->PressKey(w, "Return");
          next = Close;
        }
        return false;
      case Close:
        if (!aboutClosed) return false;
        probe->CloseBox(probe->FindWindow("Ravelin main"));
        return true;
    }
    return true;
  });
  EXPECT_TRUE(WaitFor([&] { return !main.Visible(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(aboutShown);
  EXPECT_TRUE(aboutClosed);
  EXPECT_TRUE(GoneFromScreen("Ravelin main"));

  // A form freed while it shows takes its window with it.
  main.Show();
  EXPECT_NE(OnScreen("Ravelin main"), 0u);
  auto freed = std::make_unique<TForm>();
  freed->SetCaption("Ravelin freed");
  freed->Show();
  EXPECT_NE(OnScreen("Ravelin freed"), 0u);
  freed.reset();
  EXPECT_TRUE(GoneFromScreen("Ravelin freed"));
}

}  // namespace
}  // namespace ravelin::test
