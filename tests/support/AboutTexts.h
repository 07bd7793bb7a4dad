// The about box as the tests show it, headless and in a real window: the texts an application
// gives, the package's own icon, and where in the box (its client coordinates) each text is drawn.
#pragma once

#include <vector>

#include "Golden.h"
#include "ravelin/AboutDlg.h"

namespace ravelin::test {

// Registers the package (for its icon) and fills Dlg.
void FillAboutDlg(TAboutDlg& Dlg);

// The four labels' rows inside Panel1, right of the icon, and the OK button's face.
extern const std::vector<TextArea> kAboutTexts;

// The reference image of the filled box, in tests/data.
inline constexpr const char* kAboutShot = "about/about_box.png";

}  // namespace ravelin::test
