// Shows the package's about box, as an application would, with the package's own icon:
//   ravelin_about_box               in a window on the desktop (headless without a display)
//   ravelin_about_box output.png    off screen, saving a picture of the box instead
#include <cstdio>

#include "ravelin/AboutDlg.h"
#include "ravelin/Ravelin.h"
#include "ravelin/framework/ClassRegistry.h"
#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/Forms.h"

int main(int argc, char** argv) {
  using namespace ravelin;
  EventLoop loop;
  RegisterPackage();
  TAboutDlg about;
  about.Title = "About Ravelin";
  about.ProductName = "Ravelin 0.1";
  about.CopyRight = "Copyright (c) the Ravelin authors";
  // The box's last two labels wrap their words within a narrow width: short texts suit them.
  about.Programmer = "Ravelin authors";
  about.SetIcon(dynamic_cast<const TIcon*>(FindResource(MainIconName)));
  if (argc < 2) {
    about.Execute();
    return 0;
  }
  // Shown headless, the box closes at once; its picture is what a window would show.
  THeadlessBackend offScreen;
  SetWindowBackend(&offScreen);
  about.Execute();
  if (!offScreen.LastShot().SaveToFile(argv[1])) {
    std::fprintf(stderr, "ravelin_about_box: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
