// Controls: rectangles on a parent, with bounds, colour, mouse input and painting.
//
// TControl is the base. TWinControl can hold child controls and needs no window system at all: a
// component that sits on a form and draws nothing derives from it. TCustomControl adds a surface
// of its own (a bitmap standing in for its window) with a canvas and a Paint method;
// TGraphicControl paints onto its parent's surface instead.
//
// Painting is never re-entrant work for the caller: Invalidate posts one repaint to the event loop
// and repeated calls before it runs coalesce; Repaint paints at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ravelin/framework/Graphics.h"
#include "ravelin/framework/Object.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
// csCreating: the control (or its window) is being built; painting waits until it is done.
enum TControlStateItem { csLButtonDown, csClicked, csCreating };

template <>
struct EnumNames<TAlign> {
  static constexpr std::string_view TypeName = "TAlign";
  static constexpr std::array<std::string_view, 6> Names = {"alNone", "alTop",   "alBottom",
                                                            "alLeft", "alRight", "alClient"};
};
template <>
struct EnumNames<TAnchorKind> {
  static constexpr std::string_view TypeName = "TAnchorKind";
  static constexpr std::array<std::string_view, 4> Names = {"akLeft", "akTop", "akRight",
                                                            "akBottom"};
};
template <>
struct EnumNames<TBevelCut> {
  static constexpr std::string_view TypeName = "TBevelCut";
  static constexpr std::array<std::string_view, 4> Names = {"bvNone", "bvLowered", "bvRaised",
                                                            "bvSpace"};
};
template <>
struct EnumNames<TMouseButton> {
  static constexpr std::string_view TypeName = "TMouseButton";
  static constexpr std::array<std::string_view, 3> Names = {"mbLeft", "mbRight", "mbMiddle"};
};
template <>
struct EnumNames<TShiftStateItem> {
  static constexpr std::string_view TypeName = "TShiftStateItem";
  static constexpr std::array<std::string_view, 7> Names = {
      "ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble"};
};
template <>
struct EnumNames<TControlStateItem> {
  static constexpr std::string_view TypeName = "TControlStateItem";
  static constexpr std::array<std::string_view, 3> Names = {"csLButtonDown", "csClicked",
                                                            "csCreating"};
};

using TAnchors = TSet<TAnchorKind>;
using TShiftState = TSet<TShiftStateItem>;
using TControlState = TSet<TControlStateItem>;

// Key codes the dialog keys use.
constexpr std::uint16_t VK_RETURN = 13;
constexpr std::uint16_t VK_ESCAPE = 27;

// The pair of colours a bevel of this cut is drawn with: highlight over shadow, swapped when
// lowered.
void BevelColors(TBevelCut Cut, TColor& TopColor, TColor& BottomColor);

class TWinControl;

// Bounds are kept within these, so that offsets summed over nested controls stay exact; a
// control's surface holds at most kMaxSurfaceSide pixels each way (drawing beyond is clipped).
inline constexpr std::int32_t kMaxCoordinate = 1 << 24;
inline constexpr std::int32_t kMaxSurfaceSide = 8192;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner = nullptr);
  ~TControl() override;

  std::string ClassName() const override { return "TControl"; }
  // Left, Top, Width and Height; derived classes Inherit() them and add their own.
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* AParent);

  std::int32_t Left() const { return FLeft; }
  std::int32_t Top() const { return FTop; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  void SetLeft(std::int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(std::int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(std::int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(std::int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                         std::int32_t AHeight);
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
  std::int32_t ClientWidth() const { return FWidth; }
  std::int32_t ClientHeight() const { return FHeight; }
  void SetClientWidth(std::int32_t Value) { SetWidth(Value); }
  void SetClientHeight(std::int32_t Value) { SetHeight(Value); }

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  // Kept for the form file; a parent's resize does not yet move anchored children.
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value) { FAnchors = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // Setting a colour ends ParentColor; with ParentColor the parent's colour is used.
  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);

  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState Value) { FControlState = Value; }

  std::string Hint;
  bool ShowHint = false;
  TNotifyEvent OnClick;

  // Asks for a repaint from the event loop.
  virtual void Invalidate();
  // Paints now.
  virtual void Repaint() {}

  // Mouse input, in the control's client coordinates, as the window backend delivers it. A left
  // button released over the control after being pressed on it is a click.
  void SendMouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  void SendMouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void Click();
  // Enter or Escape offered to every control of a form in turn; true when this one took it.
  virtual bool DialogKey(std::uint16_t /*Key*/) { return false; }

  // Shared with posted work and with whoever must outlive a handler: false once the control is
  // gone.
  std::shared_ptr<bool> Alive() const { return FAlive; }

 protected:
  virtual void MouseDown(TMouseButton /*Button*/, TShiftState /*Shift*/, std::int32_t /*X*/,
                         std::int32_t /*Y*/) {}
  virtual void MouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, std::int32_t /*X*/,
                       std::int32_t /*Y*/) {}
  // After the size changed.
  virtual void Resized() {}
  // After the caption changed; repaints unless overridden.
  virtual void TextChanged() { Invalidate(); }
  // Whether this control, or any control it sits in, is still being created.
  bool Creating() const;

 private:
  friend class TWinControl;

  TWinControl* FParent = nullptr;
  std::int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  std::string FCaption;
  TColor FColor = clWindow;
  bool FParentColor = true;
  TControlState FControlState;
  bool FRepaintPending = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// A control that can hold others. Child controls are not owned by their parent (their owner frees
// them); a parent that goes first leaves its children without a parent.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner = nullptr) : TControl(AOwner) {}
  ~TWinControl() override;

  std::string ClassName() const override { return "TWinControl"; }

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }
  // The topmost visible child whose bounds hold P (client coordinates), or null.
  TControl* ControlAtPos(TPoint P) const;

  void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                 std::int32_t AHeight) override;
  // Lays out the aligned children again.
  void Realign();
  // The part of the client area aligned children share.
  virtual TRect AlignRect() const { return ClientRect(); }

  // Composes the control and its children as they last painted onto Target, with the control's
  // top-left at (X, Y).
  void PaintTo(TBitmap& Target, std::int32_t X, std::int32_t Y);
  // Repaints this control and every control inside it now.
  void RepaintAll();

  // Enter and Escape go to the children in turn until one takes the key.
  bool DialogKey(std::uint16_t Key) override;

  // The pixels of this control's surface, or of one inside it, changed; passed up to the form,
  // whose window then shows them.
  virtual void SurfaceChanged() {
    if (Parent() != nullptr) Parent()->SurfaceChanged();
  }

 protected:
  // Paints onto Target, whose pixel Origin is this control's top-left, only inside Clip (in
  // Target's pixels).
  virtual void PaintInto(TBitmap& Target, TPoint Origin, const TRect& Clip);
  void PaintGraphicChildren(TBitmap& Target, TPoint Origin, const TRect& Clip);
  void PaintWindowedChildren(TBitmap& Target, TPoint Origin, const TRect& Clip);

 private:
  friend class TControl;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);

  std::vector<TControl*> FControls;
  bool FAligning = false;
};

// A windowed control that paints itself: its surface stands in for the window's pixels.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner = nullptr);

  std::string ClassName() const override { return "TCustomControl"; }

  TCanvas& Canvas() { return FSurface.Canvas(); }
  const TBitmap& Surface() const { return FSurface; }

  // Clears the surface to the control's colour, then Paint, then the graphic children.
  void Repaint() override;

 protected:
  virtual void Paint() {}
  void Resized() override;
  void PaintInto(TBitmap& Target, TPoint Origin, const TRect& Clip) override;

 private:
  TBitmap FSurface;
};

// A control without a surface: it paints on its parent's during the parent's repaint.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner = nullptr) : TControl(AOwner) {}

  std::string ClassName() const override { return "TGraphicControl"; }

  // Drawing is only seen while the parent paints.
  TCanvas& Canvas() { return FCanvas; }
  // Both go to the parent, whose repaint includes this control.
  void Invalidate() override;
  void Repaint() override;

 protected:
  virtual void Paint() {}

 private:
  friend class TWinControl;
  void PaintOn(TBitmap& Target, TPoint Origin, const TRect& Clip);

  TCanvas FCanvas;
};

// Paints a control and its children into a new bitmap of its size.
TBitmap PaintToBitmap(TWinControl& Control);

// A control made in code as a form's designer makes it: owned (and freed) by Owner, named, placed
// on Parent at the given bounds.
template <class T>
T* NewControl(TComponent& Owner, TWinControl& Parent, const std::string& Name, std::int32_t Left,
              std::int32_t Top, std::int32_t Width, std::int32_t Height) {
  T* control = new T(&Owner);
  control->SetName(Name);
  control->SetBounds(Left, Top, Width, Height);
  control->SetParent(&Parent);
  return control;
}

}  // namespace ravelin
