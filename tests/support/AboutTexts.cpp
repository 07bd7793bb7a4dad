#include "AboutTexts.h"

#include "ravelin/Ravelin.h"
#include "ravelin/framework/ClassRegistry.h"

namespace ravelin::test {

void FillAboutDlg(TAboutDlg& Dlg) {
  RegisterPackage();
  Dlg.Title = "About Ravelin";
  Dlg.ProductName = "Ravelin 0.1";
  Dlg.CopyRight = "Copyright (c) 2026 Ravelin authors";
  Dlg.Programmer = "Programmer: G4ABC";
  Dlg.WebSite = "https://example.org/ravelin";
  Dlg.SetIcon(dynamic_cast<const TIcon*>(FindResource(MainIconName)));
}

// Panel1 sits at (8, 8) and its bevels end at 143; the labels start at x = 64 inside it.
const std::vector<TextArea> kAboutTexts = {
    {"ProductName", Rect(70, 14, 286, 46)}, {"Copyright", Rect(70, 46, 286, 78)},
    {"Programmer", Rect(70, 78, 286, 110)}, {"Website", Rect(70, 110, 286, 142)},
    {"OKButton", Rect(114, 155, 183, 174)},
};

}  // namespace ravelin::test
