#include "ravelin/Ravelin.h"

#include "ravelin/framework/ClassRegistry.h"
#include "visual/Resources.h"

namespace ravelin {

void RegisterPackage() {
  RegisterAGWAPI();
  RegisterAboutDlg();
  RegisterLED();
  auto icon = std::make_shared<TIcon>();
  icon->SetImage(PackageIconImage());
  RegisterResource(std::string(MainIconName), std::move(icon));
}

}  // namespace ravelin
