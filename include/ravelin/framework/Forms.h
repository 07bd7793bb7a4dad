// Forms, the application object and the window backends that show them.
//
// A form is a control at the top of a tree. ShowModal hands it to the current window backend,
// which runs until the form's ModalResult is set; Show puts it on the screen and returns. Two
// backends ship with the library:
//   - X11 (when the library is built with it): a real window on the desktop. It is the default
//     when a display can be opened, unless the environment variable RAVELIN_WINDOWS is "headless".
//     Its modal loop runs on the current EventLoop, with the display connection watched there, so
//     timers, sockets and blinking lamps go on while a dialog is up.
//   - headless, for tests and servers: it paints the form once, lets a test look at it, then feeds
//     it scripted keys and clicks; when the script runs out it closes the form as its close box
//     would (mrCancel), so a modal dialog never blocks a program that has no screen.
// Only this layer talks to the window system; the package's units never do.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ravelin/framework/Controls.h"
#include "ravelin/framework/Graphics.h"

namespace ravelin {

using TModalResult = std::int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };

template <>
struct EnumNames<TFormBorderStyle> {
  static constexpr std::string_view TypeName = "TFormBorderStyle";
  static constexpr std::array<std::string_view, 6> Names = {
      "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
};
template <>
struct EnumNames<TPosition> {
  static constexpr std::string_view TypeName = "TPosition";
  static constexpr std::array<std::string_view, 5> Names = {
      "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter"};
};

// Raised for a request that makes no sense in the object's state (showing a modal form twice).
class EInvalidOperation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class TWindowBackend;

// What a window backend hangs on a form it shows, to hear that the form's pixels or caption
// changed.
class TFormWindow {
 public:
  virtual ~TFormWindow() = default;
  virtual void Changed() = 0;
};

class TForm : public TCustomControl {
 public:
  explicit TForm(TComponent* AOwner = nullptr);
  // A form still on the screen is taken off it. A modal form is not to be freed while it shows
  // (from a handler of its own): close it, and free it once ShowModal has returned.
  ~TForm() override;

  std::string ClassName() const override { return "TForm"; }

  TFormBorderStyle BorderStyle = bsSizeable;
  TPosition Position = poDesigned;
  TFont Font;

  TModalResult ModalResult() const { return FModalResult; }
  // Setting a result other than mrNone closes a modal form.
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Modal() const { return FModal; }

  // Shows the form through the window backend and returns once it is closed, with the result
  // that closed it. Throws EInvalidOperation when the form is already showing; whatever the
  // backend throws passes through, with the form hidden again.
  TModalResult ShowModal();
  // Puts the form on the screen (a program's main form) and returns at once; the program runs
  // its event loop meanwhile. Showing a shown form again brings it to the front.
  void Show();
  // Takes a form shown by Show off the screen.
  void Hide();
  // Closes a modal form with mrCancel unless a result is already set; hides any other.
  void Close();

  // Input as the window backend delivers it. A key: Enter and Escape go to the controls (the
  // default and the cancel button); an Escape that none takes cancels a modal form, as a dialog's
  // Escape does.
  void PressKey(std::uint16_t Key);
  // A mouse button at P (client coordinates) goes to the innermost control there; the release
  // goes to the control that had the press, wherever the pointer is by then.
  void MouseButton(bool Down, TMouseButton Button, TPoint P, TShiftState Shift = {});

  // Backends only: the window that shows the form (null: none).
  void SetWindow(TFormWindow* Window) { FWindow = Window; }
  TFormWindow* Window() const { return FWindow; }

  void SurfaceChanged() override;

 protected:
  void TextChanged() override;

 private:
  // Where poScreenCenter puts the form on the backend's screen.
  void Place(TWindowBackend& Backend);

  TModalResult FModalResult = mrNone;
  bool FModal = false;
  TWindowBackend* FShownBy = nullptr;  // by Show, until Hide
  TFormWindow* FWindow = nullptr;
  TControl* FCapture = nullptr;  // had the mouse press, while FCaptureAlive says it lives
  std::weak_ptr<bool> FCaptureAlive;
};

// The form a control sits on, or null.
TForm* GetParentForm(TControl* Control);

// The owner of forms that belong to the program as a whole.
class TApplication : public TComponent {
 public:
  std::string ClassName() const override { return "TApplication"; }
};
TApplication& Application();

class TWindowBackend {
 public:
  virtual ~TWindowBackend() = default;
  virtual TPoint ScreenSize() const = 0;
  // Shows Form and returns when its ModalResult is no longer mrNone.
  virtual void RunModal(TForm& Form) = 0;
  // Shows Form and returns at once; HideForm takes it off the screen again (also called for a
  // form freed while shown).
  virtual void ShowForm(TForm& /*Form*/) {}
  virtual void HideForm(TForm& /*Form*/) {}
};

// Makes Backend (not owned) the one forms are shown through and returns the previous one; null
// (also as the previous one) stands for the default.
TWindowBackend* SetWindowBackend(TWindowBackend* Backend);
TWindowBackend& WindowBackend();
// The default: the desktop's when there is one and RAVELIN_WINDOWS is not "headless", else the
// built-in headless backend. Chosen once, at first use.
TWindowBackend& DefaultWindowBackend();
// The built-in headless backend; SetWindowBackend(&HeadlessWindowBackend()) keeps forms off the
// screen whatever display there is.
class THeadlessBackend;
THeadlessBackend& HeadlessWindowBackend();
// The desktop's windows: X11 when the library is built with it (RAVELIN_X11 in Config.h) and the
// display DISPLAY names can be opened; null otherwise. Opened once, at first use.
TWindowBackend* DesktopWindowBackend();

class THeadlessBackend : public TWindowBackend {
 public:
  TPoint ScreenSize() const override { return FScreenSize; }
  void SetScreenSize(TPoint Value) { FScreenSize = Value; }
  void RunModal(TForm& Form) override;
  // A form shown without a modal loop is painted and its shot kept, as for a modal one.
  void ShowForm(TForm& Form) override;

  // Input for the next modal forms, delivered in order, one step at a time, with the event loop
  // polled after each.
  void PressKey(std::uint16_t Key);
  // Left press and release at the middle of the named component of the form.
  void ClickControl(const std::string& Name);
  // Left press and release at P, in the form's client coordinates.
  void ClickAt(TPoint P);
  // Any other step: the test acts on the form itself.
  void Call(std::function<void(TForm&)> Step);
  std::size_t PendingInput() const { return FInput.size(); }

  // Called once the form is laid out and painted, before any input.
  std::function<void(TForm& Form, const TBitmap& Shot)> OnShow;
  // What the last form looked like when shown, and the result that closed the last modal one.
  const TBitmap& LastShot() const { return FLastShot; }
  TModalResult LastResult() const { return FLastResult; }
  int ShownCount() const { return FShownCount; }

 private:
  std::deque<std::function<void(TForm&)>> FInput;
  TPoint FScreenSize{1024, 768};
  TBitmap FLastShot;
  TModalResult FLastResult = mrNone;
  int FShownCount = 0;
};

}  // namespace ravelin
