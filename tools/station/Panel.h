// The station panel's window: lamps and labels of the package's own components, kept up to date
// by `ravelin panel` (Panel.cpp) from the component's events. Its controls are named, so tests
// find them on the form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ravelin/AGWAPI.h"
#include "ravelin/AboutDlg.h"
#include "ravelin/LED.h"
#include "ravelin/framework/Forms.h"
#include "ravelin/framework/StdCtrls.h"
#include "ravelin/framework/Timer.h"

namespace ravelin::station {

class TPanelForm : public TForm {
 public:
  // One lamp row for each of the engine's ports (Api's port table, at most 16).
  TPanelForm(TAGWAPI& Api, const std::string& Engine, const std::string& MyCall);

  std::string ClassName() const override { return "TPanelForm"; }

  void SetLink(bool Up);  // down also puts out the registration and session lamps
  void SetRegistered(const std::string& Call, bool Registered);
  void SetSessions(std::int32_t Count);
  // Lights the port's lamp for a moment; ports the panel does not show are ignored.
  void FrameHeard(std::int32_t Port);
  void SetStatus(const std::string& Text);
  // The package's about box, with the component's version.
  void ShowAbout();

  TLED* LinkLamp;
  TLED* RegisteredLamp;
  TLabel* RegisteredLabel;
  TLED* SessionLamp;
  TLabel* SessionLabel;
  TLabel* VersionLabel;
  TLabel* PortsLabel;
  std::vector<TLED*> PortLamps;
  TLabel* StatusLabel;
  TButton* AboutButton;
  TAboutDlg* AboutDlg;

 private:
  TAGWAPI& FApi;
  std::vector<std::unique_ptr<TTimer>> FFlashes;  // one per port lamp
};

}  // namespace ravelin::station
