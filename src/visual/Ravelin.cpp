#include "ravelin/Ravelin.h"

namespace ravelin {

void RegisterPackage() {
  // LEAD: with AGWAPI.h merged, include it in Ravelin.h and call RegisterAGWAPI() first here.
  RegisterAboutDlg();
  RegisterLED();
}

}  // namespace ravelin
