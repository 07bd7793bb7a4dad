// ravelin panel: a small window of lamps for the station, built from the package's own components:
// the engine link, the registered callsign, each port's traffic and a connected session; the
// engine's version and ports as labels; an About button for the package's about box.
#include "station/Panel.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "ravelin/Ravelin.h"
#include "ravelin/framework/ClassRegistry.h"
#include "station/Callsign.h"
#include "station/Commands.h"

namespace ravelin::station {

namespace {

// Shows the station's state as lamps and labels in a window built once the engine has reported its
// ports, since the number of rows depends on them. RunPanel sets its handlers on the component
// before s.Start, and until the form exists they find a null panel and leave it alone. After that
// they pass link, registration, session and frame events to the form's setters, which only change
// lamps and captions. The run ends when the window closes, or straight after one painting when a
// picture file was asked for.
constexpr std::int32_t kWidth = 300;
constexpr std::int32_t kRow = 22;
constexpr std::int32_t kMargin = 8;
constexpr std::uint32_t kFlashMs = 150;  // a port's lamp stays lit this long for each frame

}  // namespace

TPanelForm::TPanelForm(TAGWAPI& Api, const std::string& Engine, const std::string& MyCall)
    : TForm(nullptr), FApi(Api) {
  SetName("PanelForm");
  SetCaption("Ravelin panel: " + Engine);
  BorderStyle = bsSingle;
  Position = poScreenCenter;
  // The top of the next free row, moved down as controls are added. The three fixed rows start at
  // 8, 30 and 52, the version label at 78, the ports label at 96 and the first port row at 118.
  std::int32_t top = kMargin;
  const auto lampRow = [&](const std::string& Name, const std::string& Text, TColor On,
                           TColor Off) {
    TLED* lamp = NewControl<TLED>(*this, *this, Name + "Lamp", kMargin, top + 1, 15, 15);
    lamp->SetLEDOnCol(On);
    lamp->SetLEDOffCol(Off);
    TLabel* label =
        NewControl<TLabel>(*this, *this, Name + "Label", kMargin + 23, top + 2, 200, 13);
    label->SetCaption(Text);
    top += kRow;
    return std::make_pair(lamp, label);
  };
  LinkLamp = lampRow("Link", "Engine link at " + Engine, clLime, clGreen).first;
  std::tie(RegisteredLamp, RegisteredLabel) =
      lampRow("Registered", MyCall.empty() ? "No callsign to register" : "Registered as " + MyCall,
              clYellow, clOlive);
  std::tie(SessionLamp, SessionLabel) = lampRow("Session", "No session connected", clAqua, clTeal);

  top += kMargin / 2;
  VersionLabel = NewControl<TLabel>(*this, *this, "VersionLabel", kMargin, top, 200, 13);
  VersionLabel->SetCaption("Engine version " + Api.AGWVersion());
  top += kRow - 4;
  PortsLabel = NewControl<TLabel>(*this, *this, "PortsLabel", kMargin, top, 200, 13);
  // Bounds the height of the window: a negative count gives no port rows, and one above 16 gives
  // 16.
  const std::int32_t ports = std::clamp(Api.PortMax(), 0, 16);
  PortsLabel->SetCaption(ports == 1 ? "1 port" : std::to_string(ports) + " ports");
  top += kRow;
  for (std::int32_t port = 1; port <= ports; ++port) {
    std::string name;
    // GetPortInfo fills ten numbers besides the name; the panel uses only the name.
    std::int32_t ignored[10] = {};
    Api.GetPortInfo(port, name, ignored[0], ignored[1], ignored[2], ignored[3], ignored[4],
                    ignored[5], ignored[6], ignored[7], ignored[8], ignored[9]);
    // The engine's own description names the port ("Port1 first soundcard mono").
    PortLamps.push_back(lampRow("Port" + std::to_string(port),
                                name.empty() ? "Port " + std::to_string(port) : name, clRed,
                                clMaroon)
                            .first);
    auto timer = std::make_unique<TTimer>();
    timer->SetEnabled(false);
    timer->SetInterval(kFlashMs);
    TLED* lamp = PortLamps.back();
    TTimer* raw = timer.get();
    // Switches itself off, so each start gives one flash. The plain pointers stay good when the
    // timer moves into FFlashes, because only the unique_ptr moves and not the timer it owns.
    timer->OnTimer = [lamp, raw](TObject*) {
      raw->SetEnabled(false);
      lamp->SetLEDOn(false);
    };
    FFlashes.push_back(std::move(timer));
  }

  StatusLabel = NewControl<TLabel>(*this, *this, "StatusLabel", kMargin, top + 6, 200, 13);
  AboutButton =
      NewControl<TButton>(*this, *this, "AboutButton", kWidth - kMargin - 75, top + 2, 75, 25);
  AboutButton->SetCaption("About");
  AboutButton->OnClick = [this](TObject*) { ShowAbout(); };
  AboutDlg = new TAboutDlg(this);
  AboutDlg->SetName("AboutDlg");
  // With two ports top is 162 here, so the button starts at 164 and the form is 197 high: 162 + 2
  // + 25 and the margin of 8.
  SetBounds(0, 0, kWidth, top + 2 + 25 + kMargin);
}

// A lost link darkens the registration and session lamps too, as neither holds without the engine.
// A link that comes up lights only its own lamp; the others wait for SetRegistered and
// SetSessions.
void TPanelForm::SetLink(bool Up) {
  LinkLamp->SetLEDOn(Up);
  if (!Up) {
    RegisteredLamp->SetLEDOn(false);
    SessionLamp->SetLEDOn(false);
  }
}

void TPanelForm::SetRegistered(const std::string& Call, bool Registered) {
  RegisteredLamp->SetLEDOn(Registered);
  RegisteredLabel->SetCaption(Registered ? "Registered as " + Call : Call + " not registered");
}

void TPanelForm::SetSessions(std::int32_t Count) {
  SessionLamp->SetLEDOn(Count > 0);
  SessionLabel->SetCaption(Count == 0   ? "No session connected"
                           : Count == 1 ? "1 session connected"
                                        : std::to_string(Count) + " sessions connected");
}

// Ports count from 1 and the two vectors from 0, with lamp and timer at the same index. With two
// ports, 0 and 3 are ignored. Frames at 0 and 100 ms keep the lamp lit until about 250 ms, as the
// second restarts the 150 ms.
void TPanelForm::FrameHeard(std::int32_t Port) {
  if (Port < 1 || Port > static_cast<std::int32_t>(PortLamps.size())) return;
  const auto index = static_cast<std::size_t>(Port - 1);
  PortLamps[index]->SetLEDOn(true);
  FFlashes[index]->SetEnabled(false);  // a new frame starts the flash afresh
  FFlashes[index]->SetEnabled(true);
}

void TPanelForm::SetStatus(const std::string& Text) {
  StatusLabel->SetCaption(Text);
}

void TPanelForm::ShowAbout() {
  AboutDlg->Title = "About Ravelin";
  AboutDlg->ProductName = "Ravelin " + FApi.AGWAPIVersion();
  AboutDlg->CopyRight = "Copyright (c) the Ravelin authors";
  // The box's last two labels wrap their words within a narrow width: short texts suit them.
  AboutDlg->Programmer = "Ravelin authors";
  // The icon is looked up among the resources that RunPanel registers through RegisterPackage
  // before it builds the form.
  AboutDlg->SetIcon(dynamic_cast<const TIcon*>(FindResource(MainIconName)));
  AboutDlg->Execute();
}

namespace {
// The picture is written only once the engine has answered: a file that cannot be written is
// said before connecting, as the other output files are.
void CheckShotFile(const std::string& File) {
  const std::size_t slash = File.rfind('/');
  // The slash is kept, so "/a.png" gives "/" and not an empty name; a bare "a.png" gives the
  // current directory.
  const std::string dir = slash == std::string::npos ? "." : File.substr(0, slash + 1);
  const bool exists = ::access(File.c_str(), F_OK) == 0;
  // An existing file must itself be writable. For a new one the directory counts, which needs
  // write and search permission to create an entry in it.
  if (exists ? ::access(File.c_str(), W_OK) != 0 : ::access(dir.c_str(), W_OK | X_OK) != 0)
    throw Failure(kExitUsage,
                  "cannot write the picture file " + File + ": " + std::strerror(errno));
}
}  // namespace

int RunPanel(Station& s) {
  const std::string my = s.Opts.Args.empty() ? "" : CheckCallsign(s.Opts.Args[0], "MYCALL");
  if (!s.Opts.ShotFile.empty()) CheckShotFile(s.Opts.ShotFile);
  TAGWAPI& api = s.Api;
  RegisterPackage();                  // the about box's icon
  std::unique_ptr<TPanelForm> panel;  // built once the engine has told its ports
  std::int32_t sessions = 0;

  if (!my.empty()) {
    api.SetCallSign(my);
    api.SetRegister(true);
  }
  api.SetMonitor(true);
  const auto ready = api.OnReady;
  // The handler already set is copied and run first, so the panel adds to it instead of taking its
  // place.
  api.OnReady = [&, ready](bool up) {
    if (ready) ready(up);
    if (panel) panel->SetLink(up);
  };
  // The answer to the registration can come before the panel is built, so it is kept here and
  // shown afterwards.
  bool registered = false;
  api.OnRegister = [&](const std::string& call, bool ok) {
    registered = ok;
    if (panel) panel->SetRegistered(call, ok);
  };
  api.OnConnect = [&](std::int32_t, const std::string&, const std::string&, const std::string&) {
    if (panel) panel->SetSessions(++sessions);
  };
  api.OnDisconnect = [&](std::int32_t, const std::string&, const std::string&, const std::string&) {
    // Stops at 0, so a disconnect with no counted session before it does not show a negative
    // number.
    sessions = std::max(sessions - 1, 0);
    if (panel) panel->SetSessions(sessions);
  };
  WatchFrames(
      s,
      [&](const FrameView& frame) {
        if (panel) panel->FrameHeard(frame.Port);
      },
      nullptr);
  bool portsReported = false;
  api.OnPort = [&] { portsReported = true; };

  s.Start();
  // The wait is skipped when the port count is 0, as there is nothing to be told. Otherwise a
  // false result means the timeout passed without OnPort, and no panel is built from missing port
  // names.
  if (api.L2()->PortMax > 0 &&
      !s.Run([&] { return portsReported; }, std::chrono::seconds(s.Opts.TimeoutSeconds)))
    throw Failure(kExitEngine, "the engine at " + s.Engine + " did not report its ports");
  panel = std::make_unique<TPanelForm>(api, s.Engine, my);
  // The link came up while there was no panel to tell, so the lamp is set by hand.
  panel->SetLink(true);
  if (registered) panel->SetRegistered(my, true);
  panel->Show();

  if (!s.Opts.ShotFile.empty()) {
    panel->RepaintAll();
    const bool saved = PaintToBitmap(*panel).SaveToFile(s.Opts.ShotFile);
    // Stopped before the result is looked at, so a failed save ends the station the same way as a
    // good one.
    s.Stop();
    if (!saved) throw Failure(kExitUsage, "cannot write the picture file " + s.Opts.ShotFile);
    return kExitOk;
  }
  if (&WindowBackend() == &HeadlessWindowBackend())
    s.Status("no display to show the panel on (DISPLAY); running without a window, Ctrl-C ends");
  try {
    s.Run([&] { return !panel->Visible(); });
  } catch (const Failure& failure) {
    // The window stays, with its lamps dark and the reason, until the operator closes it.
    panel->SetLink(false);
    panel->SetStatus(failure.what());
    // Without a real window nobody could close the panel, so the wait is left out there. It runs
    // on the event loop directly, until the window is closed or the station is finished, and the
    // failure then goes on to the caller.
    if (&WindowBackend() != &HeadlessWindowBackend())
      EventLoop::Current().RunUntil([&] { return !panel->Visible() || s.Finished(); }, kForever);
    throw;
  }
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
