// The pictures the package carries: drawn here, in the sixteen colours of a classic palette, and
// registered by name with the package (TABOUTDLG by the about dialog's unit, MAINICON by the
// package's).
#pragma once

#include "ravelin/framework/Graphics.h"

namespace ravelin {

// TAboutDlg's palette glyph, 24 by 24: a dialog box with an information sign and a button.
TBitmap AboutDlgGlyph();
// The image of the package's icon, 32 by 32 with a transparent background: a ravelin's point with
// a mast on it, sending.
TBitmap PackageIconImage();

}  // namespace ravelin
