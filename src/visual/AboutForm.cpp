#include "ravelin/AboutForm.h"

#include <string>

namespace ravelin {

namespace {

struct LabelLayout {
  TLabel* TAboutBox::*Field;
  const char* Name;
  std::int32_t Left, Top, Width, Height;
  const char* Caption;
  bool WordWrap;
};

// The four labels inside Panel1, as designed.
constexpr LabelLayout kLabels[] = {
    {&TAboutBox::ProductName, "ProductName", 64, 8, 68, 13, "Product Name", false},
    {&TAboutBox::Copyright, "Copyright", 64, 40, 44, 13, "Copyright", false},
    {&TAboutBox::Programmer, "Programmer", 64, 72, 59, 13, "Programmer:", true},
    {&TAboutBox::Website, "Website", 64, 104, 44, 13, "WebSite:", true},
};

// The designed name, or, when the owner already has a component of that name (an
// application's own about form, a box already showing), the first free "AboutBox_N", as a second
// instance of a form is named.
std::string FreeFormName(const TComponent* Owner) {
  const std::string designed = "AboutBox";
  if (Owner == nullptr || Owner->FindComponent(designed) == nullptr) return designed;
  for (int n = 1;; ++n) {
    std::string name = designed + "_" + std::to_string(n);
    if (Owner->FindComponent(name) == nullptr) return name;
  }
}

}  // namespace

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner) {
  // Built as designed: the labels keep the bounds of the layout until their captions change.
  SetControlState(ControlState() + TControlState{csCreating});
  SetName(FreeFormName(AOwner));
  SetCaption("About");
  BorderStyle = bsDialog;
  Position = poScreenCenter;
  Font.Name = "MS Sans Serif";
  Font.Height = -11;
  SetClientWidth(296);
  SetClientHeight(182);

  Panel1 = NewControl<TPanel>(*this, *this, "Panel1", 8, 8, 281, 137);
  Panel1->SetBevelInner(bvRaised);
  Panel1->SetBevelOuter(bvLowered);
  for (const LabelLayout& layout : kLabels) {
    TLabel* label = NewControl<TLabel>(*this, *Panel1, layout.Name, layout.Left, layout.Top,
                                       layout.Width, layout.Height);
    label->SetCaption(layout.Caption);
    label->SetWordWrap(layout.WordWrap);
    label->Font = Font;
    this->*layout.Field = label;
  }
  Panel2 = NewControl<TPanel>(*this, *Panel1, "Panel2", 8, 8, 50, 50);
  Panel2->SetBevelOuter(bvLowered);
  Image1 = NewControl<TImage>(*this, *Panel2, "Image1", 1, 1, 48, 48);
  Image1->SetAlign(alClient);
  Image1->Center = true;
  Image1->IncrementalDisplay = false;

  OKButton = NewControl<TButton>(*this, *this, "OKButton", 111, 152, 75, 25);
  OKButton->SetCaption("OK");
  OKButton->Default = true;
  OKButton->ModalResult = mrOk;
  OKButton->OnClick = [this](TObject* Sender) { OKButtonClick(Sender); };
  SetControlState(ControlState() - TControlState{csCreating});
}

void TAboutBox::OKButtonClick(TObject* /*Sender*/) {
  SetModalResult(mrOk);
}

}  // namespace ravelin
