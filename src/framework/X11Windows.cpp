// Forms in X11 windows, through Xlib.
//
// Each shown form gets a top-level window the size of its client area. The form composes its
// controls into one image, which goes to the window whenever a control's pixels change (coalesced
// into one transfer per turn of the loop) and on every expose. The display connection is watched
// on the event loop: events are read into a queue there and handled by a posted task, so that a
// modal loop begun by a handler (a button that opens a dialog) still hears the display.
//
// The Xlib headers come after the library's own: they define macros (None, True, Status) that
// would otherwise reach into them.
#include "framework/X11Windows.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Utf8.h"
#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/FdWatch.h"

// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on

namespace ravelin {

namespace {

class X11Backend;

// Ties a form to its X window. The backend's FWindows owns it, while the form holds only the bare
// pointer given to SetWindow, so HideForm must clear that pointer before this object is freed.
struct X11Window : TFormWindow {
  X11Window(X11Backend& ABackend, TForm& AForm, ::Window AId, bool AModal)
      : Backend(ABackend), Form(AForm), Id(AId), Modal(AModal) {}
  void Changed() override;

  X11Backend& Backend;
  TForm& Form;
  ::Window Id;
  GC Gc = nullptr;
  bool Modal;
  bool FixedSize = false;
  // The size last requested or reported, in pixels. Comparing against it tells a real resize from
  // a move, or from the echo of the backend's own request.
  TPoint Size;
  std::string Title;
  // True from the first Changed until Flush starts; later changes in between ride on the task
  // already posted.
  bool FlushPending = false;
  // Watched by posted flushes through a weak_ptr, since the window may be freed before they run.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// One colour channel of the visual's pixels.
struct Channel {
  int Shift = 0;
  int Bits = 0;
  // Mask 0xF800 gives Shift 11 and Bits 5; 0xFF0000 gives 16 and 8. A zero mask must return early:
  // the search for its lowest set bit would find none.
  explicit Channel(unsigned long Mask = 0) {
    if (Mask == 0) return;
    while (((Mask >> Shift) & 1) == 0) ++Shift;
    while (Bits < 16 && ((Mask >> (Shift + Bits)) & 1) != 0) ++Bits;
  }
  // Scales an 8-bit value to the channel's width and moves it into place. With 5 bits at shift 11,
  // 255 becomes 31 and then 0xF800; with 10 bits it becomes 1020 before the shift.
  unsigned long Of(std::uint8_t Value) const {
    const unsigned long v = Bits >= 8 ? static_cast<unsigned long>(Value) << (Bits - 8)
                                      : static_cast<unsigned long>(Value) >> (8 - Bits);
    return v << Shift;
  }
};

// X errors arrive some time after the request that caused them, so this can report a call made
// much earlier. The program goes on, and Xlib ignores the value returned.
int ReportError(Display* display, XErrorEvent* error) {
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text - 1);
  std::fprintf(stderr, "ravelin: X error: %s (request %d)\n", text, error->request_code);
  return 0;
}

// On return Xlib calls the exit handler set in the constructor, and that is what marks the backend
// broken.
int ReportLostDisplay(Display* /*display*/) {
  std::fprintf(stderr, "ravelin: the connection to the X display is lost\n");
  return 0;
}

bool FixedBorder(TFormBorderStyle Style) {
  return Style != bsSizeable && Style != bsSizeToolWin;
}

class X11Backend : public TWindowBackend {
 public:
  // Insists on a TrueColor visual, because pixels are computed straight from its colour masks,
  // without looking anything up in a palette. Null means no display or no such visual.
  static X11Backend* Open() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    const int screen = DefaultScreen(display);
    XVisualInfo info;
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    Colormap colormap = DefaultColormap(display, screen);
    if (visual->c_class != TrueColor) {
      if (XMatchVisualInfo(display, screen, 24, TrueColor, &info) == 0) {
        XCloseDisplay(display);
        return nullptr;
      }
      visual = info.visual;
      depth = info.depth;
      // A window whose visual is not its parent's needs a colormap made for that visual, or the
      // server refuses to create it.
      colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
    }
    return new X11Backend(display, screen, visual, depth, colormap);
  }

  TPoint ScreenSize() const override {
    return {DisplayWidth(FDisplay, FScreen), DisplayHeight(FDisplay, FScreen)};
  }

  // Returns once the form has a modal result. The loop runs nested inside the caller, so other
  // forms still repaint, but Dispatch keeps their keys, clicks and close requests from them.
  void RunModal(TForm& Form) override {
    if (FBroken) throw std::runtime_error("the connection to the X display is lost");
    Form.RepaintAll();
    X11Window& window = Create(Form, true);
    Flush(window);
    // Takes the window down on every way out, exceptions included. One left in FWindows would stay
    // the top modal window and block input to the others.
    struct Remove {
      X11Backend& Backend;
      TForm& Form;
      ~Remove() { Backend.HideForm(Form); }
    } remove{*this, Form};
    EventLoop& loop = EventLoop::Current();
    const auto over = [&] { return Form.ModalResult() != mrNone || FBroken; };
    while (!over()) loop.RunUntil(over, std::chrono::hours(1));
    // A result given before the connection broke still counts; only a dialog left unanswered
    // throws.
    if (Form.ModalResult() == mrNone)
      throw std::runtime_error("the connection to the X display is lost");
  }

  void ShowForm(TForm& Form) override {
    if (FBroken) throw std::runtime_error("the connection to the X display is lost");
    // A form has at most one window here: showing it again raises the window and sends fresh
    // pixels.
    if (X11Window* shown = Find(Form)) {
      XMapRaised(FDisplay, shown->Id);
      Flush(*shown);
      return;
    }
    Form.RepaintAll();
    Flush(Create(Form, false));
  }

  // The window leaves the list, the form and the posted flushes before its X resources go, so
  // nothing can reach it half destroyed. A form that is not shown is left alone, which makes
  // repeated calls harmless.
  void HideForm(TForm& Form) override {
    auto found = std::find_if(FWindows.begin(), FWindows.end(),
                              [&](const auto& w) { return &w->Form == &Form; });
    if (found == FWindows.end()) return;
    std::unique_ptr<X11Window> window = std::move(*found);
    FWindows.erase(found);
    Form.SetWindow(nullptr);
    *window->Alive = false;
    if (!FBroken) {
      XFreeGC(FDisplay, window->Gc);
      XDestroyWindow(FDisplay, window->Id);
      XFlush(FDisplay);
    }
    // Create starts a new watch with the next window.
    if (FWindows.empty()) FWatch.reset();
  }

  // Puts the form's current pixels (and caption) on its window.
  void Flush(X11Window& Window) {
    // Cleared before painting, so that a change made during the painting posts another flush.
    Window.FlushPending = false;
    if (FBroken) return;
    TForm& form = Window.Form;
    if (form.Caption() != Window.Title) SetTitle(Window, form.Caption());
    const TBitmap image = PaintToBitmap(form);
    const int width = image.Width(), height = image.Height();
    if (width > 0 && height > 0) PutImage(Window, image);
    XFlush(FDisplay);
    // Xlib may have read events while it wrote; the descriptor will not report those.
    if (XEventsQueued(FDisplay, QueuedAlready) > 0) Pump();
  }

 private:
  void PutImage(X11Window& Window, const TBitmap& image) {
    TForm& form = Window.Form;
    const int width = image.Width(), height = image.Height();
    if (width != Window.Size.X || height != Window.Size.Y) {
      // Recorded before the request goes out, so the ConfigureNotify that answers with this size
      // is not taken for a resize by the user.
      Window.Size = {width, height};
      // The hints pin a fixed window's minimum and maximum to its old size; they must change
      // first, or the window manager may hold the window to that.
      if (Window.FixedSize) SetSizeHints(Window, form);
      XResizeWindow(FDisplay, Window.Id, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
    }
    // With 0 bytes per line Xlib works out the row length, padded to 32 bits: 101 pixels of 16
    // bits take 202 bytes, rounded up to 204. The allocation below relies on that figure.
    XImage* picture =
        XCreateImage(FDisplay, FVisual, static_cast<unsigned>(FDepth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (picture == nullptr) return;
    // Must come from malloc, because XDestroyImage releases it with free.
    picture->data =
        static_cast<char*>(std::malloc(static_cast<std::size_t>(picture->bytes_per_line) * height));
    if (picture->data == nullptr) {
      XDestroyImage(picture);
      return;
    }
    // Four bytes a pixel, row after row; the fourth is skipped. XPutPixel deals with the image's
    // byte order and pixel size.
    const std::uint8_t* rgba = image.Data().data();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x, rgba += 4)
        XPutPixel(picture, x, y, FRed.Of(rgba[0]) | FGreen.Of(rgba[1]) | FBlue.Of(rgba[2]));
    XPutImage(FDisplay, Window.Id, Window.Gc, picture, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XDestroyImage(picture);  // frees the pixels too
  }

  X11Backend(Display* ADisplay, int AScreen, Visual* AVisual, int ADepth, Colormap AColormap)
      : FDisplay(ADisplay),
        FScreen(AScreen),
        FVisual(AVisual),
        FDepth(ADepth),
        FColormap(AColormap),
        FRed(AVisual->red_mask),
        FGreen(AVisual->green_mask),
        FBlue(AVisual->blue_mask) {
    // Xlib's own handlers end the program; an error is reported instead, and a lost connection
    // ends only what is shown.
    XSetErrorHandler(ReportError);
    XSetIOErrorHandler(ReportLostDisplay);
    // Without this handler Xlib would exit the process after a lost connection. The lambda
    // captures nothing, so it can serve as a C callback, and the backend comes in through the last
    // argument.
    XSetIOErrorExitHandler(
        FDisplay, [](Display*, void* self) { static_cast<X11Backend*>(self)->FBroken = true; },
        this);
    FProtocols = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    FDeleteWindow = XInternAtom(FDisplay, "WM_DELETE_WINDOW", False);
    FNetName = XInternAtom(FDisplay, "_NET_WM_NAME", False);
    FUtf8 = XInternAtom(FDisplay, "UTF8_STRING", False);
    FWindowType = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE", False);
    FTypeDialog = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    FTypeNormal = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  }

  // Red is the low byte: an RGB value of 0x0000FF becomes pixel 0xFF0000 on a visual whose red
  // mask is 0xFF0000.
  unsigned long PixelOf(TColor Color) const {
    const std::uint32_t rgb = ColorToRGB(Color);
    return FRed.Of(rgb & 0xFF) | FGreen.Of((rgb >> 8) & 0xFF) | FBlue.Of((rgb >> 16) & 0xFF);
  }

  X11Window* Find(const TForm& Form) {
    for (const auto& w : FWindows)
      if (&w->Form == &Form) return w.get();
    return nullptr;
  }

  // Null is an ordinary answer: events for a window may still be queued after it was destroyed.
  X11Window* Find(::Window Id) {
    for (const auto& w : FWindows)
      if (w->Id == Id) return w.get();
    return nullptr;
  }

  // The modal window that takes the input now, or null.
  X11Window* TopModal() {
    // Searched from the back, so of nested dialogs the one shown last has the input.
    for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it)
      if ((*it)->Modal) return it->get();
    return nullptr;
  }

  void SetSizeHints(X11Window& Window, TForm& Form) {
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) return;
    hints->flags = USPosition | PPosition | PSize;
    hints->x = Form.Left();
    hints->y = Form.Top();
    hints->width = Window.Size.X;
    hints->height = Window.Size.Y;
    if (Window.FixedSize) {
      hints->flags |= PMinSize | PMaxSize;
      hints->min_width = hints->max_width = Window.Size.X;
      hints->min_height = hints->max_height = Window.Size.Y;
    }
    XSetWMNormalHints(FDisplay, Window.Id, hints);
    XFree(hints);
  }

  // Title keeps the caption's raw bytes, which Flush compares. The window gets it twice: as UTF-8
  // for window managers that read _NET_WM_NAME, and as Latin-1 because the STRING type of WM_NAME
  // means that.
  void SetTitle(X11Window& Window, const std::string& Caption) {
    Window.Title = Caption;
    const std::string utf8 = ToUtf8(Caption);
    XChangeProperty(FDisplay, Window.Id, FNetName, FUtf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    const std::string latin1 = ToLatin1(Caption);
    XChangeProperty(FDisplay, Window.Id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()),
                    static_cast<int>(latin1.size()));
  }

  X11Window& Create(TForm& Form, bool Modal) {
    // X rejects a window of zero width or height, so an empty form gets one pixel.
    const unsigned width = static_cast<unsigned>(std::max(Form.Width(), 1));
    const unsigned height = static_cast<unsigned>(std::max(Form.Height(), 1));
    XSetWindowAttributes attributes{};
    attributes.background_pixel = PixelOf(Form.Color());
    // Must be given: the default copies the parent's border, which fails when the depths differ.
    attributes.border_pixel = 0;
    attributes.colormap = FColormap;
    // Keeps the old pixels at the top left during a resize instead of discarding them.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    const ::Window id = XCreateWindow(
        FDisplay, RootWindow(FDisplay, FScreen), Form.Left(), Form.Top(), width, height, 0, FDepth,
        InputOutput, FVisual, CWBackPixel | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask,
        &attributes);
    // A dialog belongs to the window shown last.
    X11Window* owner = FWindows.empty() ? nullptr : FWindows.back().get();
    auto window = std::make_unique<X11Window>(*this, Form, id, Modal);
    window->Size = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    window->FixedSize = FixedBorder(Form.BorderStyle);
    window->Gc = XCreateGC(FDisplay, id, 0, nullptr);
    SetSizeHints(*window, Form);
    if (XWMHints* hints = XAllocWMHints()) {
      hints->flags = InputHint | StateHint;
      hints->input = True;
      hints->initial_state = NormalState;
      XSetWMHints(FDisplay, id, hints);
      XFree(hints);
    }
    if (XClassHint* hint = XAllocClassHint()) {
      char name[] = "ravelin";
      char className[] = "Ravelin";
      hint->res_name = name;
      hint->res_class = className;
      XSetClassHint(FDisplay, id, hint);
      XFree(hint);
    }
    // With this protocol the close button sends a message, handled in Dispatch, instead of having
    // the client cut off.
    Atom protocols[] = {FDeleteWindow};
    XSetWMProtocols(FDisplay, id, protocols, 1);
    const Atom type = (Modal || Form.BorderStyle == bsDialog) ? FTypeDialog : FTypeNormal;
    XChangeProperty(FDisplay, id, FWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (Modal && owner != nullptr) XSetTransientForHint(FDisplay, id, owner->Id);
    SetTitle(*window, Form.Caption());
    XMapRaised(FDisplay, id);
    // The pointer outlives the move into FWindows: only the unique_ptr moves, not the window it
    // owns.
    Form.SetWindow(window.get());
    FWindows.push_back(std::move(window));
    if (!FWatch) {
      FWatch = std::make_unique<TFdWatch>(ConnectionNumber(FDisplay));
      FWatch->OnReadable = [this](TObject*) { Pump(); };
      FWatch->Start();
    }
    return *FWindows.back();
  }

  // Reads what the server sent into the queue; a posted task handles it.
  void Pump() {
    while (!FBroken && XPending(FDisplay) > 0) {
      FQueue.emplace_back();
      XNextEvent(FDisplay, &FQueue.back());
    }
    if (FBroken) {
      if (FWatch) FWatch->Stop();
      FQueue.clear();
      // Their windows are gone: forms shown without a modal loop are hidden, so that a program
      // waiting for its main form to close goes on (a modal loop sees the loss itself).
      std::vector<TForm*> shown;
      // Collected first, because hiding a form can erase its entry from FWindows during the walk.
      for (const auto& w : FWindows)
        if (!w->Modal) shown.push_back(&w->Form);
      for (TForm* form : shown) form->Hide();
      return;
    }
    if (FQueue.empty() || FDispatchPosted) return;
    FDispatchPosted = true;
    EventLoop::Current().Post([this] { DispatchQueued(); });
  }

  void DispatchQueued() {
    // Cleared before any handler runs. If a click opens a dialog, this call stays inside Dispatch
    // until the dialog ends, and Pump must be able to post another task for the events meanwhile.
    FDispatchPosted = false;
    while (!FQueue.empty()) {
      // Copied and removed first, since a nested dispatch or a lost connection may empty the queue
      // during the handler.
      XEvent event = FQueue.front();
      FQueue.pop_front();
      EventLoop::Current().Guard([&] { Dispatch(event); });
    }
  }

  static TShiftState ShiftOf(unsigned State) {
    TShiftState shift;
    if (State & ShiftMask) shift.Include(ssShift);
    if (State & ControlMask) shift.Include(ssCtrl);
    if (State & Mod1Mask) shift.Include(ssAlt);
    if (State & Button1Mask) shift.Include(ssLeft);
    if (State & Button2Mask) shift.Include(ssMiddle);
    if (State & Button3Mask) shift.Include(ssRight);
    return shift;
  }

  // Handlers may close the form, and with it the window: nothing of it is used after them.
  void Dispatch(XEvent& Event) {
    if (Event.type == MappingNotify) {
      XRefreshKeyboardMapping(&Event.xmapping);
      return;
    }
    X11Window* window = Find(Event.xany.window);
    if (window == nullptr) return;
    X11Window* modal = TopModal();
    const bool takesInput = modal == nullptr || modal == window;
    TForm& form = window->Form;
    switch (Event.type) {
      case Expose:
        // Only the last of a run of exposes counts, as the whole image is sent anyway.
        if (Event.xexpose.count == 0) Flush(*window);
        break;
      case ConfigureNotify:
        if (!window->FixedSize && (Event.xconfigure.width != window->Size.X ||
                                   Event.xconfigure.height != window->Size.Y)) {
          window->Size = {Event.xconfigure.width, Event.xconfigure.height};
          form.SetBounds(form.Left(), form.Top(), Event.xconfigure.width, Event.xconfigure.height);
        }
        break;
      case KeyPress: {
        if (!takesInput) break;
        KeySym symbol = NoSymbol;
        char text[8];
        XLookupString(&Event.xkey, text, sizeof text, &symbol, nullptr);
        if (symbol == XK_Return || symbol == XK_KP_Enter)
          form.PressKey(VK_RETURN);
        else if (symbol == XK_Escape)
          form.PressKey(VK_ESCAPE);
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        if (!takesInput) break;
        const unsigned button = Event.xbutton.button;
        if (button < Button1 || button > Button3) break;  // wheel steps and extra buttons
        const TMouseButton which = button == Button1   ? mbLeft
                                   : button == Button2 ? mbMiddle
                                                       : mbRight;
        const bool down = Event.type == ButtonPress;
        TShiftState shift = ShiftOf(Event.xbutton.state);
        // X reports the buttons as they were before the event: a left press arrives without
        // Button1Mask and needs it added, while its release still carries it.
        if (down) shift.Include(which == mbLeft ? ssLeft : which == mbMiddle ? ssMiddle : ssRight);
        form.MouseButton(down, which, {Event.xbutton.x, Event.xbutton.y}, shift);
        break;
      }
      case ClientMessage:
        if (Event.xclient.message_type == FProtocols &&
            static_cast<Atom>(Event.xclient.data.l[0]) == FDeleteWindow && takesInput)
          form.Close();
        break;
      default:
        break;
    }
  }

  Display* FDisplay;
  int FScreen;
  Visual* FVisual;
  int FDepth;
  Colormap FColormap;
  Channel FRed, FGreen, FBlue;
  Atom FProtocols = 0, FDeleteWindow = 0, FNetName = 0, FUtf8 = 0;
  Atom FWindowType = 0, FTypeDialog = 0, FTypeNormal = 0;
  // In the order shown; TopModal and the choice of a dialog's owner depend on it.
  std::vector<std::unique_ptr<X11Window>> FWindows;
  std::unique_ptr<TFdWatch> FWatch;
  std::deque<XEvent> FQueue;
  bool FDispatchPosted = false;
  // Set once and not cleared: from then on showing a form throws.
  bool FBroken = false;
};

// The task touches the window only if the flag still exists and is true. Three controls changed in
// one handler thus cost one transfer.
void X11Window::Changed() {
  if (FlushPending) return;
  FlushPending = true;
  std::weak_ptr<bool> alive = Alive;
  EventLoop::Current().Post([this, alive] {
    if (auto a = alive.lock(); a && *a) Backend.Flush(*this);
  });
}

}  // namespace

TWindowBackend* X11WindowBackend() {
  // Kept open until the program ends, like the display of any desktop program.
  static X11Backend* const backend = X11Backend::Open();
  return backend;
}

}  // namespace ravelin
