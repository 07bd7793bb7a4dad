#include "ravelin/AboutDlg.h"

#include "ravelin/AboutForm.h"
#include "ravelin/framework/ClassRegistry.h"
#include "ravelin/framework/Forms.h"
#include "visual/Resources.h"

namespace ravelin {

TAboutDlg::TAboutDlg(TComponent* AOwner) : TComponent(AOwner), FIcon(std::make_unique<TIcon>()) {}

TAboutDlg::~TAboutDlg() = default;

const TClassInfo& TAboutDlg::StaticClassInfo() {
  static const TClassInfo info =
      ClassInfoBuilder<TAboutDlg>("TAboutDlg")
          .Field("Title", &TAboutDlg::Title)
          .Field("ProductName", &TAboutDlg::ProductName)
          .Field("CopyRight", &TAboutDlg::CopyRight)
          .Field("Programmer", &TAboutDlg::Programmer)
          .Field("WebSite", &TAboutDlg::WebSite)
          .Property(
              "Icon", [](const TAboutDlg& Dlg) { return TImageData{Dlg.Icon()->SaveToBytes()}; },
              [](TAboutDlg& Dlg, const TImageData& Value) {
                TIcon icon;
                if (icon.LoadFromBytes(Value.Png)) Dlg.SetIcon(&icon);
              })
          .Build();
  return info;
}

void TAboutDlg::SetIcon(const TIcon* Value) {
  FIcon->Assign(Value);
}

void TAboutDlg::Execute() {
  // Owned by the application while it shows, freed here however showing ends.
  const auto box = std::make_unique<TAboutBox>(&Application());
  box->SetCaption(Title);
  box->ProductName->SetCaption(ProductName);
  box->Copyright->SetCaption(CopyRight);
  box->Programmer->SetCaption(Programmer);
  box->Website->SetCaption(WebSite);
  box->Image1->Picture.Assign(FIcon.get());
  box->ShowModal();
}

void RegisterAboutDlg() {
  RegisterClass<TAboutDlg>();
  RegisterComponents("Kestrel", {"TAboutDlg"});
  RegisterResource("TABOUTDLG", std::make_shared<TBitmap>(AboutDlgGlyph()));
}

}  // namespace ravelin
