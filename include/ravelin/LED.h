// TLED: an on/off lamp in one of six shapes, optionally inside bevels, optionally blinking on a
// timer and optionally toggled by a left click.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "ravelin/framework/Controls.h"
#include "ravelin/framework/Graphics.h"
#include "ravelin/framework/Timer.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

enum TLEDType { ltRound, ltRect, ltLeft, ltRight, ltUp, ltDown };

template <>
struct EnumNames<TLEDType> {
  static constexpr std::string_view TypeName = "TLEDType";
  static constexpr std::array<std::string_view, 6> Names = {"ltRound", "ltRect", "ltLeft",
                                                            "ltRight", "ltUp",   "ltDown"};
};

// 0 to 5 pixels.
using TBevelWidth = std::int32_t;
// Milliseconds, 0 to 2147483647; 0 means no blinking.
using TInterval = std::int32_t;
using TOnChange = std::function<void(TObject* Sender, bool IsOn)>;

class TLED : public TCustomControl {
 public:
  explicit TLED(TComponent* AOwner = nullptr);
  ~TLED() override;

  std::string ClassName() const override { return "TLED"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelWidth BevelWidth() const { return FBevelWidth; }
  // Values outside 0 to 5 are taken as the nearest end.
  void SetBevelWidth(TBevelWidth Value);

  // The four colours share one write routine: 1 background, 2 on, 3 off, 4 border.
  TColor LEDBkGndCol() const { return FLEDBkGndCol; }
  void SetLEDBkGndCol(TColor Value) { SetColour(1, Value); }
  TColor LEDOnCol() const { return FLEDOnCol; }
  void SetLEDOnCol(TColor Value) { SetColour(2, Value); }
  TColor LEDOffCol() const { return FLEDOffCol; }
  void SetLEDOffCol(TColor Value) { SetColour(3, Value); }
  TColor LEDBorderCol() const { return FLEDBorderCol; }
  void SetLEDBorderCol(TColor Value) { SetColour(4, Value); }

  // The three switches share one write routine: 1 LEDOn, 2 ToggleOnClick, 3 Transparent.
  bool LEDOn() const { return FLEDOn; }
  // Paints at once when the state changes; never fires OnChange.
  void SetLEDOn(bool Value) { SetSwitch(1, Value); }
  bool ToggleOnClick() const { return FToggleOnClick; }
  void SetToggleOnClick(bool Value) { SetSwitch(2, Value); }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value) { SetSwitch(3, Value); }

  TLEDType LEDType() const { return FLEDType; }
  void SetLEDType(TLEDType Value);

  TInterval LEDInterval() const { return FLEDInterval; }
  // 0 stops blinking (the lamp keeps its state); a negative value counts as 0.
  void SetLEDInterval(TInterval Value);
  // Whether a blink timer exists, for whoever needs to know that the lamp is blinking.
  bool Blinking() const { return FTimer != nullptr; }

  // Fired whenever the lamp toggles by timer or click, with the new state.
  TOnChange OnChange;

 protected:
  // Draws over what the surface holds, so a transparent lamp keeps what lies under it.
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;
  void Loaded() override;

 private:
  void SetColour(int Index, TColor Value);
  void SetSwitch(int Index, bool Value);
  void UpdateBevelTotal();
  void Toggle();
  // Creates, changes or frees the blink timer to match LEDInterval.
  void UpdateTimer();
  void DrawBevels(TCanvas& Canvas) const;

  TBevelCut FBevelOuter = bvNone;
  TBevelCut FBevelInner = bvNone;
  TBevelWidth FBevelWidth = 1;
  // BevelWidth once per bevel that is not bvNone.
  std::int32_t FBevelTotal = 0;
  TColor FLEDBkGndCol = clBtnFace;
  TColor FLEDOnCol = clRed;
  TColor FLEDOffCol = clMaroon;
  TColor FLEDBorderCol = clGray;
  bool FLEDOn = false;
  bool FToggleOnClick = false;
  bool FTransparent = true;
  TLEDType FLEDType = ltRound;
  TInterval FLEDInterval = 0;
  std::unique_ptr<TTimer> FTimer;
};

// Puts TLED on the palette page "Kestrel".
void RegisterLED();

}  // namespace ravelin
