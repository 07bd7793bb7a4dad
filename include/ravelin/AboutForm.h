// TAboutBox: the form TAboutDlg shows. Its labels' captions are placeholders that Execute
// replaces.
#pragma once

#include <string>

#include "ravelin/framework/Forms.h"
#include "ravelin/framework/StdCtrls.h"

namespace ravelin {

class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* AOwner = nullptr);

  std::string ClassName() const override { return "TAboutBox"; }

  // Owned by the form, as its designer made them.
  TPanel* Panel1;
  TLabel* ProductName;
  TLabel* Copyright;
  TLabel* Programmer;
  TLabel* Website;
  TPanel* Panel2;
  TImage* Image1;
  TButton* OKButton;

  // Closes the box with mrOk.
  void OKButtonClick(TObject* Sender);
};

}  // namespace ravelin
