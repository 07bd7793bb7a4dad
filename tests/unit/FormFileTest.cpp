// Form files: the text written for a component, round trips with every value kind and nested
// components, refusals that name the line and change nothing, and the two-phase load.
#include <gtest/gtest.h>

#include <fstream>

#include "Gadget.h"
#include "TempDir.h"
#include "ravelin/framework/FormFile.h"

namespace ravelin::test {
namespace {

// Each test gets a fresh fixture object, but the class registration and the gadget journal are
// static and outlive it, so both are prepared in SetUp.
class FormFile : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGadget();
    // Entries left by an earlier test would break the exact journal comparison and the check for
    // an empty journal below.
    TGadget::Journal().clear();
  }
};

// Values a gadget starts with are written too, not just changed ones. Version (read-only) and
// OnTick (an event) are properties of TGadget as well, but neither appears in the text. The child
// has no name, so its header is the bare class with no colon.
TEST_F(FormFile, WritesWritablePropertiesInDeclarationOrder) {
  TGadget g;
  g.SetName("Gadget1");
  auto* child = new TGadget(&g);
  child->Caption = "inner";
  EXPECT_EQ(WriteComponentText(g),
            "object Gadget1: TGadget\n"
            "  Caption = ''\n"
            "  Visible = True\n"
            "  Offset = -1\n"
            "  Pid = 240\n"
            "  Interval = 1000\n"
            "  Running = False\n"
            "  Shape = gsRound\n"
            "  Shapes = []\n"
            "  Color = clBtnFace\n"
            "  object TGadget\n"
            "    Caption = 'inner'\n"
            "    Visible = True\n"
            "    Offset = -1\n"
            "    Pid = 240\n"
            "    Interval = 1000\n"
            "    Running = False\n"
            "    Shape = gsRound\n"
            "    Shapes = []\n"
            "    Color = clBtnFace\n"
            "  end\n"
            "end\n");
}

// Text is the measure of equality: each copy is written out again and must give the same text as
// g. This is done for a newly created component, for an existing tree and by way of a file.
TEST_F(FormFile, RoundTripsEveryKindAndNestedComponents) {
  TGadget g;
  g.SetName("Station");
  // Holds what the string syntax must escape: quotes, control characters and bytes above 127. The
  // length comes from the array less its terminator.
  const char caption[] = "It's\r\n\x01 caf\xC3\xA9 ''";
  g.Caption = std::string(caption, sizeof caption - 1);
  g.Visible = false;
  // The lowest 32-bit int, spelled as a difference because 2147483648 does not fit an int before
  // the minus is applied.
  g.Offset = -2147483647 - 1;
  g.Pid = 0;
  g.SetInterval(4294967295u);
  g.Shape = gsStar;
  g.Shapes = {gsSquare, gsStar};
  g.Color = static_cast<TColor>(0x00123456);
  auto* led = new TGadget(&g);
  led->SetName("Led1");
  // The explicit length keeps the leading NUL; built from the pointer alone the string would be
  // empty.
  led->Caption = std::string("\0nul", 4);
  auto* inner = new TGadget(led);
  inner->SetName("Deep");
  inner->Shapes = {gsRound};
  const std::string text = WriteComponentText(g);
  // Quotes double inside a literal, and other bytes become decimal codes outside it: CR LF 0x01
  // gives #13#10#1, and the two UTF-8 bytes C3 A9 give #195#169. The closing run is a space, two
  // doubled quotes and the end of the literal.
  EXPECT_NE(text.find("  Caption = 'It''s'#13#10#1' caf'#195#169' '''''\n"), std::string::npos)
      << text;

  std::unique_ptr<TComponent> copy = CreateComponentFromText(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(WriteComponentText(*copy), text);
  auto& back = dynamic_cast<TGadget&>(*copy);
  EXPECT_EQ(back.Caption, g.Caption);
  EXPECT_EQ(back.Shapes, g.Shapes);
  // The component was named Led1, so finding it as LED1 shows that lookup ignores case.
  auto* led2 = dynamic_cast<TGadget*>(back.FindComponent("LED1"));
  ASSERT_NE(led2, nullptr);
  EXPECT_EQ(led2->Caption, std::string("\0nul", 4));
  ASSERT_NE(led2->FindComponent("Deep"), nullptr);

  // Read into an existing tree: the owned components of the same names take the values.
  TGadget target;
  // Led1 exists here but its child Deep does not. A count of 1 afterwards shows Led1 was reused,
  // and the equal text shows Deep was created inside it.
  auto* existing = new TGadget(&target);
  existing->SetName("Led1");
  ReadComponentText(text, target);
  EXPECT_EQ(target.Name(), "Station");
  EXPECT_EQ(target.ComponentCount(), 1);
  EXPECT_EQ(WriteComponentText(target), text);

  TempDir dir;
  WriteComponentFile(dir.File("station.dfm"), g);
  TGadget fromFile;
  ReadComponentFile(dir.File("station.dfm"), fromFile);
  EXPECT_EQ(WriteComponentText(fromFile), text);
}

TEST_F(FormFile, AFileThatCannotBeReadIsRefusedWithItsReason) {
  TempDir dir;
  {
    // One byte past the cap, sparse: refused without being read.
    std::ofstream big(dir.File("big.dfm"));
    // The enclosing block closes the stream, so the byte is on disk before the file is read.
    big.seekp(static_cast<std::streamoff>(MAX_FORM_FILE_SIZE));
    big.put('\n');
  }
  // The strings are owned because the paths are temporaries. /dev/zero never ends and reports no
  // useful size, so the limit has to hold while reading too.
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {dir.File("missing.dfm"), "No such file or directory"},
      {dir.Path().string(), "it is a directory"},
      {dir.File("big.dfm"), "larger than 4 MiB"},
      {"/dev/zero", "larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    TGadget target;
    try {
      ReadComponentFile(c.file, target);
      ADD_FAILURE() << c.file << " was read";
    } catch (const EFormError& e) {
      EXPECT_EQ(e.Line(), 0);
      EXPECT_EQ(std::string(e.what()), "cannot read form file " + c.file + ": " + c.reason);
    }
  }
}

// Keywords, class, property and enum names match in any case, a + carries a string over to the
// next line, and a set may span lines and list its values in any order.
TEST_F(FormFile, ReadsTheClassicSyntaxVariants) {
  TGadget g;
  ReadComponentText(
      "OBJECT G: tgadget\n"
      "  caption = 'one'#$0D'two' +\n"
      "    ' three'\n"
      "  Shapes = [gsstar,\n"
      "            gsRound]\n"
      "  Color = clRed\n"
      "END\n",
      g);
  // #$0D is a hexadecimal code, 13, and joins the literals on either side without a +.
  EXPECT_EQ(g.Caption, "one\rtwo three");
  EXPECT_EQ(g.Shapes, (TGadgetShapes{gsRound, gsStar}));
  EXPECT_EQ(g.Color, clRed);
}

// Many cases put a valid Caption before the bad line, so a reader that assigned as it parsed would
// leave 'changed' behind.
TEST_F(FormFile, BadInputNamesTheLineAndChangesNothing) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"object G: TGadget\n  Caption = 'changed'\n  Colour = clRed\nend\n", 3,
       "unknown property Colour of TGadget"},
      {"object G: TGadget\n  Caption = 'changed'\n  object W: TWidget\n  end\nend\n", 3,
       "unknown class TWidget"},
      {"object G: TWidget\n  Caption = 'changed'\nend\n", 1,
       "class TWidget does not match TGadget"},
      {"object G: TGadget\n  Caption = 'changed'\n  Offset = abc\nend\n", 3,
       "Offset = abc: not a valid Integer"},
      {"object G: TGadget\n  Caption = 'changed'\n  Pid = 256\nend\n", 3, "not a valid Byte"},
      {"object G: TGadget\n  Caption = 'changed'\n  Shape = gsOval\nend\n", 3,
       "not a valid TGadgetShape"},
      {"object G: TGadget\n  Caption = 'changed'\n  Shapes = [gsRound, gsOval]\nend\n", 3,
       "not a valid TGadgetShape"},
      {"object G: TGadget\n  Caption = 'changed'\n  Visible = Yes\nend\n", 3,
       "not a valid Boolean"},
      {"object G: TGadget\n  Caption = 12\nend\n", 2, "Caption = 12: not a valid string"},
      {"object G: TGadget\n  Running = 'True'\nend\n", 2, "not a valid Boolean"},
      {"object G: TGadget\n  Caption = 'changed'\n  Version = 4\nend\n", 3, "Version is read-only"},
      {"object G: TGadget\n  Caption = 'changed'\n  OnTick = GTick\nend\n", 3,
       "events are not read from form files"},
      {"object G: TGadget\n  Caption = 'changed'\n", 3, "'end' expected for object at line 1"},
      {"object G: TGadget\n  Caption = 'changed\nend\n", 2, "unterminated string"},
      {"object G: TGadget\n  Caption = 'a' + 12\nend\n", 2, "string expected after +"},
      {"object G: TGadget\n  Caption = #\nend\n", 2, "character code expected after #"},
      {"object G: TGadget\n  Caption = #256\nend\n", 2, "character code above 255"},
      {"object G: TGadget\n  Caption 'x'\nend\n", 2, "Caption: '=' expected"},
      {"object G: TGadget\n  Caption = 'changed'\nend\nend\n", 4, "text after the final end"},
      {"object G: TGadget\n  object A: TGadget\n  end\n  object a: TGadget\n  end\nend\n", 4,
       "component a appears twice"},
      {"object G: TGadget\n  object Old: TWidget\n  end\nend\n", 2,
       "component Old is a TGadget, not a TWidget"},
  };
  for (const Case& c : cases) {
    TGadget g;
    g.SetName("Keep");
    // Gives the last case something to clash with: for an existing component the class mismatch is
    // reported, whereas the new W gets "unknown class".
    auto* old = new TGadget(&g);
    old->SetName("Old");
    const std::string before = WriteComponentText(g);
    try {
      ReadComponentText(c.text, g);
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const EFormError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(WriteComponentText(g), before) << c.text;
    EXPECT_EQ(g.ComponentCount(), 1);
  }
  // Catches what the text comparison cannot: a setter that ran and was then undone.
  EXPECT_TRUE(TGadget::Journal().empty()) << "a write method ran for refused input";
}

TEST_F(FormFile, RefusedCreationLeavesNoComponentBehind) {
  // Counted before owner exists, hence the alive + 1 below: owner itself and nothing else.
  const int alive = TGadget::Alive();
  TGadget owner;
  // The error sits in the nested object, as -1 is below the range of a Byte, yet the outer A must
  // go as well.
  EXPECT_THROW(CreateComponentFromText("object A: TGadget\n  object B: TGadget\n    Pid = -1\n"
                                       "  end\nend\n",
                                       owner),
               EFormError);
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(TGadget::Alive(), alive + 1);
  (new TGadget(&owner))->SetName("A");
  // This text is valid by itself; it is refused because owner already has a component named A.
  EXPECT_THROW(CreateComponentFromText("object A: TGadget\nend\n", owner), EFormError);
  EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST_F(FormFile, EveryPropertyIsAssignedBeforeAnyComponentIsToldItIsLoaded) {
  TGadget parent;
  ReadComponentText(
      "object P: TGadget\n"
      "  Running = True\n"
      "  Interval = 50\n"
      "  object C: TGadget\n"
      "    Running = True\n"
      "  end\n"
      "end\n",
      parent);
  // Running comes before Interval in the text, so a timer started by the Running setter would miss
  // the 50. Setters therefore run while loading, the child's included, and each timer entry
  // follows its own component's Loaded, parent first. C has no Interval entry because its text
  // names none.
  EXPECT_EQ(TGadget::Journal(), (std::vector<std::string>{"P.Running loading", "P.Interval loading",
                                                          "C.Running loading", "P.Loaded",
                                                          "P.timer", "C.Loaded", "C.timer"}));
  EXPECT_FALSE(parent.Loading());
  ASSERT_EQ(parent.ComponentCount(), 1);
  EXPECT_FALSE(parent.Components(0)->Loading());
}

}  // namespace
}  // namespace ravelin::test
