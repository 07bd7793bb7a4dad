// Ravelin, the package: pulls in every unit and puts its components on the palette.
//
// Units listed in the package: ReqLib32, LED, AboutDlg, AGWAPI; pulled in by them: AGWL2,
// L2Digi, L2Beacon, HexStr, AboutForm. The plain objects (TL2, TL2Digi, TL2Beacon) are made in
// code, or by TAGWAPI, and are not registered.
#pragma once

#include <string_view>

#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"
#include "ravelin/AboutDlg.h"
#include "ravelin/AboutForm.h"
#include "ravelin/HexStr.h"
#include "ravelin/L2Beacon.h"
#include "ravelin/L2Digi.h"
#include "ravelin/LED.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

inline constexpr std::string_view PackageDescription =
    "Ravelin: components for packet radio through an AGW Packet Engine";

// The package's icon, a resource (FindResource) once the package is registered.
inline constexpr std::string_view MainIconName = "MAINICON";

// Runs each unit's registration: one class each on the palette page "Kestrel", and the package's
// resources (TAboutDlg's palette glyph "TABOUTDLG" and the icon MainIconName). Nothing else
// happens at start-up; running it again changes nothing.
void RegisterPackage();

}  // namespace ravelin
