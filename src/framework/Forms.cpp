/*
 * Shows forms through a replaceable window backend and passes keys and mouse buttons on to their
 * controls. A form shown with Show remembers its backend until it is hidden or destroyed, while
 * ShowModal hands control to the backend's RunModal and returns the result left in the form. The
 * headless backend needs no display: it paints each form to a bitmap and, for modal forms, plays
 * queued input steps.
 */
#include "ravelin/framework/Forms.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "framework/X11Windows.h"
#include "ravelin/Config.h"
#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/Events.h"

namespace ravelin {

namespace {

// Returns a reference to the pointer itself, so that callers can replace the backend as well as
// read it.
TWindowBackend*& CurrentBackend() {
  static TWindowBackend* current = nullptr;
  return current;
}

// The innermost visible control under P (Root's client coordinates), and P in its coordinates.
TControl* ControlAt(TWinControl& Root, TPoint& P) {
  TControl* target = &Root;
  while (auto* holder = dynamic_cast<TWinControl*>(target)) {
    TControl* child = holder->ControlAtPos(P);
    if (child == nullptr) break;
    // Moves the point into the child's coordinates before going deeper: (15, 26) over a child at
    // (10, 20) becomes (5, 6).
    P = {P.X - child->Left(), P.Y - child->Top()};
    target = child;
  }
  return target;
}

// Where Control's top-left lies in Form's client coordinates.
TPoint OffsetIn(const TForm& Form, const TControl* Control) {
  // The reverse of the descent in ControlAt: a button at (5, 6) in a panel at (10, 20) gives (15,
  // 26).
  TPoint p;
  for (const TControl* c = Control; c != nullptr && c != &Form; c = c->Parent())
    p = {p.X + c->Left(), p.Y + c->Top()};
  return p;
}

}  // namespace

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetVisible(false);
}

TForm::~TForm() {
  // The backend must let go of the form while it still exists.
  if (FShownBy != nullptr) FShownBy->HideForm(*this);
}

void TForm::Place(TWindowBackend& Backend) {
  if (Position != poScreenCenter) return;
  const TPoint screen = Backend.ScreenSize();
  // A 400 by 300 form on a 1000 by 800 screen goes to (300, 250).
  SetBounds((screen.X - Width()) / 2, (screen.Y - Height()) / 2, Width(), Height());
}

TModalResult TForm::ShowModal() {
  if (FModal || FShownBy != nullptr) throw EInvalidOperation("Cannot make a visible window modal");
  TWindowBackend& backend = WindowBackend();
  Place(backend);
  // Clears the result of an earlier run, which would otherwise end the new one at once.
  FModalResult = mrNone;
  FModal = true;
  SetVisible(true);
  // The destructor ends the modal state even if RunModal throws.
  struct Hide {
    TForm& Form;
    ~Hide() {
      Form.FModal = false;
      Form.SetVisible(false);
    }
  } hide{*this};
  backend.RunModal(*this);
  return FModalResult;
}

void TForm::Show() {
  if (FModal) return;
  TWindowBackend& backend = WindowBackend();
  // Only a form not yet shown is placed, so calling Show again does not move it back to the
  // centre.
  if (FShownBy == nullptr) Place(backend);
  if (FShownBy != nullptr && FShownBy != &backend) FShownBy->HideForm(*this);
  FShownBy = &backend;
  SetVisible(true);
  backend.ShowForm(*this);
}

void TForm::Hide() {
  if (FModal) return;
  SetVisible(false);
  // FShownBy is cleared before the call, so a nested Hide finds no backend to tell again.
  if (TWindowBackend* backend = std::exchange(FShownBy, nullptr)) backend->HideForm(*this);
}

void TForm::Close() {
  if (FModal) {
    // A modal form is closed by its result, which the backend's loop notices; a result already
    // chosen is kept.
    if (FModalResult == mrNone) FModalResult = mrCancel;
  } else {
    Hide();
  }
}

void TForm::PressKey(std::uint16_t Key) {
  const auto alive = Alive();
  // A key handler may destroy the form, so the flag is tested before any member is read.
  if (DialogKey(Key) || !*alive) return;
  if (Key == VK_ESCAPE && FModal) Close();
}

void TForm::MouseButton(bool Down, TMouseButton Button, TPoint P, TShiftState Shift) {
  TControl* target = nullptr;
  TPoint at = P;
  // A release goes to the control that took the press, even if the pointer has left it, so the
  // point may lie outside that control. If it has since been destroyed, the control under the
  // pointer is used.
  if (!Down && FCapture != nullptr && !FCaptureAlive.expired() && *FCaptureAlive.lock()) {
    target = FCapture;
    const TPoint origin = OffsetIn(*this, target);
    at = {P.X - origin.X, P.Y - origin.Y};
  } else {
    target = ControlAt(*this, at);
  }
  if (Down) {
    FCapture = target;
    FCaptureAlive = target->Alive();
    target->SendMouseDown(Button, Shift, at.X, at.Y);
  } else {
    // Cleared before the call, after which no member is touched, since the handler may destroy the
    // form.
    FCapture = nullptr;
    FCaptureAlive.reset();
    target->SendMouseUp(Button, Shift, at.X, at.Y);
  }
}

void TForm::SurfaceChanged() {
  if (FWindow != nullptr) FWindow->Changed();
}

void TForm::TextChanged() {
  TCustomControl::TextChanged();
  if (FWindow != nullptr) FWindow->Changed();
}

TForm* GetParentForm(TControl* Control) {
  // A control whose topmost parent is not a form gives null too.
  if (Control == nullptr) return nullptr;
  while (Control->Parent() != nullptr) Control = Control->Parent();
  return dynamic_cast<TForm*>(Control);
}

TApplication& Application() {
  static TApplication application;
  return application;
}

// ---- backends ----

TWindowBackend* SetWindowBackend(TWindowBackend* Backend) {
  // Null stands for the default until a form is shown, so that choosing it (and opening a
  // display) waits until something is to be seen.
  return std::exchange(CurrentBackend(), Backend);
}

TWindowBackend& WindowBackend() {
  TWindowBackend*& current = CurrentBackend();
  if (current == nullptr) current = &DefaultWindowBackend();
  return *current;
}

TWindowBackend& DefaultWindowBackend() {
  // Chosen once, at the first call; later changes to the environment variable have no effect.
  static TWindowBackend* const chosen = []() -> TWindowBackend* {
    const char* asked = std::getenv("RAVELIN_WINDOWS");
    if (asked != nullptr && std::strcmp(asked, "headless") == 0) return &HeadlessWindowBackend();
    if (TWindowBackend* desktop = DesktopWindowBackend()) return desktop;
    return &HeadlessWindowBackend();
  }();
  return *chosen;
}

THeadlessBackend& HeadlessWindowBackend() {
  static THeadlessBackend backend;
  return backend;
}

TWindowBackend* DesktopWindowBackend() {
#if RAVELIN_X11
  return X11WindowBackend();
#else
  return nullptr;
#endif
}

// ---- THeadlessBackend ----

void THeadlessBackend::RunModal(TForm& Form) {
  ++FShownCount;
  FLastResult = mrNone;
  Form.RepaintAll();
  FLastShot = PaintToBitmap(Form);
  FireEvent(OnShow, Form, FLastShot);
  EventLoop& loop = EventLoop::Current();
  for (;;) {
    // Pending events run before each step, so a step sees the effects of the one before.
    loop.Poll();
    if (Form.ModalResult() != mrNone) break;
    // With no input left nothing could end the form, so it is closed, which gives mrCancel.
    if (FInput.empty()) {
      Form.Close();
      break;
    }
    // Taken off the queue before it runs, so a step may queue more steps or open another modal
    // form.
    std::function<void(TForm&)> step = std::move(FInput.front());
    FInput.pop_front();
    step(Form);
  }
  FLastResult = Form.ModalResult();
}

void THeadlessBackend::ShowForm(TForm& Form) {
  ++FShownCount;
  Form.RepaintAll();
  FLastShot = PaintToBitmap(Form);
  FireEvent(OnShow, Form, FLastShot);
}

void THeadlessBackend::PressKey(std::uint16_t Key) {
  // Only queued here; RunModal plays the steps in order, while ShowForm leaves them waiting.
  FInput.push_back([Key](TForm& Form) { Form.PressKey(Key); });
}

void THeadlessBackend::ClickControl(const std::string& Name) {
  FInput.push_back([Name](TForm& Form) {
    // Looked up when the step runs, so the control need not exist when the click is queued.
    auto* control = dynamic_cast<TControl*>(Form.FindComponent(Name));
    if (control == nullptr) throw std::invalid_argument("the form has no control " + Name);
    const TPoint origin = OffsetIn(Form, control);
    // Aims at the centre: a control of 80 by 20 at (10, 30) is clicked at (50, 40). The press is
    // routed by position, so a control lying over that point would get it.
    const TPoint p{origin.X + control->Width() / 2, origin.Y + control->Height() / 2};
    Form.MouseButton(true, mbLeft, p, {ssLeft});
    Form.MouseButton(false, mbLeft, p);
  });
}

void THeadlessBackend::ClickAt(TPoint P) {
  FInput.push_back([P](TForm& Form) {
    Form.MouseButton(true, mbLeft, P, {ssLeft});
    Form.MouseButton(false, mbLeft, P);
  });
}

void THeadlessBackend::Call(std::function<void(TForm&)> Step) {
  // An empty function is dropped, since calling it in RunModal would throw.
  if (Step) FInput.push_back(std::move(Step));
}

}  // namespace ravelin
