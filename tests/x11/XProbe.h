// A second client of the test display: it finds the windows the library shows, reads their pixels
// back and sends them input, as a user and a window manager would. Windows are X ids; nothing of
// Xlib reaches the tests.
#pragma once

#include <string>

#include "ravelin/framework/Graphics.h"

struct _XDisplay;  // Xlib's Display

namespace ravelin::test {

class XProbe {
 public:
  XProbe();  // on the display DISPLAY names
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  bool Ok() const { return FDisplay != nullptr; }

  // The viewable top-level window with that title (_NET_WM_NAME, else WM_NAME); 0 when none.
  unsigned long FindWindow(const std::string& Title);
  std::string LegacyTitle(unsigned long Window);  // WM_NAME alone
  // Where the window is on the screen, and its size.
  TRect Geometry(unsigned long Window);
  // The window's pixels as the server holds them.
  TBitmap Grab(unsigned long Window);

  // Input as the server would deliver it: a key (by keysym name, "Return"), a click of the left
  // button at P (window coordinates), the window manager's close box.
  void PressKey(unsigned long Window, const char* KeySym);
  void Click(unsigned long Window, TPoint P);
  void CloseBox(unsigned long Window);
  // Lays a window of the probe's over the window and takes it away again: what was under it must
  // be drawn anew.
  void CoverAndUncover(unsigned long Window);

 private:
  ::_XDisplay* FDisplay = nullptr;
};

}  // namespace ravelin::test
