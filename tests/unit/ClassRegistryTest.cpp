// Components by class name, the palette listing, and ownership: the owner frees what it owns.
#include <gtest/gtest.h>

#include <algorithm>

#include "Gadget.h"
#include "ravelin/framework/ClassRegistry.h"

namespace ravelin::test {
namespace {

// The result points into the caller's vector, so that vector must outlive it. A page that is not
// there gives null.
const TPalettePage* FindPage(const std::vector<TPalettePage>& pages, const std::string& name) {
  auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.Name == name; });
  return it == pages.end() ? nullptr : &*it;
}

// Lookup ignores case. Without an owner the caller holds the component through a unique_ptr; with
// one, a plain pointer comes back and the owner frees the object.
TEST(ClassRegistry, CreatesRegisteredClassesByName) {
  RegisterGadget();
  std::unique_ptr<TComponent> loose = CreateComponent("tgadget");
  ASSERT_NE(dynamic_cast<TGadget*>(loose.get()), nullptr);
  EXPECT_EQ(loose->Owner(), nullptr);

  TGadget owner;
  TComponent* owned = CreateComponent("TGadget", owner);
  EXPECT_EQ(owned->Owner(), &owner);
  EXPECT_EQ(owner.ComponentCount(), 1);

  EXPECT_THROW(CreateComponent("TWidget"), EClassNotFound);
  // A failed creation must add nothing to the owner, whose count is checked again below.
  EXPECT_THROW(CreateComponent("TWidget", owner), EClassNotFound);
  EXPECT_EQ(FindClass("TWidget"), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(ClassRegistry, PalettePagesListTheirClassesOnce) {
  RegisterGadget();
  RegisterClass("TOtherGadget", [](TComponent* owner) { return std::make_unique<TGadget>(owner); });
  RegisterComponents("Test Page", {"TGadget"});
  // "tgadget" names a class already on the page, so it is not listed again, and the first spelling
  // and order stay.
  RegisterComponents("Test Page", {"TOtherGadget", "tgadget"});
  // One unknown name refuses the whole call: TGadget is valid, yet no page appears.
  EXPECT_THROW(RegisterComponents("Refused Page", {"TGadget", "TWidget"}), EClassNotFound);

  const std::vector<TPalettePage> pages = PalettePages();
  const TPalettePage* page = FindPage(pages, "Test Page");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Classes, (std::vector<std::string>{"TGadget", "TOtherGadget"}));
  EXPECT_EQ(FindPage(pages, "Refused Page"), nullptr);
}

TEST(Ownership, OwnerFreesWhatItOwnsAndAChildMayGoFirst) {
  const int alive = TGadget::Alive();
  {
    TGadget owner;
    auto* a = new TGadget(&owner);
    auto* b = new TGadget(&owner);
    new TGadget(a);  // owned by a, freed with it
    a->SetName("A");
    b->SetName("B");
    EXPECT_EQ(owner.FindComponent("a"), a);
    // The four are owner, a, b and the unnamed gadget under a.
    EXPECT_EQ(TGadget::Alive(), alive + 4);

    delete b;  // leaves its owner's list
    // Only direct children count, so the gadget owned by a is not included.
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.FindComponent("B"), nullptr);
  }
  EXPECT_EQ(TGadget::Alive(), alive);
}

// Names are compared without regard to case, and a component does not clash with itself. A refused
// name leaves the old one in place, and an empty name is allowed and clears it.
TEST(Ownership, NamesAreIdentifiersUniqueUnderTheirOwner) {
  TGadget owner;
  auto* a = new TGadget(&owner);
  auto* b = new TGadget(&owner);
  a->SetName("Led1");
  a->SetName("LED1");  // its own name again, in another case
  EXPECT_THROW(b->SetName("led1"), EComponentError);
  for (const char* bad : {"1Led", "Led 1", "Led-1", "Led.1"})
    EXPECT_THROW(b->SetName(bad), EComponentError) << bad;
  EXPECT_EQ(b->Name(), "");
  b->SetName("_Led2");
  b->SetName("");
  EXPECT_EQ(b->Name(), "");
}

}  // namespace
}  // namespace ravelin::test
