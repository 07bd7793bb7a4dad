// The standard controls a dialog is made of: label, button, panel and image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ravelin/framework/Controls.h"
#include "ravelin/framework/Forms.h"
#include "ravelin/framework/Graphics.h"

namespace ravelin {

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner = nullptr);

  std::string ClassName() const override { return "TLabel"; }

  // A change shows, and resizes an AutoSize label, with the next caption change or
  // AdjustBounds().
  TFont Font;
  bool Transparent = false;

  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // On: a caption change fits the label to its text, keeping its top-left: as high as its lines
  // and as wide as the text; with WordWrap the width stays the limit lines break at, widening only
  // for a word that does not fit. Bounds set while the label or its form is being created stay as
  // given.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void AdjustBounds();

  // The caption as it is shown: broken at line breaks, and with WordWrap also between words so
  // that each line fits the label's width (a word wider than that stands alone).
  std::vector<std::string> Lines() const;

 protected:
  void Paint() override;
  void TextChanged() override;

 private:
  bool FWordWrap = false;
  bool FAutoSize = true;
};

class TButton : public TCustomControl {
 public:
  explicit TButton(TComponent* AOwner = nullptr);

  std::string ClassName() const override { return "TButton"; }

  // Enter on the form clicks the default button, Escape the cancel button.
  bool Default = false;
  bool Cancel = false;
  // Given to the form when the button is clicked, which closes a modal form unless mrNone.
  TModalResult ModalResult = mrNone;
  TFont Font;

  void Click() override;
  bool DialogKey(std::uint16_t Key) override;

 protected:
  // Raised, with the caption centred; pushed in while the left button holds it down.
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;
};

class TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* AOwner = nullptr);

  std::string ClassName() const override { return "TPanel"; }

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  std::int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(std::int32_t Value);
  std::int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(std::int32_t Value);

  // Inside the border and both bevels.
  TRect AlignRect() const override;

 protected:
  void Paint() override;

 private:
  void Changed();

  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  std::int32_t FBevelWidth = 1;
  std::int32_t FBorderWidth = 0;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner = nullptr);

  std::string ClassName() const override { return "TImage"; }

  // Assigning a graphic repaints the image.
  TPicture Picture;
  // Where the picture goes: centred in the control or at its top-left; Stretch scales a bitmap
  // to the control's size instead.
  bool Center = false;
  bool Stretch = false;
  // Kept for the form file: a picture here is always drawn whole.
  bool IncrementalDisplay = false;

 protected:
  void Paint() override;
};

}  // namespace ravelin
