#include "ravelin/framework/StdCtrls.h"

#include <algorithm>
#include <cstdlib>

namespace ravelin {

std::int32_t AverageCharWidth(const TFont& Font) {
  // The classic 8-point sans face: 5 pixels a character at a height of 11.
  const std::int64_t height = std::llabs(static_cast<std::int64_t>(Font.Height));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>((height * 5 + 5) / 11, 1, 1000));
}

std::int32_t LineHeight(const TFont& Font) {
  const std::int64_t height = std::llabs(static_cast<std::int64_t>(Font.Height));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(height + 2, 1, 1000));
}

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Invalidate();
}

std::vector<std::string> TLabel::Lines() const {
  std::vector<std::string> lines;
  const std::string& text = Caption();
  if (text.empty()) return lines;
  const std::size_t fit = static_cast<std::size_t>(std::max(1, Width() / AverageCharWidth(Font)));
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    if (!FWordWrap) {
      lines.push_back(paragraph);
    } else {
      std::string line;
      std::size_t pos = 0;
      bool any = false;
      while (pos < paragraph.size()) {
        const std::size_t wordStart = paragraph.find_first_not_of(' ', pos);
        if (wordStart == std::string::npos) break;
        std::size_t wordEnd = paragraph.find(' ', wordStart);
        if (wordEnd == std::string::npos) wordEnd = paragraph.size();
        const std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
        if (line.empty()) {
          line = word;
        } else if (line.size() + 1 + word.size() <= fit) {
          line += ' ';
          line += word;
        } else {
          lines.push_back(line);
          line = word;
        }
        any = true;
        pos = wordEnd;
      }
      if (any || paragraph.empty()) lines.push_back(line);
    }
    if (end == text.size()) break;
    // A CR LF pair is one break.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

void TLabel::Paint() {
  if (Transparent) return;
  Canvas().Brush.Color = Color();
  Canvas().Brush.Style = bsSolid;
  Canvas().FillRect(ClientRect());
}

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
}

void TButton::Click() {
  const auto alive = Alive();
  if (ModalResult != mrNone)
    if (TForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  if (*alive) TCustomControl::Click();
}

bool TButton::DialogKey(std::uint16_t Key) {
  if ((Key == VK_RETURN && Default) || (Key == VK_ESCAPE && Cancel)) {
    Click();
    return true;
  }
  return false;
}

void TButton::Paint() {
  TRect r = ClientRect();
  if (Default) Frame3D(Canvas(), r, clWindowFrame, clWindowFrame, 1);
  Frame3D(Canvas(), r, clBtnHighlight, cl3DDkShadow, 1);
  Frame3D(Canvas(), r, Color(), clBtnShadow, 1);
}

// ---- TPanel ----

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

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
  Frame3D(Canvas(), r, Color(), Color(), FBorderWidth);
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, top, bottom);
    Frame3D(Canvas(), r, top, bottom, FBevelWidth);
  }
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  Picture.OnChange = [this] { Invalidate(); };
}

void TImage::Paint() {
  const TGraphic* graphic = Picture.Graphic();
  if (graphic == nullptr) return;
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic); bitmap && Stretch) {
    TCanvas source(const_cast<TBitmap*>(bitmap));
    Canvas().CopyRect(ClientRect(), source, Rect(0, 0, bitmap->Width(), bitmap->Height()));
    return;
  }
  const std::int32_t x = Center ? (Width() - graphic->Width()) / 2 : 0;
  const std::int32_t y = Center ? (Height() - graphic->Height()) / 2 : 0;
  Canvas().Draw(x, y, *graphic);
}

}  // namespace ravelin
