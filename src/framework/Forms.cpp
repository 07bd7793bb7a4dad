#include "ravelin/framework/Forms.h"

#include <stdexcept>
#include <utility>

#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/Events.h"

namespace ravelin {

namespace {

THeadlessBackend& BuiltInBackend() {
  static THeadlessBackend backend;
  return backend;
}

TWindowBackend*& CurrentBackend() {
  static TWindowBackend* current = &BuiltInBackend();
  return current;
}

// The innermost visible control under P (Root's client coordinates), and P in its coordinates.
TControl* ControlAt(TWinControl& Root, TPoint& P) {
  TControl* target = &Root;
  while (auto* holder = dynamic_cast<TWinControl*>(target)) {
    TControl* child = holder->ControlAtPos(P);
    if (child == nullptr) break;
    P = {P.X - child->Left(), P.Y - child->Top()};
    target = child;
  }
  return target;
}

void LeftClick(TForm& Form, TPoint P) {
  TControl* target = ControlAt(Form, P);
  target->SendMouseDown(mbLeft, {ssLeft}, P.X, P.Y);
  target->SendMouseUp(mbLeft, {}, P.X, P.Y);
}

}  // namespace

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetVisible(false);
}

TForm::~TForm() = default;

TModalResult TForm::ShowModal() {
  if (FModal) throw EInvalidOperation("Cannot make a visible window modal");
  TWindowBackend& backend = WindowBackend();
  if (Position == poScreenCenter) {
    const TPoint screen = backend.ScreenSize();
    SetBounds((screen.X - Width()) / 2, (screen.Y - Height()) / 2, Width(), Height());
  }
  FModalResult = mrNone;
  FModal = true;
  SetVisible(true);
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

void TForm::Close() {
  if (FModal) {
    if (FModalResult == mrNone) FModalResult = mrCancel;
  } else {
    SetVisible(false);
  }
}

TForm* GetParentForm(TControl* Control) {
  if (Control == nullptr) return nullptr;
  while (Control->Parent() != nullptr) Control = Control->Parent();
  return dynamic_cast<TForm*>(Control);
}

TApplication& Application() {
  static TApplication application;
  return application;
}

TWindowBackend* SetWindowBackend(TWindowBackend* Backend) {
  TWindowBackend* previous = CurrentBackend();
  CurrentBackend() = Backend != nullptr ? Backend : &BuiltInBackend();
  return previous;
}

TWindowBackend& WindowBackend() {
  return *CurrentBackend();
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
    loop.Poll();
    if (Form.ModalResult() != mrNone) break;
    if (FInput.empty()) {
      Form.Close();
      break;
    }
    std::function<void(TForm&)> step = std::move(FInput.front());
    FInput.pop_front();
    step(Form);
  }
  FLastResult = Form.ModalResult();
}

void THeadlessBackend::PressKey(std::uint16_t Key) {
  FInput.push_back([Key](TForm& Form) { Form.DialogKey(Key); });
}

void THeadlessBackend::ClickControl(const std::string& Name) {
  FInput.push_back([Name](TForm& Form) {
    auto* control = dynamic_cast<TControl*>(Form.FindComponent(Name));
    if (control == nullptr) throw std::invalid_argument("the form has no control " + Name);
    TPoint p{control->Width() / 2, control->Height() / 2};
    for (TControl* c = control; c != nullptr && c != &Form; c = c->Parent())
      p = {p.X + c->Left(), p.Y + c->Top()};
    LeftClick(Form, p);
  });
}

void THeadlessBackend::ClickAt(TPoint P) {
  FInput.push_back([P](TForm& Form) { LeftClick(Form, P); });
}

void THeadlessBackend::Call(std::function<void(TForm&)> Step) {
  if (Step) FInput.push_back(std::move(Step));
}

}  // namespace ravelin
