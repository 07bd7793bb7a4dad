/*
 * Maintains a tree of controls, lays out aligned children and composes their pictures into a
 * bitmap. A change of state calls Invalidate, which posts a single Repaint to the current event
 * loop; a TCustomControl repaints into its own surface, and PaintInto later copies that surface
 * and lets windowed children draw over it. Graphic controls have no surface and are drawn as part
 * of their parent. Parent links and child lists are changed together by InsertControl and
 * RemoveControl, and FAlive tells pending callbacks whether the control still exists.
 */
#include "ravelin/framework/Controls.h"

#include <algorithm>

#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/Events.h"

namespace ravelin {

// Any cut other than bvLowered gets the raised colours, light on top and dark below.
void BevelColors(TBevelCut Cut, TColor& TopColor, TColor& BottomColor) {
  TopColor = clBtnHighlight;
  BottomColor = clBtnShadow;
  if (Cut == bvLowered) std::swap(TopColor, BottomColor);
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

// The flag is cleared as well as released, because SendMouseUp may still hold a strong reference
// that keeps it lockable.
TControl::~TControl() {
  *FAlive = false;
  if (FParent != nullptr) FParent->RemoveControl(this);
}

const TClassInfo& TControl::StaticClassInfo() {
  static const TClassInfo info = ClassInfoBuilder<TControl>("TControl")
                                     .Property("Left", &TControl::Left, &TControl::SetLeft)
                                     .Property("Top", &TControl::Top, &TControl::SetTop)
                                     .Property("Width", &TControl::Width, &TControl::SetWidth)
                                     .Property("Height", &TControl::Height, &TControl::SetHeight)
                                     .Build();
  return info;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // Walks up from the new parent: with A holding B, making B the parent of A would meet A on the
  // way, and the call is ignored rather than closing a loop.
  for (TControl* p = AParent; p != nullptr; p = p->FParent)
    if (p == this) return;  // a control cannot sit inside itself
  if (FParent != nullptr) {
    // RemoveControl clears FParent, so the old parent is remembered for its repaint and
    // realignment.
    TWinControl* old = FParent;
    old->RemoveControl(this);
    old->Invalidate();
    if (FAlign != alNone) old->Realign();
  }
  if (AParent != nullptr) {
    AParent->InsertControl(this);
    if (FAlign != alNone) AParent->Realign();
  }
  Invalidate();
}

void TControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                         std::int32_t AHeight) {
  // Values are clamped before the comparison, so a width of -5 becomes 0 and counts as no change
  // on a control already 0 wide.
  ALeft = std::clamp(ALeft, -kMaxCoordinate, kMaxCoordinate);
  ATop = std::clamp(ATop, -kMaxCoordinate, kMaxCoordinate);
  AWidth = std::clamp(AWidth, 0, kMaxCoordinate);
  AHeight = std::clamp(AHeight, 0, kMaxCoordinate);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (resized) Resized();
  if (FParent != nullptr) {
    // While the parent is aligning, this call usually comes from its own Realign, which must not
    // start over for each child it places.
    if (FAlign != alNone && !FParent->FAligning) FParent->Realign();
    FParent->Invalidate();
  }
  Invalidate();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FParent != nullptr) {
    // Realign skips hidden children, so showing or hiding an aligned one changes the space left
    // for its siblings.
    if (FAlign != alNone) FParent->Realign();
    FParent->Invalidate();
  }
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Invalidate();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  TextChanged();
}

TColor TControl::Color() const {
  // The search climbs until an ancestor uses its own colour or has no parent.
  if (FParentColor && FParent != nullptr) return FParent->Color();
  return FColor;
}

void TControl::SetColor(TColor Value) {
  FColor = Value;
  FParentColor = false;
  Invalidate();
}

void TControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  Invalidate();
}

void TControl::Invalidate() {
  if (FRepaintPending) return;
  // Further calls before the posted task runs are absorbed by this flag. It is cleared before
  // Repaint, so an Invalidate made while painting posts a new round instead of being lost.
  FRepaintPending = true;
  std::weak_ptr<bool> alive = FAlive;
  EventLoop::Current().Post([this, alive] {
    if (auto a = alive.lock(); !a || !*a) return;
    FRepaintPending = false;
    Repaint();
  });
}

void TControl::SendMouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X,
                             std::int32_t Y) {
  if (!FEnabled) return;
  if (Button == mbLeft) FControlState.Include(csLButtonDown);
  MouseDown(Button, Shift, X, Y);
}

void TControl::SendMouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  const bool pressed = Button == mbLeft && FControlState.Contains(csLButtonDown);
  // The pressed state is cleared even when the control has been disabled since the press, so a
  // later release cannot produce a click from it.
  if (Button == mbLeft) FControlState.Exclude(csLButtonDown);
  if (!FEnabled) return;
  // MouseUp may destroy this control; the local copy keeps the flag readable, and no member may be
  // touched once it reads false.
  const std::shared_ptr<bool> alive = FAlive;
  MouseUp(Button, Shift, X, Y);
  if (!*alive) return;
  if (pressed && ClientRect().Contains({X, Y})) Click();
}

void TControl::Click() {
  FireEvent(OnClick, this);
}

bool TControl::Creating() const {
  for (const TControl* c = this; c != nullptr; c = c->FParent)
    if (c->FControlState.Contains(csCreating)) return true;
  return false;
}

// ---- TWinControl ----

TWinControl::~TWinControl() {
  // Children are detached, not deleted; without this their destructors would call RemoveControl on
  // a parent that is gone.
  for (TControl* child : FControls) child->FParent = nullptr;
  FControls.clear();
}

TControl* TWinControl::ControlAtPos(TPoint P) const {
  // Runs from the last child back, since children of the same kind are painted in list order and
  // later ones cover earlier ones. Disabled controls are found too.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if ((*it)->Visible() && (*it)->BoundsRect().Contains(P)) return *it;
  return nullptr;
}

void TWinControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                            std::int32_t AHeight) {
  const std::int32_t width = Width(), height = Height();
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Compares the stored size rather than the arguments, which may have been clamped; a pure move
  // needs no realignment.
  if (Width() != width || Height() != height) Realign();
}

void TWinControl::Realign() {
  // Placing a child can lead back here through SetBounds; the guard turns that into a no-op.
  if (FAligning) return;
  FAligning = true;
  // In an area of 200 by 100, a top child 20 high and a left child 50 wide leave the client child
  // 150 by 80 at (50, 20).
  TRect area = AlignRect();
  // Edges first, in the classic order, each child taking its strip off what is left; the client
  // child gets the rest.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      if (c->Align() != pass || !c->Visible()) continue;
      // When the edges have used up more than there is, the remaining size goes negative and
      // children get 0 instead.
      const std::int32_t w = std::max(area.Width(), 0);
      const std::int32_t h = std::max(area.Height(), 0);
      switch (pass) {
        case alTop:
          c->SetBounds(area.Left, area.Top, w, c->Height());
          // The height is read back after SetBounds, so the strip taken off is what the child
          // really occupies. Children with the same alignment stack in list order, the first one
          // outermost.
          area.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(area.Left, area.Bottom - c->Height(), w, c->Height());
          area.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(area.Left, area.Top, c->Width(), h);
          area.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(area.Right - c->Width(), area.Top, c->Width(), h);
          area.Right -= c->Width();
          break;
        default:
          c->SetBounds(area.Left, area.Top, w, h);
          break;
      }
    }
  }
  FAligning = false;
}

bool TWinControl::DialogKey(std::uint16_t Key) {
  // A copy: a control that takes the key may close and change the form.
  const std::vector<TControl*> children = FControls;
  for (TControl* c : children)
    if (c->Visible() && c->Enabled() && c->DialogKey(Key)) return true;
  return false;
}

void TWinControl::PaintTo(TBitmap& Target, std::int32_t X, std::int32_t Y) {
  // The clip is in target coordinates: a control 50 wide placed at X = -10 on a target 30 wide may
  // draw columns 0 to 30.
  const TRect clip =
      Intersect(Rect(X, Y, X + Width(), Y + Height()), Rect(0, 0, Target.Width(), Target.Height()));
  if (!clip.IsEmpty()) PaintInto(Target, {X, Y}, clip);
}

void TWinControl::RepaintAll() {
  Repaint();
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->RepaintAll();
}

void TWinControl::PaintInto(TBitmap& Target, TPoint Origin, const TRect& Clip) {
  PaintGraphicChildren(Target, Origin, Clip);
  PaintWindowedChildren(Target, Origin, Clip);
}

namespace {

// Where a child lands on the target, and what of it may be drawn.
bool ChildArea(const TControl& Child, TPoint Origin, const TRect& Clip, TPoint& ChildOrigin,
               TRect& ChildClip) {
  if (!Child.Visible()) return false;
  // The origin is the child's true corner even where the clip cuts it off. With Origin.X 100, a
  // child at Left 10 and 20 wide, and a clip ending at 115, the child starts at 110 and may draw
  // from 110 to 115.
  ChildOrigin = {Origin.X + Child.Left(), Origin.Y + Child.Top()};
  ChildClip = Intersect(Clip, Rect(ChildOrigin.X, ChildOrigin.Y, ChildOrigin.X + Child.Width(),
                                   ChildOrigin.Y + Child.Height()));
  return !ChildClip.IsEmpty();
}

}  // namespace

void TWinControl::PaintGraphicChildren(TBitmap& Target, TPoint Origin, const TRect& Clip) {
  TPoint origin;
  TRect clip;
  for (TControl* c : FControls)
    if (auto* g = dynamic_cast<TGraphicControl*>(c); g && ChildArea(*g, Origin, Clip, origin, clip))
      g->PaintOn(Target, origin, clip);
}

void TWinControl::PaintWindowedChildren(TBitmap& Target, TPoint Origin, const TRect& Clip) {
  TPoint origin;
  TRect clip;
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && ChildArea(*w, Origin, Clip, origin, clip))
      w->PaintInto(Target, origin, clip);
}

void TWinControl::InsertControl(TControl* AControl) {
  // Appending puts the child last in painting order. The control must already be off its former
  // parent's list, which SetParent sees to.
  FControls.push_back(AControl);
  AControl->FParent = this;
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it != FControls.end()) FControls.erase(it);
  AControl->FParent = nullptr;
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  FSurface.Canvas().OnChange = [this] { SurfaceChanged(); };
}

void TCustomControl::Resized() {
  // The surface is capped per side, so it can be smaller than the control itself.
  FSurface.SetSize(std::min(Width(), kMaxSurfaceSide), std::min(Height(), kMaxSurfaceSide));
}

void TCustomControl::Repaint() {
  // Holds back painting while this control or any ancestor is still being created.
  if (Creating()) return;
  TCanvas& canvas = Canvas();
  // Paint may have left another brush behind, so colour and style are set again before the
  // background is filled.
  canvas.Brush.Color = Color();
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  Paint();
  // Graphic children go into the surface after Paint and therefore lie on top of it; PaintInto
  // needs to add only the windowed ones.
  PaintGraphicChildren(FSurface, {0, 0}, ClientRect());
}

void TCustomControl::PaintInto(TBitmap& Target, TPoint Origin, const TRect& Clip) {
  TCanvas target(&Target);
  TCanvas source(&FSurface);
  // Shifts the clip from target to surface coordinates: a clip starting at 110 for a control whose
  // origin is 100 copies from column 10.
  const TRect from = Rect(Clip.Left - Origin.X, Clip.Top - Origin.Y, Clip.Right - Origin.X,
                          Clip.Bottom - Origin.Y);
  target.CopyRect(Clip, source, from);
  PaintWindowedChildren(Target, Origin, Clip);
}

// ---- TGraphicControl ----

void TGraphicControl::Invalidate() {
  // A graphic control's pixels live in its parent's picture, so the parent has to be redrawn;
  // without a parent there is nothing to do.
  if (Parent() != nullptr) Parent()->Invalidate();
}

void TGraphicControl::Repaint() {
  if (Parent() != nullptr) Parent()->Repaint();
}

void TGraphicControl::PaintOn(TBitmap& Target, TPoint Origin, const TRect& Clip) {
  FCanvas.Attach(&Target, Origin, Clip);
  Paint();
  // Detaches so that the canvas does not keep pointing at a bitmap that may be gone after this
  // call.
  FCanvas.Attach(nullptr);
}

TBitmap PaintToBitmap(TWinControl& Control) {
  TBitmap bitmap(Control.Width(), Control.Height());
  // Custom controls contribute their surfaces as last painted; a repaint still waiting in the
  // event loop does not show here.
  Control.PaintTo(bitmap, 0, 0);
  return bitmap;
}

}  // namespace ravelin
