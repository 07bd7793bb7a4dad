// The facade component: defaults and form files, setters, activation against a scripted engine,
// event forwarding, request refusals, re-opening after socket errors, beacon and digipeater wiring.
#include <gtest/gtest.h>

#include <fstream>

#include "FacadeFixture.h"
#include "FrameBuilder.h"
#include "LinkEvents.h"
#include "TempDir.h"
#include "ravelin/L2Beacon.h"
#include "ravelin/L2Digi.h"
#include "ravelin/framework/ClassRegistry.h"
#include "ravelin/framework/FormFile.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin::test {
namespace {

using Facade = FacadeFixture;

// The table is the head of the published property list in declaration order, so inserting or
// moving a property fails here even when its default is right. The list may go on past the table;
// the events come later.
TEST_F(Facade, NewComponentDefaultsByName) {
  TAGWAPI fresh;
  const std::pair<const char*, const char*> defaults[] = {{"Log", ""},
                                                          {"Debug", "False"},
                                                          {"Trace", "1"},
                                                          {"Port", "8000"},
                                                          {"Address", "127.0.0.1"},
                                                          {"CallSign", "NOBODY-0"},
                                                          {"Kiss", "False"},
                                                          {"Monitor", "False"},
                                                          {"Poll", "False"},
                                                          {"Register", "False"},
                                                          {"MonitorMask", "IUSC"},
                                                          {"Active", "False"},
                                                          {"Retry", "8"},
                                                          {"LoopBack", "False"},
                                                          {"LoopBackPort", "0"},
                                                          {"PortMax", "0"},
                                                          {"Beacon", "False"},
                                                          {"BeaconText", "*** Beacon ***"},
                                                          {"BeaconId", "ID"},
                                                          {"BeaconCall", "NOBODY-0"},
                                                          {"BeaconEvery", "600000"},
                                                          {"BeaconPid", "240"},
                                                          {"BeaconAuto", "True"},
                                                          {"Digi", "False"},
                                                          {"DigiCall", "NOBODY-1"},
                                                          {"DigiAuto", "True"},
                                                          {"AGWAPIVersion", "0.1 Build(04)"},
                                                          {"AGWVersion", "0.0"},
                                                          {"AX25", "False"},
                                                          {"WriteLimit", "262144"},
                                                          {"ConnectTimeout", "5000"},
                                                          {"AX25Window", "0"}};
  const std::vector<std::string> names = PropertyNames(fresh);
  // A fatal check, because the loop below indexes names by table position and would read past the
  // end of a shorter list.
  ASSERT_GE(names.size(), std::size(defaults));
  for (std::size_t i = 0; i < std::size(defaults); ++i) {
    EXPECT_EQ(names[i], defaults[i].first) << "declaration order";
    // Values are compared as text, the way a form file shows them: a Boolean reads True or False
    // and a number its decimal digits.
    EXPECT_EQ(GetPropValue(fresh, defaults[i].first), defaults[i].second) << defaults[i].first;
  }
  // Pins the other end of the list. A property published after OnAX25Ready fails here although the
  // table above still matches.
  EXPECT_EQ(names.back(), "OnAX25Ready");
  // The owned objects keep quiet, share one file, and start from the component's settings.
  const TDiagnostic* owned[] = {fresh.L2(), fresh.L2Beacon(), fresh.L2Digi()};
  for (const TDiagnostic* object : owned) {
    EXPECT_EQ(object->DEBUG, "NOT") << object->ClassName();
    EXPECT_EQ(object->TRACE, 1) << object->ClassName();
    EXPECT_EQ(object->LogFileName, "AGW.LOG") << object->ClassName();
  }
  // The owned objects hold their own copies of these settings, so a changed default has to reach
  // both the component and the object.
  EXPECT_EQ(fresh.L2()->CallSign(), "NOBODY-0");
  const TL2Beacon& beacon = *fresh.L2Beacon();
  EXPECT_EQ(beacon.Every, 600000u);
  EXPECT_EQ(beacon.Message, "*** Beacon ***");
  EXPECT_EQ(beacon.Id, "ID");
  EXPECT_EQ(beacon.CallSign, "NOBODY-0");
  EXPECT_EQ(beacon.VIA, "");
  EXPECT_EQ(beacon.PID, 240);
  EXPECT_EQ(fresh.L2Digi()->CallSign, "NOBODY-1");
  // Version texts take no writes.
  SetPropValue(fresh, "AGWAPIVersion", "9.9");
  // The write is dropped quietly rather than refused by an exception, which would end the test
  // before the two checks below.
  SetPropValue(fresh, "AGWVersion", "9.9");
  EXPECT_EQ(fresh.AGWAPIVersion(), "0.1 Build(04)");
  EXPECT_EQ(fresh.AGWVersion(), "0.0");
}

// One component is written as text, a second is loaded from it and written again, and a third is
// given the same text with one value spoiled.
TEST_F(Facade, FormFileRoundTripsAndRefusesBadValueByLine) {
  TAGWAPI a;
  a.SetName("AGWAPI1");
  a.Address = "10.0.0.7";
  a.SetCallSign("W1AW-3");
  a.BeaconText = "hello 'world'";
  // This sets the beacon interval, not the Beacon switch, and goes through the setter because
  // intervals under 60000 are refused.
  a.SetBeacon(900000);
  a.Digi = true;
  a.SetWriteLimit(100000);
  a.ConnectTimeout = 2000;
  a.AX25Window = 4;
  const std::string text = WriteComponentText(a);
  // A quote inside a string is doubled and the whole is quoted once more, so hello 'world' is
  // stored as 'hello ''world'''.
  EXPECT_NE(text.find("  BeaconText = 'hello ''world'''"), std::string::npos) << text;
  // One search string over three lines also checks that these properties are stored next to each
  // other and in declaration order.
  EXPECT_NE(text.find("  WriteLimit = 100000\n  ConnectTimeout = 2000\n  AX25Window = 4\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("PortMax"), std::string::npos) << "read-only properties are not stored";

  TAGWAPI b;
  ReadComponentText(text, b);
  // Comparing the two texts covers every stored property at once, including those that no line
  // here names.
  EXPECT_EQ(WriteComponentText(b), text);
  // The test never writes DigiCall. It took W1AW-3 from SetCallSign on the first component, and
  // the loaded one must end up with it too.
  EXPECT_EQ(b.DigiCall(), "W1AW-3");
  EXPECT_EQ(b.L2()->WriteLimit(), 100000u) << "the limit applies at once";
  // 10 is far under the floor of 36 + 65535 = 65571 bytes. The setter raises it instead of
  // refusing it, as one frame of the largest size has to fit.
  b.SetWriteLimit(10);
  EXPECT_EQ(b.WriteLimit(), 36 + 65535) << "raised to the largest frame";

  std::string bad = text;
  const std::string port = "  Port = 8000";
  const std::size_t at = bad.find(port);
  // Fatal, because replace throws std::out_of_range when it is given npos.
  ASSERT_NE(at, std::string::npos);
  bad.replace(at, port.size(), "  Port = eighty");
  const int line =
      1 + static_cast<int>(std::count(bad.begin(), bad.begin() + static_cast<long>(at), '\n'));
  TAGWAPI c;
  try {
    ReadComponentText(bad, c);
    // Reached only if the reader took the value. An exception of another type is not caught here
    // and fails the test by itself.
    ADD_FAILURE() << "bad value taken";
  } catch (const EFormError& e) {
    EXPECT_EQ(e.Line(), line);
  }
  EXPECT_EQ(c.Address, "127.0.0.1") << "nothing changed";
}

// ClearEvents takes every published handler away, whatever the class lists: the component's, and
// its parts' (wired to the component by its constructor); everything else stays.
TEST_F(Facade, ClearEventsLeavesNoPublishedHandlerOnTheComponentOrItsParts) {
  TAGWAPI a;
  a.OnDebug = [](const std::string&) {};
  a.OnReady = [](bool) {};
  // The defaults test shows OnAX25Ready to be the last published name, so a clearing loop that
  // stops one short is caught.
  a.OnAX25Ready = [](std::int32_t) {};
  a.Retry = 3;
  // Walks the class's own property list instead of a fixed set of names, so an event published
  // later is covered without touching this test.
  const auto assigned = [](const TObject& object) {
    std::vector<std::string> names;
    for (const TPropInfo& p : object.ClassInfo()->Properties())
      if (p.Kind == TPropKind::Event && p.Assigned(object)) names.push_back(p.Name);
    return names;
  };
  // The component comes first on purpose. Its parts must still show handlers when their turn
  // comes, which proves that clearing the component does not reach into them.
  const std::vector<TObject*> all{&a, a.L2(), a.L2Beacon(), a.L2Digi()};
  for (TObject* object : all) {
    EXPECT_FALSE(assigned(*object).empty()) << object->ClassName();
    ClearEvents(*object);
    EXPECT_EQ(assigned(*object), std::vector<std::string>{}) << object->ClassName();
  }
  // Retry is a published property but not an event, so clearing must leave the 3 written above.
  EXPECT_EQ(a.Retry, 3);
}

TEST_F(Facade, RegisteredClassIsMadeFromItsFormText) {
  // The palette is the package's to fill (RegisterAGWAPI); the class registry is enough here.
  RegisterClass<TAGWAPI>();
  TAGWAPI shape;
  shape.SetName("Station");
  shape.SetCallSign("W1AW-9");
  // The text names the class, and the registry turns that name into an object. The result comes
  // back as the base type, hence the cast below.
  const std::unique_ptr<TComponent> made = CreateComponentFromText(WriteComponentText(shape));
  auto* api = dynamic_cast<TAGWAPI*>(made.get());
  // Fatal, since a null pointer here, from a failed creation or a wrong class, would be
  // dereferenced next.
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->Name(), "Station");
  EXPECT_EQ(api->CallSign(), "W1AW-9");
}

TEST_F(Facade, FormWithActiveTrueOpensOnlyOnceLoaded) {
  TAGWAPI shape;
  shape.SetName("Station");
  std::string text = WriteComponentText(shape);
  // Replaces the first match. The fatal check leaves only this lambda, not the test, so after a
  // failure the test runs on with the text unpatched.
  const auto put = [&](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  put("Active = False", "Active = True");
  put("Port = 8000", "Port = " + std::to_string(engine.Port()));
  // The script has to be in place before the text is read, because loading a form with Active =
  // True opens the link by itself.
  engine.AnswerLikeEngine();
  TAGWAPI loaded;
  ReadComponentText(text, loaded);
  ASSERT_TRUE(WaitFor([&] { return loaded.Active(); }));
  EXPECT_EQ(loaded.Port, engine.Port()) << "the port was read before the link opened";
}

TEST_F(Facade, SetterChecksWhileInactive) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // One below the limit is refused and leaves the old interval; 60000 itself is accepted just
  // below, and the beacon object gets it at once, without an activation.
  api->SetBeacon(59999);
  EXPECT_TRUE(Logged("{AGW} <SetBeacon> Beacon Timer too short (must be > 60000)"));
  EXPECT_EQ(api->BeaconEvery(), 600000);
  api->SetBeacon(60000);
  EXPECT_EQ(api->BeaconEvery(), 60000);
  EXPECT_EQ(api->L2Beacon()->Every, 60000u);

  // The fixture's callsign reached both service callsigns; with Beacon on, BeaconCall stays.
  EXPECT_EQ(api->BeaconCall(), "N0CALL");
  EXPECT_EQ(api->DigiCall(), "N0CALL");
  // Turning Beacon on pins BeaconCall. Digi is still off, so the same SetCallSign moves DigiCall
  // to W1AW and leaves BeaconCall at N0CALL.
  api->Beacon = true;
  api->SetCallSign("W1AW");
  EXPECT_EQ(api->BeaconCall(), "N0CALL");
  EXPECT_EQ(api->DigiCall(), "W1AW");

  // While inactive these two setters take effect immediately on the owned objects; nothing has to
  // be activated first.
  api->SetBeaconId("BEACON");
  api->SetDigiCall("W1AW-7");
  EXPECT_EQ(api->L2Beacon()->Id, "BEACON");
  EXPECT_EQ(api->L2Digi()->CallSign, "W1AW-7");
}

TEST_F(Facade, SetterChecksWhileActive) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  // Drops the frames of the activation, so that the empty Kinds at the end speaks for the refused
  // writes alone.
  engine.ClearReceived();
  // Two sorts of refusal are mixed here. The callsign rows write a new value that may not change
  // while active; the switch and mask rows write the value already held. The beacon row is out of
  // range in either state.
  const struct {
    std::function<void()> write;
    const char* line;
  } refused[] = {
      {[&] { api->SetCallSign("W1AW"); },
       "{AGW} <SetCallSign> Could not change callsign while active"},
      {[&] { api->SetBeaconCall("W1AW"); },
       "{AGW} <SetBeaconCall> Could not change callsign while active"},
      {[&] { api->SetBeaconId("W1AW"); },
       "{AGW} <SetBeaconId> Could not change callsign while active"},
      {[&] { api->SetDigiCall("W1AW"); },
       "{AGW} <SetDigiCall> Could not change callsign while active"},
      {[&] { api->SetKiss(false); }, "{AGW} <SetKiss> Property not changed"},
      {[&] { api->SetMonitor(false); }, "{AGW} <SetMonitor> Property not changed"},
      {[&] { api->SetPoll(false); }, "{AGW} <SetPoll> Property not changed"},
      {[&] { api->SetMonitorMask("IUSC"); }, "{AGW} <SetMonitorMask> Property not changed"},
      {[&] { api->SetRegister(false); }, "{AGW} <SetRegister> No change in property"},
      {[&] { api->SetBeacon(1000); }, "{AGW} <SetBeacon> Beacon Timer too short (must be > 60000)"},
  };
  for (const auto& r : refused) {
    // Cleared per row, so a line left by an earlier write cannot satisfy the next check.
    lines.clear();
    r.write();
    EXPECT_TRUE(Logged(r.line)) << r.line;
  }
  // A log line alone does not prove a refusal, so the values are read back as well.
  EXPECT_EQ(api->CallSign(), "N0CALL");
  EXPECT_EQ(api->BeaconCall(), "N0CALL");
  EXPECT_EQ(api->BeaconId, "ID");
  EXPECT_EQ(api->DigiCall(), "N0CALL");
  EXPECT_EQ(api->BeaconEvery(), 600000);
  // The change line of SetRegister comes before its checks in either state.
  lines.clear();
  api->SetRegister(false);
  // The change line is the second of three and appears even for FALSE to FALSE, because it is
  // logged before the value is compared. Moving the comparison up would change this count.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("{AGW} <SetRegister> Property Change Prev(FALSE) Now(FALSE)"),
            std::string::npos);
  api->SetBeacon(120000);
  EXPECT_EQ(api->L2Beacon()->Every, 120000u) << "the interval may change while active";
  // Proving that nothing was sent needs time in which something could have arrived, so the loop
  // runs a little before the check.
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Kinds(), "") << "no refused write reached the engine";
}

TEST_F(Facade, ChangedSettingsWhileActiveReachTheLink) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  // A second log, attached to the link itself: the fixture's lines show what the component says,
  // this one shows what the link was told.
  TempLog linkLog;
  linkLog.Attach(*api->L2(), 1);
  const struct {
    const char* what;
    std::function<void()> write;
    const char* linkLine;
    // Zero means that the write sends nothing, as for switching Monitor on, where only the link's
    // state changes.
    char sent;  // the frame the link writes for it
  } rows[] = {
      {"Monitor", [&] { api->SetMonitor(true); }, "{L2} Set Monitor <IUSC> CallSign(N0CALL)", 0},
      {"MonitorMask", [&] { api->SetMonitorMask("N"); }, "{L2} Set Monitor <N> CallSign(N0CALL)",
       'm'},
      {"Register", [&] { api->SetRegister(true); }, "{L2} Set Register TRUE CallSign(N0CALL)", 'X'},
  };
  // The rows share one component and build on each other: the mask changes while monitoring is
  // already on from the first row. Reordering them changes what is tested.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    linkLog.Clear();
    engine.ClearReceived();
    r.write();
    EXPECT_TRUE(linkLog.Has(r.linkLine));
    loop.RunFor(20ms);
    // An exact match, so a frame too many fails the row just as a missing one does.
    EXPECT_EQ(engine.Kinds(), r.sent ? std::string(1, r.sent) : "");
  }
  EXPECT_EQ(api->L2()->Monitor(), "N");
  // Waited for, because the link need not count as registered yet when SetRegister returns.
  ASSERT_TRUE(WaitFor([&] { return api->L2()->Register(); }));
}

// Each activation gives the owned objects the component's settings again, whatever was done to
// them in between.
TEST_F(Facade, ActivationPushesTheSettings) {
  // These are the component's settings. The rows below then change the owned objects directly,
  // behind the component's back, and expect activation to put the settings back.
  api->SetPoll(true);
  api->SetDigiCall("N0CALL-7");
  const struct {
    const char* what;
    std::function<void()> tamper;
    std::function<bool()> pushed;
  } rows[] = {
      {"Heard from Poll", [&] { api->L2()->Heard = false; }, [&] { return api->L2()->Heard; }},
      {"digipeater callsign", [&] { api->L2Digi()->CallSign = "OTHER"; },
       [&] { return api->L2Digi()->CallSign == "N0CALL-7"; }},
  };
  for (const auto& r : rows) {
    r.tamper();
    // No script answers here, so Active stays False and the second round is not refused as an
    // unchanged write.
    api->SetActive(true);  // repeated while the engine has not answered: pushes again
    EXPECT_TRUE(r.pushed()) << r.what;
  }
}

// OnPort marks the report of the last port, once per round of reports.
TEST_F(Facade, OnPortFiresForTheLastPortOnly) {
  std::vector<std::size_t> firedAt;
  // Stores how many port reports had come in when the event fired, which shows both how often it
  // fires and when. Three ports must give one entry, 3, not the entries 1, 2 and 3.
  api->OnPort = [&] { firedAt.push_back(portReports); };
  Activate({"Port1 a", "Port2 b", "Port3 c"});
  loop.RunFor(20ms);
  EXPECT_EQ(firedAt, std::vector<std::size_t>{3});
  api->SetPoll(true);  // asks for the port list again
  ASSERT_TRUE(WaitFor([&] { return portReports == 6; }));
  // The second round counts on from the first: three more reports make six, and again only the
  // last of them fires the event.
  EXPECT_EQ(firedAt, (std::vector<std::size_t>{3, 6}));
}

TEST_F(Facade, TraceSwitchLevelsAndFreshFile) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  TempDir dir;
  const std::string file = dir.File("agw.log");
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the component opens the file.
  std::ofstream(file) << "old run\n";
  TAGWAPI quiet;
  std::vector<std::string> got;
  quiet.OnDebug = [&](const std::string& line) { got.push_back(line); };
  quiet.Log = file;
  // A real change, which would be logged with Debug on. With it off, neither the handler nor the
  // file gets a line.
  quiet.SetKiss(true);
  EXPECT_TRUE(got.empty()) << "Debug off";

  quiet.Trace = 3;
  quiet.SetDebug(true);
  // The old text is gone and nothing has replaced it yet: switching Debug on empties the file
  // without logging a line of its own.
  EXPECT_EQ(ReadFile(file), "") << "switching on starts a new file";
  quiet.SetAX25(true);        // change line at 3
  quiet.SetAX25(true);        // "no changes" at 4
  quiet.AX25Send(7, "x");     // entry and refusal at 3, channel at 4, dump at 5
  // Only lines at level 3 or below pass with Trace at 3, so the repeated SetAX25 and the channel
  // and dump lines of AX25Send do not count.
  ASSERT_EQ(got.size(), 5u);  // SetAX25 twice, AX25Open, the two AX25Send lines
  EXPECT_NE(got[0].find("{AGW} <SetAX25> Prev(FALSE) Now(TRUE)"), std::string::npos);
  EXPECT_NE(ReadFile(file).find("{AGW} <AX25Open>"), std::string::npos);

  // A dump goes to OnDebug and the file alike, undated, under the same gate.
  got.clear();
  quiet.DumpHex(4, "AB");
  EXPECT_TRUE(got.empty());
  // The dump has 16 columns. Two bytes give 41 42, the 14 missing ones are shown as --, and the
  // text part is padded with 14 spaces to the same width.
  std::string dump = " |41 42 ";
  for (int i = 0; i < 14; ++i) dump += "-- ";
  dump += "|AB" + std::string(14, ' ');
  // The same bytes at level 4 were dropped just above; level 3 equals Trace and passes, so the
  // gate includes its own level.
  quiet.DumpHex(3, "AB");
  EXPECT_EQ(got, std::vector<std::string>{dump});
  EXPECT_NE(ReadFile(file).find("\n" + dump + "\n"), std::string::npos);
}

// Follows one connection from start to stop and on into a second one, with registration, beacon
// and digipeater switched on beforehand.
TEST_F(Facade, ActivationEndToEnd) {
  api->SetRegister(true);
  api->Beacon = true;
  api->Digi = true;
  // Written only to be overwritten: activation sets Retry back to 8, so a value meant for a
  // connection must be written after SetActive(true).
  api->Retry = 3;
  std::vector<bool> ready;
  std::vector<std::pair<std::string, bool>> registered;
  int ports = 0;
  api->OnReady = [&](bool up) { ready.push_back(up); };
  api->OnRegister = [&](const std::string& call, bool ok) { registered.emplace_back(call, ok); };
  api->OnPort = [&] { ++ports; };
  engine.AnswerLikeEngine();
  api->SetActive(true);
  EXPECT_FALSE(api->Active()) << "Active waits for the engine's version";
  EXPECT_EQ(api->Retry, 8);

  // This wait ends when OnReady fires, which comes before the port report. The beacon check below
  // depends on that gap.
  ASSERT_TRUE(WaitFor([&] { return !ready.empty(); }));
  EXPECT_TRUE(api->Active());
  EXPECT_EQ(api->AGWVersion(), "2005.127");
  EXPECT_FALSE(api->L2Beacon()->Active()) << "services wait for the port report";
  ASSERT_TRUE(WaitFor([&] { return ports == 1; }));
  const std::string kinds = engine.Kinds();
  // Other kinds may appear too. These five have to be there, and only the order of X and R is
  // checked.
  for (char k : std::string("XGRgy"))
    EXPECT_NE(kinds.find(k), std::string::npos) << k << " in " << kinds;
  // The registration goes out before the version request, so it does not wait for the engine to
  // answer.
  EXPECT_LT(kinds.find('X'), kinds.find('R')) << "registered as the link came up";
  EXPECT_EQ(registered, (std::vector<std::pair<std::string, bool>>{{"N0CALL", true}}));
  EXPECT_EQ(api->PortMax(), 1);
  EXPECT_TRUE(api->L2Beacon()->Active());
  EXPECT_TRUE(api->L2Digi()->Active());
  // The beacon object can be active before its first frame has reached the engine, so the frame
  // needs a wait of its own.
  ASSERT_TRUE(WaitFor([&] { return !engine.ReceivedOfKind('M').empty(); }));
  const EngineFrame beacon = engine.ReceivedOfKind('M').front();
  EXPECT_EQ(beacon.From, "N0CALL");
  EXPECT_EQ(beacon.To, "ID");
  EXPECT_EQ(beacon.Data, "*** Beacon ***");

  api->SetActive(false);
  EXPECT_FALSE(api->Active());
  // One report up and one down. Deactivation has told the handler by the time SetActive returns,
  // with no loop run in between.
  EXPECT_EQ(ready, (std::vector<bool>{true, false}));
  EXPECT_FALSE(api->L2Beacon()->Active());
  EXPECT_FALSE(api->L2Digi()->Active());
  EXPECT_FALSE(api->L2()->Active());

  // A registration lasts one connection: the next one registers again.
  api->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return registered.size() == 2; }));
  // Received frames were not cleared, so this counts one X for each of the two connections.
  EXPECT_EQ(engine.ReceivedOfKind('X').size(), 2u);
}

// With BeaconAuto on, a round both fires the event and sends a frame per port; with it off, only
// the event fires and sending is left to the application.
TEST_F(Facade, BeaconRoundPerPortAndLateEnable) {
  for (bool automatic : {true, false}) {
    // A new engine and component for each pass, so frames and state from the automatic pass cannot
    // leak into the manual one.
    ScriptedEngine e(loop);
    TAGWAPI station;
    station.Address = "127.0.0.1";
    station.Port = e.Port();
    station.SetCallSign("N0CALL");
    station.Beacon = true;
    station.BeaconAuto = automatic;
    std::vector<std::int32_t> beacons;
    station.OnBeacon = [&](std::int32_t port, const std::string&, const std::string&,
                           const std::string&, const std::string&) { beacons.push_back(port); };
    bool lastPort = false;
    station.OnPort = [&] { lastPort = true; };
    e.AnswerLikeEngine({"Port1 a", "Port2 b"});
    station.SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return lastPort; }));
    loop.RunFor(20ms);
    // The round runs from the last port down to the first, and the event fires alike in both
    // modes.
    EXPECT_EQ(beacons, (std::vector<std::int32_t>{2, 1}));
    std::vector<std::uint8_t> sent;
    for (const EngineFrame& f : e.ReceivedOfKind('M')) sent.push_back(f.Port);
    // Ports count from 1 in the component and from 0 on the wire, so the events for 2 and 1 match
    // frames for 1 and 0.
    EXPECT_EQ(sent, automatic ? (std::vector<std::uint8_t>{1, 0}) : std::vector<std::uint8_t>{});
  }

  // Enabled while active: nothing until the next port report, which Poll asks for.
  Activate();
  api->Beacon = true;
  loop.RunFor(20ms);
  // The port report of this activation has already passed, so turning the switch on has nothing to
  // start the beacon with. SetPoll then brings a new report.
  EXPECT_FALSE(api->L2Beacon()->Active());
  api->SetPoll(true);
  ASSERT_TRUE(WaitFor([&] { return api->L2Beacon()->Active(); }));
}

TEST_F(Facade, BeaconPostAndDigiPostFollowTheirSwitches) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  loop.RunFor(20ms);
  // From here on, Kinds shows only what the posts below send.
  engine.ClearReceived();
  int beacons = 0;
  api->OnBeacon = [&](std::int32_t, const std::string&, const std::string&, const std::string&,
                      const std::string&) { ++beacons; };
  std::vector<std::string> hops;
  api->OnDigi = [&](std::int32_t, const std::string&, const std::string&, const std::string& hop,
                    const std::string&) { hops.push_back(hop); };
  // Both digipeaters are marked as not yet repeated, which leaves two hops for DigiPost to offer.
  const std::string frame =
      BuildKissFrame("APRS", "W1AW", {{"DIGI1", false}, {"DIGI2", false}}, 0x03, 0xF0, "x");

  // Switched off: refused with their lines, nothing sent, no event.
  EXPECT_FALSE(api->BeaconPost(1, "N0CALL", "ID", "", "text"));
  EXPECT_TRUE(Logged("{AGW} <BeaconPost> Beacon not enabled"));
  // Called directly, in the place of the beacon object, to reach the component's check while that
  // object is stopped.
  api->OnBeaconExt(api->L2Beacon(), 1, "N0CALL", "ID", "", "text");
  EXPECT_TRUE(Logged("{AGW} <OnBeacon> Beacon not enabled"));
  api->DigiPost(1, "W1AW", "APRS", frame);
  EXPECT_TRUE(Logged("{AGW} <DigiPost> Digi not enabled"));
  std::uint32_t code = 0;
  // The digipeater's callback is called by hand as well. Its refusal line has its own tag, so the
  // two ways in can be told apart.
  api->OnDigiExt(api->L2Digi(), api->L2(), 1, "W1AW", "APRS", "DIGI1", frame, code);
  EXPECT_TRUE(Logged("{AGW} <OnDigi> Digi not enabled"));
  EXPECT_EQ(beacons, 0);
  EXPECT_TRUE(hops.empty());
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Kinds(), "");

  // BeaconPost sends with the beacon object stopped too: plain, or through a path.
  api->Beacon = true;
  // The two posts differ only in the path: an empty one gives a plain M frame, a filled one a V
  // frame.
  EXPECT_TRUE(api->BeaconPost(1, "N0CALL", "ID", "", "plain"));
  EXPECT_TRUE(api->BeaconPost(1, "N0CALL", "ID", "W1AW", "via"));
  ASSERT_TRUE(WaitFor([&] { return engine.Received().size() == 2; }));
  EXPECT_EQ(engine.Kinds(), "MV");
  EXPECT_EQ(engine.Received()[0].Data, "plain");
  EXPECT_FALSE(api->L2Beacon()->Active());

  // With DigiAuto each unrepeated hop comes round in turn; without, only the first.
  api->Digi = true;
  // The digipeater object is started directly, so the test needs no further port report to get it
  // running.
  api->L2Digi()->SetActive(true);
  api->DigiPost(1, "W1AW", "APRS", frame);
  EXPECT_EQ(hops, (std::vector<std::string>{"DIGI1", "DIGI2"}));
  // Cleared so the second call is judged alone: with DigiAuto off, the same frame yields DIGI1 and
  // stops there.
  hops.clear();
  api->DigiAuto = false;
  api->DigiPost(1, "W1AW", "APRS", frame);
  EXPECT_EQ(hops, std::vector<std::string>{"DIGI1"});
  EXPECT_EQ(beacons, 0);
}

TEST_F(Facade, RequestsRefusedUntilTheEngineAnswers) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  bool read = false;
  api->OnRead = [&](std::int32_t, std::int32_t, const std::string&, const std::string&,
                    const std::string&, const std::string&) { read = true; };
  // The socket is up but the engine never answers the version request.
  api->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return engine.Received().size() >= 2; }));
  // A data frame sent before any version answer. It does reach the component, which logs the
  // refusal, so the quiet handler below is not just a late frame.
  engine.Send('D', 0, "W1AW", "N0CALL", "early", 0xF0);
  ASSERT_TRUE(WaitFor([&] { return Logged("{AGW} <OnRead> L2 Object not Active"); }));
  EXPECT_FALSE(read) << "frames reach OnRead only once the engine has answered";
  // A marker for the output arguments: a refused GetPortInfo must leave the caller's name as it
  // was.
  std::string name = "kept";
  std::int32_t n[10] = {};
  // The tag is the name used in the log, which can differ from the method's spelling, as
  // SendUnProto does from SendUnproto. Calls are reduced to a Boolean so one loop can check them
  // all.
  const struct {
    const char* tag;
    std::function<bool()> call;
  } requests[] = {
      {"Connect", [&] { return api->Connect(1, "N0CALL", "W1AW", "", 240); }},
      {"Disconnect", [&] { return api->Disconnect(1, "N0CALL", "W1AW"); }},
      {"SendData", [&] { return api->SendData(1, 240, "N0CALL", "W1AW", "x"); }},
      {"SendUnProto", [&] { return api->SendUnproto(1, 240, "N0CALL", "ID", "", "x"); }},
      {"SendRaw", [&] { return api->SendRaw(1, "x"); }},
      {"AGWRegister", [&] { return api->AGWRegister("N0CALL"); }},
      {"AGWUnRegister", [&] { return api->AGWUnRegister("N0CALL"); }},
      {"AGWWrite", [&] { return api->AGWWrite(1, 0, "M", "N0CALL", "ID", "x"); }},
      {"GetPortInfo",
       [&] {
         return api->GetPortInfo(1, name, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8],
                                 n[9]);
       }},
      {"GetHeardInfo", [&] { return !api->GetHeardInfo(1, 1).empty(); }},
  };
  for (const auto& r : requests) {
    EXPECT_FALSE(r.call()) << r.tag;
    EXPECT_TRUE(Logged(std::string("{AGW} <") + r.tag + "> L2 Object not Active")) << r.tag;
  }
  EXPECT_EQ(name, "kept");
  loop.RunFor(20ms);
  // These three frames are what the link sends by itself on connecting. A request that slipped
  // past the check would add to them.
  EXPECT_EQ(engine.Kinds(), "GRm") << "nothing sent";
  // Codec requests need no engine.
  EXPECT_EQ(api->FCallSign(api->XCallSign("W1AW-5")), "W1AW-5");
  // Writing False while only connecting is refused: Active is still False.
  api->SetActive(false);
  EXPECT_TRUE(Logged("{AGW} <SetActive> Property not changed"));
}

TEST_F(Facade, RequestChecksWhileActive) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // Reports for no port yet: only the version is answered.
  engine.OnFrame = [](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'R') e.Send('R', 0, "", "", std::string("\xd5\x07\0\0\x7f\0\0\0", 8));
  };
  api->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return api->Active(); }));
  std::string name;
  std::int32_t n[10] = {};
  const auto portInfo = [&](std::int32_t port) {
    return api->GetPortInfo(port, name, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]);
  };
  // With no port report yet, even port 1 is refused, and with a different line than a number out
  // of range gets.
  EXPECT_FALSE(portInfo(1));
  EXPECT_TRUE(Logged("{AGW} <GetPortInfo> Port Information not Available"));
  EXPECT_EQ(api->GetHeardInfo(1, 1), "");
  EXPECT_TRUE(Logged("{AGW} <GetHeardInfo> Port Information not Available"));

  engine.AnswerLikeEngine({"Port1 a", "Port2 b"});
  api->SetPoll(true);
  // Waits for the port count and for both ports' own report lines, since the checks below need the
  // details of port 2 as well.
  ASSERT_TRUE(WaitFor([&] { return api->PortMax() == 2 && CountLogged("<OnPort> Port(") == 2; }));
  // Valid numbers run from 1 to PortMax. With two ports, 0 and 3 lie just outside on either side,
  // and 2 is the last good one.
  EXPECT_FALSE(portInfo(0));
  EXPECT_FALSE(portInfo(3));
  EXPECT_EQ(CountLines("{AGW} <GetPortInfo> Invalid Port Number"), 2u);
  EXPECT_TRUE(portInfo(2));
  EXPECT_EQ(name, "Port2 b");
  // An empty result can mean a refusal or merely nothing heard, so the log decides: position 21 is
  // refused, while 20, the last valid one, returns empty without an Invalid line.
  EXPECT_EQ(api->GetHeardInfo(1, 21), "");
  EXPECT_TRUE(Logged("{AGW} <GetHeardInfo> Invalid Position Number"));
  lines.clear();
  EXPECT_EQ(api->GetHeardInfo(1, 20), "");
  EXPECT_EQ(CountLogged("Invalid"), 0u);

  engine.ClearReceived();
  // The engine stops answering, so replies cannot cause further traffic while the frames are
  // counted.
  engine.OnFrame = nullptr;
  EXPECT_FALSE(api->AGWWrite(1, 0, "", "A", "B", "x"));
  EXPECT_TRUE(Logged("{AGW} <AGWWrite> Empty DataKind"));
  // Oversized arguments are cut, not refused: port 257 keeps its low byte, 1, and goes out as wire
  // port 0; PID 0x1F0 becomes 0xF0; of the kind Mx only the M is used.
  EXPECT_TRUE(api->AGWWrite(257, 0x1F0, "Mx", "A", "B", "x"));
  api->SetKiss(true);
  api->SetKiss(false);
  // A repeat that must send nothing. Kiss on and off account for the two k frames, and
  // SetPoll(false) adds none.
  api->SetKiss(false);
  api->SetPoll(false);
  ASSERT_TRUE(WaitFor([&] { return engine.Received().size() >= 3; }));
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Kinds(), "Mkk");
  EXPECT_EQ(engine.Received()[0].Port, 0) << "port 257 is port 1";
  EXPECT_EQ(engine.Received()[0].Pid, 0xF0);
}

// The rows pass ports as the component counts them and expect the wire's count, one lower: port 2
// must arrive as 1.
TEST_F(Facade, RequestsReachTheEngineWithTheirArguments) {
  Activate({"Port1 a", "Port2 b"});
  loop.RunFor(20ms);
  // Connect picks its frame by PID. The usual 240 gives a C frame without data; 0xCF gives a c
  // frame that carries the PID both in its header and as its one data byte.
  const struct {
    const char* what;
    std::function<bool()> call;
    EngineFrame want;  // Port is the wire port
  } rows[] = {
      {"Connect",
       [&] { return api->Connect(2, "N0CALL", "W1AW", "", 240); },
       {1, 'C', 0, "N0CALL", "W1AW", ""}},
      {"Connect, other PID",
       [&] { return api->Connect(1, "N0CALL", "W1AW", "", 0xCF); },
       {0, 'c', 0xCF, "N0CALL", "W1AW", "\xCF"}},
      {"Disconnect",
       [&] { return api->Disconnect(2, "N0CALL", "W1AW"); },
       {1, 'd', 0, "N0CALL", "W1AW", ""}},
      {"SendData",
       [&] { return api->SendData(2, 0xF0, "N0CALL", "W1AW", "hello"); },
       {1, 'D', 0xF0, "N0CALL", "W1AW", "hello"}},
      {"SendUnproto",
       [&] { return api->SendUnproto(1, 0xCC, "N0CALL", "CQ", "", "hi"); },
       {0, 'M', 0xCC, "N0CALL", "CQ", "hi"}},
      {"SendRaw",
       [&] { return api->SendRaw(2, std::string("\0raw", 4)); },
       {1, 'K', 0, "", "", std::string("\0raw", 4)}},
      {"AGWRegister", [&] { return api->AGWRegister("W1AW-2"); }, {0, 'X', 0, "W1AW-2", "", ""}},
      {"AGWUnRegister",
       [&] { return api->AGWUnRegister("W1AW-2"); },
       {0, 'x', 0, "W1AW-2", "", ""}},
  };
  for (const auto& r : rows) {
    engine.ClearReceived();
    EXPECT_TRUE(r.call()) << r.what;
    ASSERT_TRUE(WaitFor([&] { return !engine.Received().empty(); })) << r.what;
    // After the first frame the loop runs a little longer, so the count of exactly one also
    // catches a request that is sent twice.
    loop.RunFor(10ms);
    ASSERT_EQ(engine.Received().size(), 1u) << r.what;
    const EngineFrame& got = engine.Received().front();
    EXPECT_EQ(got.Port, r.want.Port) << r.what;
    EXPECT_EQ(got.Kind, r.want.Kind) << r.what;
    EXPECT_EQ(got.Pid, r.want.Pid) << r.what;
    EXPECT_EQ(got.From, r.want.From) << r.what;
    EXPECT_EQ(got.To, r.want.To) << r.what;
    EXPECT_EQ(got.Data, r.want.Data) << r.what;
  }
  // Through digipeaters: the path travels in front of the data.
  for (const bool connect : {true, false}) {
    // Lower case v is the connection through a path and upper case V the unconnected frame through
    // one; the row's Boolean chooses between them.
    engine.ClearReceived();
    EXPECT_TRUE(connect ? api->Connect(1, "N0CALL", "W1AW", "K1ABC", 240)
                        : api->SendUnproto(1, 0xF0, "N0CALL", "CQ", "K1ABC", "hi"));
    ASSERT_TRUE(WaitFor([&] { return !engine.Received().empty(); }));
    const EngineFrame& got = engine.Received().front();
    EXPECT_EQ(got.Kind, connect ? 'v' : 'V');
    // Looks for the digipeater anywhere in the data and leaves the layout of the path open.
    EXPECT_NE(got.Data.find("K1ABC"), std::string::npos);
  }
}

TEST_F(Facade, LinkEventsForwarded) {
  Activate();
  std::vector<std::string> seen;
  // Builds one handler per label. The label is captured by value because the returned lambda
  // outlives this call, while seen is a local of the test and may be held by reference.
  const auto note = [&](const char* what) {
    return [&seen, what](std::int32_t port, const std::string& from, const std::string& to,
                         const std::string&) {
      // The inner parentheses are needed: they make a std::string first, as two C strings cannot
      // be added.
      seen.push_back(what + (" " + std::to_string(port)) + " " + from + ">" + to);
    };
  };
  api->OnConnect = note("connect");
  api->OnDisconnect = note("disconnect");
  api->OnRetryOut = note("retryout");
  // The link's callbacks are called directly, so the texts can be chosen freely and nothing has to
  // be waited for.
  TL2* link = api->L2();
  api->OnConnectExt(link, 2, "W1AW", "N0CALL", "*** CONNECTED With W1AW");
  api->OnDisconnectExt(link, 2, "W1AW", "N0CALL", "*** DISCONNECTED From Station W1AW");
  // The text decides the event: one with RETRYOUT, in either letter case, goes to OnRetryOut in
  // place of OnDisconnect. The four entries expected below show that it does not fire both.
  api->OnDisconnectExt(link, 2, "W1AW", "N0CALL", "*** W1AW RETRYOUT");
  api->OnDisconnectExt(link, 1, "K1ABC", "N0CALL", "*** k1abc retryout");
  EXPECT_EQ(seen, (std::vector<std::string>{"connect 2 W1AW>N0CALL", "disconnect 2 W1AW>N0CALL",
                                            "retryout 2 W1AW>N0CALL", "retryout 1 K1ABC>N0CALL"}));

  std::string got;
  api->OnData = [&](std::int32_t port, const std::string& from, const std::string&,
                    std::int32_t pid, const std::string& data) {
    got = std::to_string(port) + from + std::to_string(pid) + data;
  };
  engine.Send('D', 0, "W1AW", "N0CALL", "hello", 0xF0);
  ASSERT_TRUE(WaitFor([&] { return !got.empty(); }));
  // Wire port 0 arrives as port 1 and PID 0xF0 as 240, run together with the sender and the text.
  EXPECT_EQ(got, "1W1AW240hello");

  // Starts at a value no port has, so a handler that never ran is not mistaken for port 0.
  std::int32_t monitorPort = -1;
  std::string monitorFrom;
  api->OnMonitorData = [&](std::int32_t port, const std::string& from, const std::string&,
                           const std::string&, const std::string&, const std::string&, std::int32_t,
                           std::int32_t, const std::string&) {
    monitorPort = port;
    monitorFrom = from;
  };
  // The port handed to OnMonitorData comes from the text: the header says 2, and the expected
  // result is 1, one less.
  api->OnMonitorExt(link, 1, "W1AW", "ID", 0xF0,
                    " 2:Fm W1AW To ID <UI pid=F0 Len=3 >[12:00:00]\rabc\r");
  EXPECT_EQ(monitorPort, 1) << "the header counts ports from 1";
  EXPECT_EQ(monitorFrom, "W1AW");
  api->OnMonitorExt(link, 1, "W1AW", "ID", 0xF0,
                    " x:Fm W1AW To ID <UI pid=F0 Len=3 >[12:00:00]\rabc\r");
  EXPECT_EQ(monitorPort, 0) << "a port field that is no number";

  bool error = false;
  api->OnError = [&] { error = true; };
  // The count is used up by hand, so a single error reaches OnError without going through the
  // pauses.
  api->Retry = 0;
  api->OnAGWError(link);
  EXPECT_TRUE(error) << "with Retry already 0 the first error gives up";
}

TEST_F(Facade, RawFramesReadAndUnprotoReachTheirEvents) {
  std::vector<std::string> read, raw, decoded;
  // Assigned before Activate, because the link is only told to pass raw reads on if a handler
  // exists at that moment.
  api->OnRead = [&](std::int32_t port, std::int32_t pid, const std::string& kind,
                    const std::string& from, const std::string& to, const std::string& data) {
    read.push_back(Concat(port, " ", pid, " ", kind, " ", from, ">", to, " ", data.size()));
  };
  api->SetKiss(true);
  Activate({"Port1 a", "Port2 b"});
  EXPECT_FALSE(api->LoopBack());
  api->OnRaw = [&](std::int32_t port, const std::string& frame) {
    raw.push_back(Concat(port, " ", frame.size()));
  };
  api->OnRawDecode = [&](std::int32_t port, const std::string& from, const std::string& to,
                         const std::string& via, const std::string& type, std::int32_t nr,
                         std::int32_t ns, bool pf, std::int32_t pid, const std::string& info) {
    decoded.push_back(Concat(port, " ", from, ">", to, " via ", via, " ", type, " ", nr, " ", ns,
                             " ", pf ? "P" : "-", " ", pid, " ", info));
  };
  // An I frame with N(R) 5, N(S) 2 and the poll bit, PID CF, through one digipeater.
  const std::string frame =
      BuildKissFrame("N0CALL", "W1AW-3", {{"K1ABC", true}}, 0xB4, 0xCF, "payload");
  // Start-up frames have already gone through OnRead, so the list is emptied before the frame
  // under test.
  read.clear();
  engine.Send('K', 1, "", "", frame);
  ASSERT_TRUE(WaitFor([&] { return !decoded.empty(); }));
  EXPECT_EQ(raw, std::vector<std::string>{Concat("2 ", frame.size())});
  ASSERT_EQ(decoded.size(), 1u);
  // The first 18 characters end inside the word via, so how the digipeater path is written stays
  // open; the next checks look at the path and the rest separately.
  EXPECT_EQ(decoded[0].substr(0, 18), "2 W1AW-3>N0CALL vi") << decoded[0];
  EXPECT_NE(decoded[0].find("K1ABC"), std::string::npos) << decoded[0];
  EXPECT_NE(decoded[0].find(" I 5 2 P 207 payload"), std::string::npos) << decoded[0];
  // The same frame also reaches OnRead, with PID 0 and empty callsigns, since a K frame carries
  // its addresses in its data and not in the engine's header.
  EXPECT_EQ(read, std::vector<std::string>{Concat("2 0 K > ", frame.size())});

  // An empty registration reply says nothing.
  bool registered = false;
  api->OnRegister = [&](const std::string&, bool) { registered = true; };
  engine.Send('X', 0, "N0CALL", "", "");
  // OnRead serves as the witness that the empty reply arrived; without it, a silent OnRegister
  // would prove nothing.
  ASSERT_TRUE(WaitFor([&] { return read.size() == 2; }));
  EXPECT_FALSE(registered);

  std::string unproto;
  api->OnUnproto = [&](std::int32_t port, const std::string& from, const std::string& to,
                       std::int32_t pid, const std::string& data) {
    unproto = Concat(port, " ", from, ">", to, " ", pid, " ", data);
  };
  api->OnUnProtoExt(api->L2(), 2, "W1AW", "CQ", 0xF0, "text");
  EXPECT_EQ(unproto, "2 W1AW>CQ 240 text");
}

TEST_F(Facade, ReadIsForwardedOnlyWhenAssignedAtActivation) {
  // The loopback port is recognised by its description. It is second in the list, so LoopBackPort
  // is 2.
  Activate({"Port1 a", "LoopBack port"});
  EXPECT_TRUE(api->LoopBack());
  EXPECT_EQ(api->LoopBackPort(), 2);
  bool read = false;
  // Assigned too late on purpose: the connection is already open without a read handler.
  api->OnRead = [&](std::int32_t, std::int32_t, const std::string&, const std::string&,
                    const std::string&, const std::string&) { read = true; };
  std::string got;
  api->OnData = [&](std::int32_t, const std::string&, const std::string&, std::int32_t,
                    const std::string& data) { got = data; };
  engine.Send('D', 0, "W1AW", "N0CALL", "hello", 0xF0);
  // OnData shows that the frame was delivered, which gives the check on read its meaning.
  ASSERT_TRUE(WaitFor([&] { return !got.empty(); }));
  EXPECT_FALSE(read);
}

TEST_F(Facade, ReopensAfterErrorsWithPausesThenGivesUp) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // Nothing listens any more, so every attempt fails and each one uses up one of the 8 in Retry.
  engine.StopListening();
  int errors = 0;
  api->OnError = [&] { ++errors; };
  api->SetActive(true);
  // Pauses before the 7 re-opens: 1 s, doubling, at most 8 s.
  const std::chrono::milliseconds pauses[] = {1s, 2s, 4s, 8s, 8s, 8s, 8s};
  for (std::size_t i = 1; i <= 8; ++i) {
    ASSERT_TRUE(WaitFor([&] { return CountLines("{AGW} <OnAGWError>") == i; })) << i;
    // The eighth error is the last, and there is no eighth pause in the table to index.
    if (i == 8) break;
    // Stops 1 ms short of the pause, lets the loop run to show that nothing happens, then adds the
    // last millisecond. This relies on RunFor not counting towards the pause.
    loop.Advance(pauses[i - 1] - 1ms);
    loop.RunFor(20ms);
    EXPECT_EQ(CountLines("{AGW} <OnAGWError>"), i) << "the re-open waits";
    loop.Advance(1ms);
  }
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(api->Retry, 0);
  // Far longer than the longest pause, so a re-open still scheduled would show up as a ninth
  // error.
  loop.Advance(60s);
  loop.RunFor(20ms);
  EXPECT_EQ(CountLines("{AGW} <OnAGWError>"), 8u) << "no re-open after giving up";
}

TEST_F(Facade, ErrorWhileUpReopensAfterAPauseAndTheAnswerRestoresRetry) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  engine.ResetClient();
  ASSERT_TRUE(WaitFor([&] { return Logged("{AGW} <OnAGWError>"); }));
  // One error takes one from the 8 set by activation; the answer on the new connection puts it
  // back.
  EXPECT_EQ(api->Retry, 7);
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Connections(), 1u) << "not at once";
  loop.Advance(1s);
  ASSERT_TRUE(
      WaitFor([&] { return engine.Connections() == 2 && CountLines("{AGW} <OnVersion>") == 2; }));
  EXPECT_EQ(api->Retry, 8) << "errors are counted while the engine does not answer";
}

// The engine's answer gives back the errors used up since, up to what the activation set or the
// application wrote last; an application's own value is never replaced.
TEST_F(Facade, TheAnswerRestoresRetryButKeepsWhatTheApplicationWrote) {
  // In each row Retry is optionally written, the connection is reset once, and the engine answers
  // again. A written 3 goes 3, 2, 3; an untouched 8 goes 8, 7, 8.
  int errors = 0;
  api->OnError = [&] { ++errors; };
  engine.AnswerLikeEngine();
  const struct {
    const char* what;
    int written;  // after SetActive(true); -1 for none
    int afterError, afterAnswer;
  } rows[] = {
      {"not written", -1, 7, 8},
      {"3", 3, 2, 3},
      {"0: the first error gives up", 0, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    errors = 0;
    std::size_t answers = 0;
    api->OnReady = [&](bool up) { answers += up ? 1 : 0; };
    // The engine is shared by the rows and its count keeps growing, so each row measures from its
    // own starting point.
    const std::size_t connections = engine.Connections();
    api->SetActive(true);
    // Written after SetActive, which sets Retry to 8 and would overwrite an earlier value.
    if (r.written >= 0) api->Retry = static_cast<std::uint8_t>(r.written);
    ASSERT_TRUE(WaitFor([&] { return answers == 1; }));
    // Retry is a byte, which the test library would print as a character; the conversion to int
    // gives readable failures.
    EXPECT_EQ(int{api->Retry}, r.written >= 0 ? r.written : 8);
    engine.ResetClient();
    ASSERT_TRUE(WaitFor([&] { return !api->L2()->Active(); }));
    loop.RunFor(20ms);
    EXPECT_EQ(int{api->Retry}, r.afterError);
    EXPECT_EQ(errors, r.afterError == 0 ? 1 : 0);
    loop.Advance(1s);
    if (r.afterError > 0) {
      ASSERT_TRUE(WaitFor([&] { return answers == 2; }));
      EXPECT_EQ(int{api->Retry}, r.afterAnswer);
    } else {
      loop.RunFor(20ms);
      EXPECT_EQ(engine.Connections(), connections + 1) << "no re-open after giving up";
    }
    // Ends the row inactive, so the next SetActive(true) is a new activation and not a refused
    // repeat.
    api->SetActive(false);
  }
}

// Active still reads True after a socket error, so writing True again is refused; the re-open
// already under way goes ahead as if nothing had been written.
TEST_F(Facade, RefusedActiveTrueLeavesThePendingReopen) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  int errors = 0;
  api->OnError = [&] { ++errors; };
  // Breaks the connection, waits for the error and then writes True during the pause. The log is
  // emptied after the error, so counts start over for whatever follows.
  const auto errorAndRefusedWrite = [&](std::size_t count) {
    engine.ResetClient();
    ASSERT_TRUE(WaitFor([&] { return CountLines("{AGW} <OnAGWError>") == count; }));
    lines.clear();
    api->SetActive(true);
    EXPECT_TRUE(Logged("{AGW} <SetActive> Property not changed"));
    EXPECT_TRUE(api->Active());
  };
  errorAndRefusedWrite(1);
  loop.Advance(1s);
  // Reaching a second connection and a new version answer proves that the refused write did not
  // cancel the re-open.
  ASSERT_TRUE(WaitFor([&] { return engine.Connections() == 2 && Logged("{AGW} <OnVersion>"); }));

  // Once more with an engine that no longer accepts: the re-opens run out and OnError tells.
  errorAndRefusedWrite(1);
  engine.StopListening();
  // Every step is as long as the longest pause, so it releases one re-open. The limit of ten keeps
  // the loop from running on if OnError never comes.
  for (int pause = 0; pause < 10 && errors == 0; ++pause) {
    loop.Advance(8s);
    loop.RunFor(20ms);
  }
  EXPECT_EQ(errors, 1);
  // The first error was wiped from the log inside the lambda, so seven lines remain of eight
  // errors, matching the Retry of 8 that the answer had restored.
  EXPECT_EQ(CountLines("{AGW} <OnAGWError>"), 7u) << "seven re-opens, each refused";
}

TEST_F(Facade, RequestsReportFailureWhileTheConnectionIsDown) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  engine.ResetClient();
  // Waits on the log line because Active cannot serve as the signal: it still reads True after the
  // error.
  ASSERT_TRUE(WaitFor([&] { return Logged("{AGW} <OnAGWError>"); }));
  ASSERT_TRUE(api->Active()) << "an error is not a down report";
  // The checks pass, but nothing can be written: the requests must not report success.
  EXPECT_FALSE(api->SendData(1, 240, "N0CALL", "N0CALL-2", "lost"));
  EXPECT_FALSE(api->SendUnproto(1, 240, "N0CALL", "CQ", "", "lost"));
  EXPECT_FALSE(api->SendRaw(1, std::string("\0raw", 4)));
  EXPECT_FALSE(api->Connect(1, "N0CALL", "N0CALL-2", "", 240));
  EXPECT_FALSE(api->Disconnect(1, "N0CALL", "N0CALL-2"));
  EXPECT_FALSE(api->AGWWrite(1, 240, "M", "N0CALL", "CQ", "lost"));
}

TEST_F(Facade, DeactivatingAfterTheConnectionFailedEndsActive) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  std::vector<bool> ready;
  // Assigned after activation, so the list holds only the down report. It must come although the
  // socket was gone before SetActive(false).
  api->OnReady = [&](bool up) { ready.push_back(up); };
  engine.ResetClient();
  ASSERT_TRUE(WaitFor([&] { return Logged("{AGW} <OnAGWError>"); }));
  EXPECT_TRUE(api->Active()) << "an error is not a down report";
  api->SetActive(false);
  EXPECT_FALSE(api->Active());
  EXPECT_EQ(ready, std::vector<bool>{false});
  // Well past the first pause of 1 s, so a re-open that was still scheduled would raise the
  // connection count.
  loop.Advance(30s);
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Connections(), 1u) << "the pending re-open was dropped";
  // And it can be started again.
  api->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return api->Active(); }));
}

TEST_F(Facade, HandlerMayFreeTheComponent) {
  // Each row assigns the handler that frees the station (through drop) and, when the event is
  // not reached by activation alone, what to do once the engine has answered.
  using Arm = std::function<void(TAGWAPI&, const std::function<void()>& drop)>;
  // Makes a handler that takes any arguments, so one helper fits every event's signature. The drop
  // function is copied into it.
  const auto any = [](const std::function<void()>& drop) { return [drop](auto&&...) { drop(); }; };
  const std::string frame = BuildKissFrame("APRS", "W1AW", {{"DIGI1", false}}, 0x03, 0xF0, "x");
  const struct {
    const char* what;
    Arm arm;
    std::function<void(TAGWAPI&)> then;
  } rows[] = {
      {"OnReady", [&](TAGWAPI& s, auto& drop) { s.OnReady = any(drop); }, nullptr},
      {"OnPort", [&](TAGWAPI& s, auto& drop) { s.OnPort = any(drop); }, nullptr},
      {"OnBeacon", [&](TAGWAPI& s, auto& drop) { s.OnBeacon = any(drop); }, nullptr},
      {"OnConnect",
       [&](TAGWAPI& s, auto& drop) {
         // With AX25 on, the same callback also leads to OnAX25Connect, so there is further work
         // in the call that may meet a freed component.
         s.SetAX25(true);
         s.OnConnect = any(drop);
       },
       [](TAGWAPI& s) { s.OnConnectExt(s.L2(), 1, "W1AW", "NOBODY-0", ""); }},
      {"OnDisconnect",
       [&](TAGWAPI& s, auto& drop) {
         s.SetAX25(true);
         s.OnDisconnect = any(drop);
       },
       [](TAGWAPI& s) { s.OnDisconnectExt(s.L2(), 1, "W1AW", "NOBODY-0", ""); }},
      {"OnData",
       [&](TAGWAPI& s, auto& drop) {
         s.SetAX25(true);
         s.OnData = any(drop);
       },
       [](TAGWAPI& s) { s.OnDataExt(s.L2(), 1, "W1AW", "NOBODY-0", 240, "x"); }},
      {"OnMonitor",
       [&](TAGWAPI& s, auto& drop) {
         // Both monitor events are armed for one callback. Whichever fires first frees the
         // station, and the rest of the callback has to cope with that.
         s.OnMonitor = any(drop);
         s.OnMonitorData = any(drop);
       },
       [](TAGWAPI& s) { s.OnMonitorExt(s.L2(), 1, "W1AW", "ID", 240, " 1:Fm W1AW To ID <UI>"); }},
      {"OnRaw",
       [&](TAGWAPI& s, auto& drop) {
         s.OnRaw = any(drop);
         s.OnRawDecode = any(drop);
       },
       [&](TAGWAPI& s) { s.OnKissExt(s.L2(), 1, frame); }},
      {"OnDigi",
       [&](TAGWAPI& s, auto& drop) {
         s.Digi = true;
         s.OnDigi = any(drop);
       },
       [&](TAGWAPI& s) {
         s.L2Digi()->SetActive(true);
         s.DigiPost(1, "W1AW", "APRS", frame);
       }},
      {"OnAX25Connect",
       [&](TAGWAPI& s, auto& drop) {
         s.SetAX25(true);
         s.OnAX25Connect = any(drop);
       },
       [](TAGWAPI& s) { s.OnConnectExt(s.L2(), 1, "W1AW", "NOBODY-0", ""); }},
      {"OnAX25Receive",
       [&](TAGWAPI& s, auto& drop) {
         s.SetAX25(true);
         s.OnAX25Receive = any(drop);
       },
       [](TAGWAPI& s) {
         s.OnConnectExt(s.L2(), 1, "W1AW", "NOBODY-0", "");
         s.OnDataExt(s.L2(), 1, "W1AW", "NOBODY-0", 240, "x");
       }},
      {"OnAX25Disconnect",
       [&](TAGWAPI& s, auto& drop) {
         s.SetAX25(true);
         s.OnAX25Disconnect = any(drop);
       },
       [](TAGWAPI& s) {
         // Opens an outgoing connection first, so that the disconnect report has a channel to end.
         s.AX25Connect(1, "NOBODY-0", "W1AW", "");
         s.OnConnectExt(s.L2(), 1, "W1AW", "NOBODY-0", "");
         s.OnDisconnectExt(s.L2(), 1, "W1AW", "NOBODY-0", "");
       }},
  };
  for (const auto& r : rows) {
    ScriptedEngine e(loop);
    auto station = std::make_unique<TAGWAPI>();
    station->Address = "127.0.0.1";
    station->Port = e.Port();
    station->Beacon = true;
    // Kept apart from the pointer so that the wait fails with the row's name when the event never
    // fires.
    bool fired = false;
    const std::function<void()> drop = [&] {
      fired = true;
      station.reset();
    };
    r.arm(*station, drop);
    // This takes over OnPort, so a row that arms OnPort itself must leave its last column null, or
    // its handler would be overwritten.
    if (r.then) {
      // The engine has answered and reported its ports.
      station->OnPort = [&, then = r.then] {
        if (station) then(*station);
      };
    }
    e.AnswerLikeEngine({"Port1 a", "Port2 b"});
    station->SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return fired; })) << r.what;
    EXPECT_EQ(station, nullptr) << r.what;
    // Gives replies and timers left from the connection a chance to run after the component is
    // gone.
    loop.RunFor(20ms);
  }
}

// Engines other than Dire Wolf: QtSoundModem answers a registration with x, ldsped never answers
// y. Neither may leave the component waiting.
TEST_F(Facade, OtherEnginesHabitsStallNothing) {
  const struct Case {
    const char* engine;
    char kind;    // the request it answers differently
    char answer;  // with this kind; 0 for never
    bool beacon;
  } cases[] = {{"X answered with x", 'X', 'x', false}, {"no y replies", 'y', 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    ScriptedEngine e(loop);
    TAGWAPI station;
    station.Address = "127.0.0.1";
    station.Port = e.Port();
    station.SetCallSign("N0CALL");
    station.SetRegister(true);
    // The beacon is on only in the second case, where its event shows that the services start
    // without y replies.
    station.Beacon = c.beacon;
    std::vector<std::string> events;
    station.OnRegister = [&](const std::string& call, bool ok) {
      events.push_back("register " + call + (ok ? " ok" : " refused"));
    };
    station.OnPort = [&] { events.push_back("ports"); };
    station.OnBeacon = [&](std::int32_t port, const std::string&, const std::string&,
                           const std::string&, const std::string&) {
      events.push_back("beacon " + std::to_string(port));
    };
    e.AnswerLikeEngine();
    // Copies the normal script before replacing it, so the new handler can pass on everything
    // except the one kind it answers differently.
    const auto script = e.OnFrame;
    e.OnFrame = [&](ScriptedEngine& engine, const EngineFrame& f) {
      if (f.Kind != c.kind) return script(engine, f);
      if (c.answer != 0) engine.Send(c.answer, 0, f.From, "", "\x01");
    };
    station.SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return station.Active() && !events.empty(); }));
    loop.RunFor(20ms);
    if (c.answer == 'x') {
      // The x reply to an X request must count as a successful registration, for the link and in
      // OnRegister alike.
      EXPECT_TRUE(station.L2()->Register());
      EXPECT_EQ(events, (std::vector<std::string>{"register N0CALL ok", "ports"}));
      continue;
    }
    EXPECT_EQ(events, std::vector<std::string>{"register N0CALL ok"});
    // The wait for missing port replies lasts 3 s. At 2999 ms nothing may have moved; one more
    // millisecond brings OnPort and the first beacon.
    loop.Advance(2999ms);
    EXPECT_EQ(events.size(), 1u) << "an engine gets its time to answer";
    loop.Advance(1ms);
    EXPECT_EQ(events, (std::vector<std::string>{"register N0CALL ok", "ports", "beacon 1"}));
    // A later version reply (the application asked) is no new connection to wait for.
    ASSERT_TRUE(station.AGWWrite(0, 0, "R", "", "", ""));
    ASSERT_TRUE(WaitFor([&] { return e.ReceivedOfKind('R').size() == 2; }));
    loop.RunFor(20ms);
    loop.Advance(5s);
    // 5 s is longer than the 3 s wait, so a wait started anew by the second version reply would
    // have added events by now.
    EXPECT_EQ(events.size(), 3u);
    std::string name;
    std::int32_t n = 0;
    // Only the return value matters, so one variable takes all the numbers. Port information is
    // available even though no y reply ever came.
    EXPECT_TRUE(station.GetPortInfo(1, name, n, n, n, n, n, n, n, n, n, n));
  }
}

// An engine whose host drops connection attempts: each attempt ends after ConnectTimeout, and
// the paced re-opens give up within a minute and a half, not after the system's retries.
TEST_F(Facade, DroppedConnectionAttemptsEndInBoundedTime) {
  engine.DropConnects();
  bool error = false;
  api->OnError = [&] { error = true; };
  api->SetActive(true);
  EXPECT_EQ(api->L2()->ConnectTimeout, 5000u);
  std::chrono::seconds waited{0};
  // The limit keeps the loop finite when OnError never comes; the time is moved by Advance, so the
  // test does not really wait.
  while (!error && waited < 200s) {
    loop.Advance(1s);
    ++waited;
  }
  EXPECT_TRUE(error);
  // Eight attempts of 5 s and the pauses between them, 1 + 2 + 4 + 8 + 8 + 8 + 8 s.
  EXPECT_EQ(waited, 79s);
  EXPECT_EQ(engine.Connections(), 0u);
}

// A component that waits on a quiet engine sets no timer of its own: nothing wakes it.
TEST_F(Facade, IdleOnAQuietEngineNoTimerIsPending) {
  Activate();
  // Lets the start-up traffic finish, so timers that belong to connecting are gone before the
  // count.
  loop.RunFor(20ms);
  EXPECT_EQ(loop.PendingTimers(), 0u);
  // Polling the port list is the one timer asked for.
  api->SetPoll(true);
  ASSERT_TRUE(WaitFor([&] { return api->L2()->PortsTimerRunning(); }));
  // Exactly one, so polling must not start a second timer beside the link's own.
  EXPECT_EQ(loop.PendingTimers(), 1u);
}

TEST_F(Facade, ArgumentsStayValidWhenTheHandlerFreesTheComponent) {
  // What the engine sends reaches the application's handlers from the link's receive state. Each
  // handler frees the component first and only then reads its arguments, as in an application
  // that quits on "/quit" and then prints what it was sent.
  const std::string kiss = BuildKissFrame("APRS", "W1AW", {}, 0x03, 0xF0, "hello");
  const std::string ui = " 1:Fm N0CALL-2 To CQ <UI pid=F0 Len=6 >[12:00:00]\r/quit\r";
  const EngineFrame quit{0, 'D', 240, "N0CALL-2", "N0CALL", "/quit\r"};
  // A zeroed frame has Kind 0, which the sending code below tests to tell that there is nothing to
  // send.
  const EngineFrame none{};
  const struct {
    const char* event;
    EngineFrame before, frame;  // frame none: the beacon's next round instead
    std::string texts;
  } cases[] = {
      {"OnBeacon", none, none, "<N0CALL-5><ID><><*** Beacon ***>"},
      {"OnData", none, quit, "<N0CALL-2><N0CALL></quit\\r>"},
      {"OnRead", none, quit, "<D><N0CALL-2><N0CALL></quit\\r>"},
      {"OnRaw", none, {0, 'K', 0, "", "", kiss}, "<" + Visible(kiss) + ">"},
      {"OnMonitor", none, {0, 'T', 0, "N0CALL-2", "CQ", ui}, "<N0CALL-2><CQ><" + Visible(ui) + ">"},
      {"OnRegister", none, {0, 'X', 0, "N0CALL", "", "\x01"}, "<N0CALL>"},
      {"OnAX25Receive",
       {0, 'C', 0, "N0CALL-2", "N0CALL", "*** CONNECTED To Station N0CALL-2\r"},
       quit,
       "</quit\\r>"},
  };
  for (const auto& c : cases) {
    const std::string event = c.event;
    ScriptedEngine e(loop);
    auto station = std::make_unique<TAGWAPI>();
    station->Address = "127.0.0.1";
    station->Port = e.Port();
    station->SetCallSign("N0CALL");
    // Each feature is switched on only for the row that needs it, so other rows see no extra
    // frames or events.
    station->SetKiss(event == "OnRaw");
    station->SetMonitor(event == "OnMonitor");
    station->SetAX25(event == "OnAX25Receive");
    station->Beacon = event == "OnBeacon";
    // Differs from the station's callsign, so the beacon row can tell which of the two was passed
    // on.
    station->SetBeaconCall("N0CALL-5");
    // Events attached at activation only when assigned then.
    station->OnRead = [](auto&&...) {};
    e.AnswerLikeEngine();
    station->SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return station->Active(); })) << c.event;
    std::string seen;
    const auto freeThenRead = [&](auto&&... args) {
      // The order is the point of the test: after the reset, the arguments can be read only if
      // they are kept alive outside the station.
      station.reset();
      seen = TextArguments(args...);
    };
    // Handlers are assigned after activation, so start-up traffic such as the first port report
    // cannot free the station before the frame under test.
    if (event == "OnData") station->OnData = freeThenRead;
    if (event == "OnRead") station->OnRead = freeThenRead;
    if (event == "OnRaw") station->OnRaw = freeThenRead;
    if (event == "OnMonitor") station->OnMonitor = freeThenRead;
    if (event == "OnRegister") station->OnRegister = freeThenRead;
    if (event == "OnAX25Receive") station->OnAX25Receive = freeThenRead;
    if (event == "OnBeacon") station->OnBeacon = freeThenRead;
    // AX.25 data needs an open connection, so that row first sends the connect report.
    if (c.before.Kind != 0) e.Send(c.before);
    if (c.frame.Kind != 0) {
      e.Send(c.frame);
      // The second copy finds the component already freed, so whatever is still to be received
      // must be dropped without touching it.
      e.Send(c.frame);
    } else {
      // Moves time forward by one full interval, which sets off the next beacon round with the
      // handler now in place.
      loop.Advance(std::chrono::milliseconds(station->BeaconEvery()));
    }
    ASSERT_TRUE(WaitFor([&] { return station == nullptr; })) << c.event;
    EXPECT_EQ(seen, c.texts) << c.event;
    loop.RunFor(20ms);
  }
}

}  // namespace
}  // namespace ravelin::test
