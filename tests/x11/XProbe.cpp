/*
 * Looks at windows and feeds them input over an X connection of its own, so it sees what has
 * reached the server, not what the program believes it drew. FindWindow turns a title into the
 * window id that the other methods take. Keys, clicks and the close box are synthetic events
 * addressed to that window, so neither focus nor the pointer's place matters. A failed connection
 * leaves FDisplay null and the methods use it unchecked, so callers test Ok() first, as
 * DesktopFixture does.
 */
#include "XProbe.h"

#include <vector>

// After the library's headers: Xlib's macros would reach into them.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace ravelin::test {

namespace {

// A window that went away between two requests is no failure of the probe: errors are counted,
// not reported, while one is in scope.
struct QuietErrors {
  explicit QuietErrors(Display* ADisplay) : display(ADisplay) {
    // Errors arrive late, so this sync lets those of earlier requests reach the old handler. The
    // handler belongs to the whole process: errors on the program's other connections are dropped
    // too while this is in scope.
    XSync(display, False);
    previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~QuietErrors() {
    // Collects the errors of the requests made in scope before the old handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
  }
  Display* display;
  XErrorHandler previous;
};

std::string Property(Display* display, Window window, Atom name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 4096 bytes are read. A missing property or one of
  // another type ends as an empty string.
  if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actual, &format, &count,
                         &after, &data) != Success ||
      data == nullptr)
    return {};
  // Only in format 8 is the count a number of bytes.
  std::string text(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
  XFree(data);
  return text;
}

// Scales one colour field to 0..255 whatever its width. With mask 0x7E0 the shift is 5 and top is
// 63, so a field of 63 gives 255 and one of 31 gives 125. An empty mask has no lowest bit for the
// loop to find, hence the early return.
int ChannelOf(unsigned long Pixel, unsigned long Mask) {
  if (Mask == 0) return 0;
  int shift = 0;
  while (((Mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = Mask >> shift;
  return static_cast<int>(((Pixel & Mask) >> shift) * 255 / top);
}

void Send(Display* display, Window window, long mask, XEvent& event) {
  XSendEvent(display, window, True, mask, &event);
  // Xlib buffers requests; unflushed, the event could stay here while the caller waits for its
  // effect.
  XFlush(display);
}

}  // namespace

// A null name means the display in DISPLAY, read at this moment.
XProbe::XProbe() : FDisplay(XOpenDisplay(nullptr)) {}

XProbe::~XProbe() {
  if (FDisplay != nullptr) XCloseDisplay(FDisplay);
}

unsigned long XProbe::FindWindow(const std::string& Title) {
  QuietErrors quiet(FDisplay);
  Window root = DefaultRootWindow(FDisplay), parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Only direct children of the root are listed, bottom of the stack first, so of two windows with
  // one title the lower is found.
  if (XQueryTree(FDisplay, root, &root, &parent, &children, &count) == 0) return 0;
  const Atom netName = XInternAtom(FDisplay, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(FDisplay, "UTF8_STRING", False);
  unsigned long found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    // A window that exists but is unmapped counts as absent, which is how a hidden form passes
    // GoneFromScreen.
    if (XGetWindowAttributes(FDisplay, children[i], &attributes) == 0 ||
        attributes.map_state != IsViewable)
      continue;
    std::string title = Property(FDisplay, children[i], netName, utf8);
    if (title.empty()) title = LegacyTitle(children[i]);
    if (title == Title) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::string XProbe::LegacyTitle(unsigned long Window) {
  return Property(FDisplay, Window, XA_WM_NAME, XA_STRING);
}

TRect XProbe::Geometry(unsigned long Window) {
  QuietErrors quiet(FDisplay);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(FDisplay, Window, &attributes) == 0) return {};
  int x = 0, y = 0;
  ::Window child = 0;
  // The attributes give a position relative to the parent; this gives the inner corner in root
  // coordinates.
  XTranslateCoordinates(FDisplay, Window, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
  return Rect(x, y, x + attributes.width, y + attributes.height);
}

TBitmap XProbe::Grab(unsigned long Window) {
  QuietErrors quiet(FDisplay);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(FDisplay, Window, &attributes) == 0) return {};
  // Fails unless the window is viewable and wholly on the screen; the result is then an empty
  // bitmap.
  XImage* image = XGetImage(FDisplay, Window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  TBitmap shot(attributes.width, attributes.height);
  const Visual* visual = attributes.visual;
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      shot.SetPixel(x, y,
                    RGBColor(static_cast<std::uint8_t>(ChannelOf(pixel, visual->red_mask)),
                             static_cast<std::uint8_t>(ChannelOf(pixel, visual->green_mask)),
                             static_cast<std::uint8_t>(ChannelOf(pixel, visual->blue_mask))));
    }
  XDestroyImage(image);
  return shot;
}

void XProbe::PressKey(unsigned long Window, const char* KeySym) {
  XEvent event{};
  XKeyEvent& key = event.xkey;
  key.type = KeyPress;
  key.display = FDisplay;
  key.window = Window;
  key.root = DefaultRootWindow(FDisplay);
  key.time = CurrentTime;
  key.x = key.y = 1;
  key.same_screen = True;
  // The name is a keysym name such as "Return"; the keycode depends on the server's keyboard
  // mapping.
  key.keycode = XKeysymToKeycode(FDisplay, XStringToKeysym(KeySym));
  Send(FDisplay, Window, KeyPressMask, event);
  key.type = KeyRelease;
  Send(FDisplay, Window, KeyReleaseMask, event);
}

void XProbe::Click(unsigned long Window, TPoint P) {
  XEvent event{};
  XButtonEvent& button = event.xbutton;
  button.type = ButtonPress;
  button.display = FDisplay;
  button.window = Window;
  button.root = DefaultRootWindow(FDisplay);
  button.time = CurrentTime;
  button.x = P.X;
  button.y = P.Y;
  button.button = Button1;
  button.same_screen = True;
  Send(FDisplay, Window, ButtonPressMask, event);
  button.type = ButtonRelease;
  // The state field holds the buttons down just before the event: none for the press, button 1 for
  // the release.
  button.state = Button1Mask;
  Send(FDisplay, Window, ButtonReleaseMask, event);
}

// Sends the message a window manager sends for its close button, so none has to be running. With
// an empty mask it goes to the client that created the window.
void XProbe::CloseBox(unsigned long Window) {
  XEvent event{};
  XClientMessageEvent& message = event.xclient;
  message.type = ClientMessage;
  message.window = Window;
  message.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
  message.format = 32;
  message.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
  message.data.l[1] = CurrentTime;
  XSendEvent(FDisplay, Window, False, NoEventMask, &event);
  XFlush(FDisplay);
}

void XProbe::CoverAndUncover(unsigned long Window) {
  const TRect where = Geometry(Window);
  XSetWindowAttributes attributes{};
  // Keeps any window manager from moving or framing the cover, which must lie exactly over the
  // window.
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(FDisplay, DefaultScreen(FDisplay));
  const ::Window cover = XCreateWindow(
      FDisplay, DefaultRootWindow(FDisplay), where.Left, where.Top,
      static_cast<unsigned>(where.Width()), static_cast<unsigned>(where.Height()), 0,
      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  // The server paints the black background itself, overwriting the pixels beneath.
  XMapRaised(FDisplay, cover);
  XSync(FDisplay, False);
  XDestroyWindow(FDisplay, cover);
  // On return the cover is gone from the server, though the program may not have repainted yet.
  XSync(FDisplay, False);
}

}  // namespace ravelin::test
