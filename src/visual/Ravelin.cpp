#include "ravelin/Ravelin.h"

namespace ravelin {

void RegisterPackage() {
  RegisterAGWAPI();
  RegisterAboutDlg();
  RegisterLED();
}

}  // namespace ravelin
