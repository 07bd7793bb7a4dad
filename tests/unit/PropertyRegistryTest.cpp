// Published properties read and written by name: every value kind, the refusals that leave the
// object unchanged, events, and the link's list in declaration order.
#include <gtest/gtest.h>

#include "Gadget.h"
#include "LoopFixture.h"
#include "ravelin/AGWL2.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin::test {
namespace {

// Reading gives a normal form, not the text that was written: "$10" comes back as 16, "TRUE" as
// True, and "[ gsStar,gsRound ]" as [gsRound, gsStar]. Numbers are tried at the ends of their
// ranges, such as 255 for the byte Pid.
TEST(PropertyRegistry, EveryKindReadsAndWritesAsText) {
  struct Case {
    const char* name;
    const char* text;
    const char* read;  // what GetPropValue gives afterwards
  } cases[] = {
      {"Caption", "it's #1", "it's #1"},
      {"caption", "", ""},  // names ignore case
      {"Visible", "false", "False"},
      {"Offset", "-2147483648", "-2147483648"},
      {"Offset", "$10", "16"},
      {"Pid", "255", "255"},
      {"Interval", "4294967295", "4294967295"},
      {"Running", "TRUE", "True"},
      {"Shape", "GSTRIANGLE", "gsTriangle"},
      {"Shapes", "[ gsStar,gsRound ]", "[gsRound, gsStar]"},
      {"Shapes", "[]", "[]"},
      {"Color", "clRed", "clRed"},
      {"Color", "$00123456", "$00123456"},
  };
  for (const Case& c : cases) {
    // A new object for each row, so a value cannot be left over from an earlier write to the same
    // property.
    TGadget g;
    SetPropValue(g, c.name, c.text);
    EXPECT_EQ(GetPropValue(g, c.name), c.read) << c.name << " = " << c.text;
  }
}

TEST(PropertyRegistry, WriteMethodRunsInsteadOfTheField) {
  // The journal is shared by all gadgets, so entries from earlier tests have to be cleared first.
  TGadget::Journal().clear();
  TGadget g;
  g.SetName("G");
  SetPropValue(g, "Interval", "250");
  EXPECT_EQ(g.Interval(), 250u);
  // Exactly one entry: the write method ran once, and SetName left no trace of its own.
  EXPECT_EQ(TGadget::Journal(), std::vector<std::string>{"G.Interval"});
}

TEST(PropertyRegistry, RefusalsNameTheProblemAndChangeNothing) {
  struct Case {
    const char* name;
    const char* text;
    // Compared as a part of the exception text, so a row may give the full message or just its
    // beginning.
    const char* message;
  } cases[] = {
      {"Colour", "clRed", "unknown property 'Colour' of TGadget"},
      {"Version", "4", "property Version of TGadget is read-only"},
      {"OnTick", "DoTick", "event OnTick of TGadget cannot be set from text"},
      {"Pid", "256", "invalid value '256' for property Pid (Byte) of TGadget"},
      {"Offset", "2147483648", "invalid value"},
      {"Offset", "12x", "invalid value"},
      {"Interval", "-1", "invalid value"},
      {"Visible", "1", "invalid value"},
      {"Shape", "1", "invalid value"},
      {"Shapes", "gsRound", "invalid value"},
      {"Shapes", "[gsRound, gsOval]", "invalid value"},
      {"Color", "red", "invalid value 'red' for property Color (TColor) of TGadget"},
  };
  // Cleared once before the loop, because the check after it covers all the rows together.
  TGadget::Journal().clear();
  for (const Case& c : cases) {
    TGadget g;
    std::vector<std::string> before;
    // Takes a snapshot of all published properties, not just the one being written, so a side
    // effect on another property would show as well.
    for (const std::string& name : PropertyNames(g)) before.push_back(GetPropValue(g, name));
    try {
      SetPropValue(g, c.name, c.text);
      // Reached only when SetPropValue does not throw. Without this line a value wrongly accepted
      // would be noticed only if it changed some property's text.
      ADD_FAILURE() << c.name << " = " << c.text << " was taken";
    } catch (const EPropertyError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    std::vector<std::string> after;
    for (const std::string& name : PropertyNames(g)) after.push_back(GetPropValue(g, name));
    EXPECT_EQ(after, before) << c.name;
  }
  // Interval records its writes in the journal, so the refused "-1" shows that the text is checked
  // before the write method is called.
  EXPECT_TRUE(TGadget::Journal().empty()) << "a write method ran for a refused value";
  TGadget g;
  // Reading by an unknown name throws too, and does not give empty text.
  EXPECT_THROW(GetPropValue(g, "Colour"), EPropertyError);
}

TEST(PropertyRegistry, EventsAreListedWithoutTextAndReportAssignment) {
  TGadget g;
  const TPropInfo* info = FindPropInfo(g, "OnTick");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Kind, TPropKind::Event);
  EXPECT_EQ(info->TypeName, "TNotifyEvent");
  // The property information belongs to the class, so the object to look at has to be passed in.
  EXPECT_FALSE(info->Assigned(g));
  g.OnTick = [](TObject*) {};
  EXPECT_TRUE(info->Assigned(g));
  // Still empty with a handler assigned. Empty text therefore says nothing about an event's state;
  // Assigned does.
  EXPECT_EQ(GetPropValue(g, "OnTick"), "");
}

TEST(PropertyRegistry, MalformedListsAreCaughtWhenBuilt) {
  // Names that differ only in case count as duplicates, since lookup ignores case. The macro wraps
  // the whole chain, so the test does not fix whether Field or Build throws.
  EXPECT_THROW(ClassInfoBuilder<TGadget>("TBad")
                   .Field("Caption", &TGadget::Caption)
                   .Field("CAPTION", &TGadget::Caption)
                   .Build(),
               std::logic_error);
  // A space makes a property name invalid.
  EXPECT_THROW(ClassInfoBuilder<TGadget>("TBad").Field("Two words", &TGadget::Caption).Build(),
               std::logic_error);
}

using LinkProperties = LoopFixture;

TEST_F(LinkProperties, PublishedInDeclarationOrderAndReachedByName) {
  TL2 link;
  // The comparison covers the complete list and its order, so adding, removing or moving a
  // published property of the link means changing this list too.
  const std::vector<std::string> expected = {
      "IPAddress",         "TCPPort",        "CallSign",        "Active",       "Register",
      "Monitor",           "KISS",           "Heard",           "HiddenTo",     "VersionHigh",
      "VersionLow",        "PortMax",        "LoopBack",        "LoopBackPort", "WriteLimit",
      "ConnectTimeout",    "FrameTimeout",   "DEBUG",           "TRACE",        "LogFileName",
      "OnCreate",          "OnDestroy",      "OnMyConnect",     "OnHisConnect", "OnConnect",
      "OnRetryOut",        "OnMyDisconnect", "OnHisDisconnect", "OnDisconnect", "OnConnectExt",
      "OnDisconnectExt",   "OnRead",         "OnAGWUp",         "OnAGWDown",    "OnAGWError",
      "OnRegister",        "OnUnRegister",   "OnIFrame",        "OnUIFrame",    "OnSFrame",
      "OnMonitor",         "OnKissAfter",    "OnKissBefore",    "OnVersion",    "OnPort",
      "OnParameter",       "OnPortFrames",   "OnData",          "OnDataUI",     "OnWriteReady",
      "OnConnectionFrames"};
  EXPECT_EQ(PropertyNames(link), expected);

  // The defaults of a newly made link. They have to be read before the writes below change some of
  // them.
  EXPECT_EQ(GetPropValue(link, "TCPPort"), "8000");
  EXPECT_EQ(GetPropValue(link, "Monitor"), "N");
  EXPECT_EQ(GetPropValue(link, "PortMax"), "16");
  EXPECT_EQ(GetPropValue(link, "TRACE"), "1");
  EXPECT_EQ(GetPropValue(link, "WriteLimit"), "262144");
  EXPECT_EQ(GetPropValue(link, "ConnectTimeout"), "5000");
  EXPECT_EQ(GetPropValue(link, "FrameTimeout"), "30000");
  SetPropValue(link, "WriteLimit", "1000");  // raised to one frame of the largest size
  // The smallest limit is 36 + 65535 = 65571 bytes, so 1000 is raised to that without an
  // exception.
  EXPECT_EQ(link.WriteLimit(), 36u + 65535u);
  SetPropValue(link, "TCPPort", "8001");
  SetPropValue(link, "TCPPort", "0");  // SetPort keeps the old port for 0
  // A port of 0 is dropped quietly by the setter, while "-1" further down cannot be converted and
  // throws. Both leave 8001 in place.
  EXPECT_EQ(link.TCPPort(), 8001u);
  SetPropValue(link, "Register", "True");  // SetRegister only asks the engine, when connected
  // This link is not connected, so the write passes without an exception and the property still
  // reads False.
  EXPECT_EQ(GetPropValue(link, "Register"), "False");
  SetPropValue(link, "Monitor", "iu");  // SetMonitor upper-cases
  EXPECT_EQ(link.Monitor(), "IU");
  SetPropValue(link, "IPAddress", "127.0.0.1");
  SetPropValue(link, "KISS", "True");
  SetPropValue(link, "DEBUG", "YES");
  EXPECT_EQ(link.IPAddress(), "127.0.0.1");
  EXPECT_TRUE(link.KISS);
  EXPECT_EQ(link.DEBUG, "YES");
  // The value is well formed, so the exception comes from the property being read-only.
  EXPECT_THROW(SetPropValue(link, "VersionHigh", "2"), EPropertyError);
  EXPECT_THROW(SetPropValue(link, "TCPPort", "-1"), EPropertyError);
  EXPECT_EQ(link.TCPPort(), 8001u);
}

}  // namespace
}  // namespace ravelin::test
