// Forms, the application object and the window backend that shows them.
//
// A form is a control at the top of a tree. ShowModal hands it to the current window backend,
// which runs until the form's ModalResult is set. The library ships a headless backend, used by
// tests and servers: it paints the form once, lets a test look at it, then feeds it scripted keys
// and clicks; when the script runs out it closes the form as its close box would (mrCancel), so a
// modal dialog never blocks a program that has no screen.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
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

class TForm : public TCustomControl {
 public:
  explicit TForm(TComponent* AOwner = nullptr);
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
  // that closed it. Throws EInvalidOperation when the form is already showing modally; whatever
  // the backend throws passes through, with the form hidden again.
  TModalResult ShowModal();
  // Closes a modal form with mrCancel unless a result is already set; hides any other.
  void Close();

 private:
  TModalResult FModalResult = mrNone;
  bool FModal = false;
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
};

// Makes Backend (not owned) the one forms are shown through and returns the previous one; null
// puts the built-in headless backend back.
TWindowBackend* SetWindowBackend(TWindowBackend* Backend);
TWindowBackend& WindowBackend();

class THeadlessBackend : public TWindowBackend {
 public:
  TPoint ScreenSize() const override { return FScreenSize; }
  void SetScreenSize(TPoint Value) { FScreenSize = Value; }
  void RunModal(TForm& Form) override;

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
  // What the last modal form looked like when shown, and the result that closed it.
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
