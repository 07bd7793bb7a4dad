/*
 * Implements the label, button, panel and image controls. Property setters record a value and then
 * lay out again or request a repaint; the drawing itself happens in Paint, from the state held at
 * that time. Frames are drawn with Frame3D, which shrinks the rectangle passed to it, so each
 * later step works inside the earlier ones.
 */
#include "ravelin/framework/StdCtrls.h"

#include <algorithm>
#include <cstdlib>

namespace ravelin {

// ---- TLabel ----

namespace {

TTextFormat LabelFormat(bool WordWrap) {
  return WordWrap ? TTextFormat{tfWordBreak} : TTextFormat{};
}

// Text a second time in the shadow colour, one pixel down and right of the highlight: the etched
// look of a disabled control.
void EtchedText(TCanvas& Canvas, TRect Area, const std::string& Text, TTextFormat Format) {
  // The highlight goes first so that the shadow text, drawn last, lies over it where the two
  // overlap.
  Canvas.Font.Color = clBtnHighlight;
  TRect lit = Rect(Area.Left + 1, Area.Top + 1, Area.Right + 1, Area.Bottom + 1);
  Canvas.TextRect(lit, Text, Format);
  Canvas.Font.Color = clBtnShadow;
  Canvas.TextRect(Area, Text, Format);
}

}  // namespace

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

// Fits the label to its text. Without word wrap the width follows the widest line; with it the
// width never shrinks, since the lines were broken to fit it, but grows if one line is wider, from
// 65 to 80 for example. While the control is being created nothing is resized.
void TLabel::AdjustBounds() {
  if (!FAutoSize || Creating()) return;
  // An empty caption still takes a line, so the label keeps its height.
  const std::string& text = Caption().empty() ? std::string(" ") : Caption();
  const std::vector<std::string> lines = LayoutText(Font, text, Width(), LabelFormat(FWordWrap));
  std::int32_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, TextExtent(Font, line).cx);
  // Multiplied in 64 bits and capped below, so a very long caption cannot overflow the height.
  const std::int64_t height =
      static_cast<std::int64_t>(FontMetrics(Font).Height) * static_cast<std::int64_t>(lines.size());
  const std::int32_t width = FWordWrap ? std::max(Width(), widest) : widest;
  SetBounds(Left(), Top(), width,
            static_cast<std::int32_t>(std::min<std::int64_t>(height, kMaxCoordinate)));
}

std::vector<std::string> TLabel::Lines() const {
  return LayoutText(Font, Caption(), Width(), LabelFormat(FWordWrap));
}

void TLabel::Paint() {
  TCanvas& canvas = Canvas();
  if (!Transparent) {
    canvas.Brush.Color = Color();
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(ClientRect());
  }
  // The canvas gets a copy of the font, so the etched colours do not alter the label's own.
  canvas.Font = Font;
  canvas.Brush.Style = bsClear;
  TRect area = ClientRect();
  if (Enabled())
    canvas.TextRect(area, Caption(), LabelFormat(FWordWrap));
  else
    EtchedText(canvas, area, Caption(), LabelFormat(FWordWrap));
}

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
  Font.Color = clBtnText;
}

// Setting the form's modal result may end with this button destroyed, so the token is fetched
// first and tested before the object is used again.
void TButton::Click() {
  const auto alive = Alive();
  if (ModalResult != mrNone)
    if (TForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  if (*alive) TCustomControl::Click();
}

// Return triggers the default button and Escape the cancel button; true tells the caller that the
// key was used.
bool TButton::DialogKey(std::uint16_t Key) {
  if ((Key == VK_RETURN && Default) || (Key == VK_ESCAPE && Cancel)) {
    Click();
    return true;
  }
  return false;
}

void TButton::MouseDown(TMouseButton /*Button*/, TShiftState /*Shift*/, std::int32_t /*X*/,
                        std::int32_t /*Y*/) {
  // Paint picks the pressed look from the control state, so a press or release only needs a
  // repaint.
  Invalidate();
}

void TButton::MouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, std::int32_t /*X*/,
                      std::int32_t /*Y*/) {
  Invalidate();
}

void TButton::Paint() {
  TRect r = ClientRect();
  const bool down = ControlState().Contains(csLButtonDown);
  TCanvas& canvas = Canvas();
  // Each frame eats into r. A default button of 75 by 25 that is not pressed draws three rings,
  // which leaves (3, 3, 72, 22) for the caption.
  if (Default) Frame3D(canvas, r, clWindowFrame, clWindowFrame, 1);
  if (down) {
    Frame3D(canvas, r, clBtnShadow, clBtnShadow, 1);
  } else {
    Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(canvas, r, Color(), clBtnShadow, 1);
  }
  // Shifts the caption one pixel right and down, so it appears to move with the pressed button.
  if (down) r = Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
  canvas.Font = Font;
  canvas.Brush.Style = bsClear;
  const TTextFormat centred{tfCenter, tfVerticalCenter, tfSingleLine};
  if (Enabled())
    canvas.TextRect(r, Caption(), centred);
  else
    EtchedText(canvas, r, Caption(), centred);
}

// ---- TPanel ----

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

// Bevels and border decide the room left for aligned children, so the layout is redone along with
// the repaint.
void TPanel::Changed() {
  Realign();
  Invalidate();
}

void TPanel::SetBevelInner(TBevelCut Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  Changed();
}

void TPanel::SetBevelOuter(TBevelCut Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  Changed();
}

void TPanel::SetBevelWidth(std::int32_t Value) {
  // Clamped before the comparison, so setting 0 on a panel of width 1 counts as no change.
  Value = std::max(Value, 1);
  if (Value == FBevelWidth) return;
  FBevelWidth = Value;
  Changed();
}

void TPanel::SetBorderWidth(std::int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  Changed();
}

// Must take off the same widths that Paint draws, or children would cover the frame. Border 2 with
// two bevels of width 1 gives an inset of 4 on each side.
TRect TPanel::AlignRect() const {
  TRect r = ClientRect();
  std::int32_t inset = FBorderWidth;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  InflateRect(r, -inset, -inset);
  return r;
}

void TPanel::Paint() {
  TRect r = ClientRect();
  TColor top, bottom;
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, top, bottom);
    Frame3D(Canvas(), r, top, bottom, FBevelWidth);
  }
  // The border is a ring in the panel's own colour; drawing it also moves r inwards to where the
  // inner bevel begins.
  Frame3D(Canvas(), r, Color(), Color(), FBorderWidth);
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, top, bottom);
    Frame3D(Canvas(), r, top, bottom, FBevelWidth);
  }
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  // Assigning a new graphic to the picture calls this, so the control repaints without further
  // help.
  Picture.OnChange = [this] { Invalidate(); };
}

void TImage::Paint() {
  const TGraphic* graphic = Picture.Graphic();
  if (graphic == nullptr) return;
  // Only bitmaps are stretched. Other graphics, such as icons, are drawn at their own size even
  // when Stretch is set.
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic); bitmap && Stretch) {
    TCanvas source(const_cast<TBitmap*>(bitmap));
    Canvas().CopyRect(ClientRect(), source, Rect(0, 0, bitmap->Width(), bitmap->Height()));
    return;
  }
  // A graphic larger than the control gets a negative offset, so its middle is what shows. Width
  // 105 with a graphic of 32 gives 73 / 2 = 36.
  const std::int32_t x = Center ? (Width() - graphic->Width()) / 2 : 0;
  const std::int32_t y = Center ? (Height() - graphic->Height()) / 2 : 0;
  Canvas().Draw(x, y, *graphic);
}

}  // namespace ravelin
