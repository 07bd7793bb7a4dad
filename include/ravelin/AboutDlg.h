// TAboutDlg: a component that holds a product's texts and icon and shows them in a modal about
// box (TAboutBox) on Execute.
#pragma once

#include <memory>
#include <string>

#include "ravelin/framework/Graphics.h"
#include "ravelin/framework/Object.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

class TAboutDlg : public TComponent {
 public:
  explicit TAboutDlg(TComponent* AOwner = nullptr);
  ~TAboutDlg() override;

  std::string ClassName() const override { return "TAboutDlg"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  // The box's caption and its four labels, each shown exactly as given.
  std::string Title;
  std::string ProductName;
  std::string CopyRight;
  std::string Programmer;
  std::string WebSite;

  // The component's own icon, never null.
  TIcon* Icon() const { return FIcon.get(); }
  // Copies Value into the component's icon (null empties it); the caller keeps its object.
  void SetIcon(const TIcon* Value);

  // Shows the about box modally and returns once it is closed. The box is freed afterwards, also
  // when showing it throws (the exception then passes on).
  void Execute();

 private:
  std::unique_ptr<TIcon> FIcon;
};

// Puts TAboutDlg on the palette page "Kestrel".
void RegisterAboutDlg();

}  // namespace ravelin
