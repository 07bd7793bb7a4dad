#include "ravelin/LED.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "ravelin/framework/ClassRegistry.h"
#include "ravelin/framework/Events.h"

namespace ravelin {

namespace {

constexpr TBevelWidth kMaxBevelWidth = 5;

// The one-pixel frame of a rectangular lamp: a sunken look unless raised is asked for.
void RectFrameColours(TBevelCut Inner, TBevelCut Outer, TColor& TopLeft, TColor& BottomRight) {
  const bool raised = Inner == bvRaised || (Inner == bvNone && Outer != bvLowered);
  TopLeft = raised ? clBlack : clWhite;
  BottomRight = raised ? clWhite : clBlack;
}

}  // namespace

TLED::TLED(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 15, 15);
  UpdateBevelTotal();
}

TLED::~TLED() = default;

const TClassInfo& TLED::StaticClassInfo() {
  static const TClassInfo info =
      ClassInfoBuilder<TLED>("TLED")
          .Inherit(TControl::StaticClassInfo())
          .Property("Align", &TLED::Align, &TLED::SetAlign)
          .Property("Anchors", &TLED::Anchors, &TLED::SetAnchors)
          .Field("Hint", &TLED::Hint)
          .Field("ShowHint", &TLED::ShowHint)
          .Event("OnClick", &TLED::OnClick, "TNotifyEvent")
          .Property("BevelOuter", &TLED::BevelOuter, &TLED::SetBevelOuter)
          .Property("BevelInner", &TLED::BevelInner, &TLED::SetBevelInner)
          .Property("BevelWidth", &TLED::BevelWidth, &TLED::SetBevelWidth)
          .Range(0, kMaxBevelWidth)
          .Property("LEDBkGndCol", &TLED::LEDBkGndCol, &TLED::SetLEDBkGndCol)
          .Property("LEDOnCol", &TLED::LEDOnCol, &TLED::SetLEDOnCol)
          .Property("LEDOffCol", &TLED::LEDOffCol, &TLED::SetLEDOffCol)
          .Property("LEDBorderCol", &TLED::LEDBorderCol, &TLED::SetLEDBorderCol)
          .Property("LEDOn", &TLED::LEDOn, &TLED::SetLEDOn)
          .Property("ToggleOnClick", &TLED::ToggleOnClick, &TLED::SetToggleOnClick)
          .Property("Transparent", &TLED::Transparent, &TLED::SetTransparent)
          .Property("LEDType", &TLED::LEDType, &TLED::SetLEDType)
          .Property("LEDInterval", &TLED::LEDInterval, &TLED::SetLEDInterval)
          .Range(0, std::numeric_limits<TInterval>::max())
          .Event("OnChange", &TLED::OnChange, "TOnChange")
          .Build();
  return info;
}

void TLED::UpdateBevelTotal() {
  FBevelTotal = 0;
  if (FBevelOuter != bvNone) FBevelTotal += FBevelWidth;
  if (FBevelInner != bvNone) FBevelTotal += FBevelWidth;
}

void TLED::SetBevelOuter(TBevelCut Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  UpdateBevelTotal();
  Invalidate();
}

void TLED::SetBevelInner(TBevelCut Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  UpdateBevelTotal();
  Invalidate();
}

void TLED::SetBevelWidth(TBevelWidth Value) {
  Value = std::clamp(Value, 0, kMaxBevelWidth);
  if (Value == FBevelWidth) return;
  FBevelWidth = Value;
  UpdateBevelTotal();
  Invalidate();
}

void TLED::SetColour(int Index, TColor Value) {
  switch (Index) {
    case 1:
      FLEDBkGndCol = Value;
      break;
    case 2:
      FLEDOnCol = Value;
      break;
    case 3:
      FLEDOffCol = Value;
      break;
    case 4:
      FLEDBorderCol = Value;
      break;
    default:
      return;
  }
  Invalidate();
}

void TLED::SetSwitch(int Index, bool Value) {
  switch (Index) {
    case 1:
      if (Value == FLEDOn) return;
      FLEDOn = Value;
      Paint();
      break;
    case 2:
      FToggleOnClick = Value;
      break;
    case 3:
      if (Value == FTransparent) return;
      FTransparent = Value;
      Invalidate();
      break;
    default:
      break;
  }
}

void TLED::SetLEDType(TLEDType Value) {
  if (Value == FLEDType) return;
  FLEDType = Value;
  Invalidate();
}

void TLED::SetLEDInterval(TInterval Value) {
  Value = std::max(Value, 0);
  if (Value == FLEDInterval) return;
  FLEDInterval = Value;
  // A form file's value starts the timer only once the whole file is read.
  if (!Loading()) UpdateTimer();
}

void TLED::Loaded() {
  TCustomControl::Loaded();
  UpdateTimer();
}

void TLED::UpdateTimer() {
  if (FLEDInterval == 0) {
    FTimer.reset();
    return;
  }
  if (!FTimer) {
    FTimer = std::make_unique<TTimer>();
    FTimer->OnTimer = [this](TObject*) { Toggle(); };
  }
  FTimer->SetInterval(static_cast<std::uint32_t>(FLEDInterval));
}

void TLED::Toggle() {
  SetLEDOn(!FLEDOn);
  FireEvent(OnChange, this, FLEDOn);
}

void TLED::MouseDown(TMouseButton Button, TShiftState /*Shift*/, std::int32_t /*X*/,
                     std::int32_t /*Y*/) {
  if (Button == mbLeft && FToggleOnClick) Toggle();
}

void TLED::DrawBevels(TCanvas& Target) const {
  TRect r = ClientRect();
  TColor top, bottom;
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, top, bottom);
    Frame3D(Target, r, top, bottom, FBevelWidth);
  }
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, top, bottom);
    Frame3D(Target, r, top, bottom, FBevelWidth);
  }
}

void TLED::Paint() {
  if (Creating()) return;
  // Drawn off screen over a copy of what is there, then copied back in one go.
  TBitmap image(Surface().Width(), Surface().Height());
  TCanvas& canvas = image.Canvas();
  canvas.CopyRect(ClientRect(), Canvas(), ClientRect());

  TRect r = ClientRect();
  if (!FTransparent) {
    DrawBevels(canvas);
    InflateRect(r, -FBevelTotal, -FBevelTotal);
    canvas.Pen.Color = FLEDBkGndCol;
    canvas.Brush.Color = FLEDBkGndCol;
    canvas.FillRect(r);
    // A margin of background between bevel and lamp.
    InflateRect(r, -FBevelTotal, -FBevelTotal);
  }

  canvas.Brush.Color = FLEDOn ? FLEDOnCol : FLEDOffCol;
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Color = FLEDBorderCol;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;

  if (FLEDType == ltRound) {
    canvas.Ellipse(r);
    const std::int32_t w = r.Width(), h = r.Height();
    const std::int32_t gl = r.Left + w / 4, gt = r.Top + h / 4;
    const std::int32_t gr = gl + w / 3, gb = gt + h / 3;
    const TColor glint = FLEDOn ? clWhite : clGray;
    canvas.Pen.Color = glint;
    canvas.Brush.Color = glint;
    canvas.Chord(gl, gt, gr, gb, gr, gt, gl, gb);
  } else if (FLEDType == ltRect) {
    if (FBevelInner != bvSpace) {
      TColor topLeft, bottomRight;
      RectFrameColours(FBevelInner, FBevelOuter, topLeft, bottomRight);
      Frame3D(canvas, r, topLeft, bottomRight, 1);
    }
    canvas.FillRect(r);
  } else {
    InflateRect(r, -FBevelTotal, -FBevelTotal);
    const std::int32_t l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom;
    const std::int32_t w = r.Width(), h = r.Height();
    std::vector<TPoint> points;
    switch (FLEDType) {
      case ltLeft:
        points = {{l, t + h / 2}, {rt - 1, t}, {rt - 1, b}};
        break;
      case ltRight:
        points = {{rt, t + h / 2}, {l, t}, {l, b}};
        break;
      case ltUp:
        points = {{l + w / 2, t}, {l, b - 1}, {rt, b - 1}};
        break;
      default:
        points = {{l + w / 2, b}, {l, t}, {rt, t}};
        break;
    }
    canvas.Polygon(points);
  }

  Canvas().CopyRect(ClientRect(), canvas, ClientRect());
}

void RegisterLED() {
  RegisterClass<TLED>();
  RegisterComponents("Kestrel", {"TLED"});
}

}  // namespace ravelin
