// Component classes by name, for the form reader and for code that creates a component from a
// setting; and the palette: which classes each page offers, in registration order.
//
//   RegisterClass<TAGWAPI>();                    // name, factory and properties from the class
//   RegisterComponents("Kestrel", {"TAGWAPI"});
//   TComponent* api = CreateComponent("TAGWAPI", form);   // owned by form
//
// Class names compare without regard to ASCII case. Registration is an explicit call (the package's
// registration routine), never a side effect of start-up code, which a static link could drop.
// Single-threaded, like everything else.
//
// Resources travel with the classes: a package registers its bitmaps and icons by name, and the
// palette looks up a component's glyph as the bitmap named like its class in upper case:
//
//   RegisterResource("TABOUTDLG", std::make_shared<TBitmap>(glyph));
//   const TBitmap& glyph = PaletteBitmap("TAboutDlg");   // that bitmap
//   const TBitmap& other = PaletteBitmap("TLED");        // the framework's default glyph
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ravelin/framework/Graphics.h"
#include "ravelin/framework/Object.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

class EClassNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes a new component constructed with AOwner (which may be null).
using TComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent* AOwner)>;

struct TRegisteredClass {
  std::string Name;
  TComponentFactory Factory;
};

// Registering a name again replaces its factory.
void RegisterClass(const std::string& AClassName, TComponentFactory Factory);

// Registers T under the name its property list carries, or under the name given.
template <class T>
requires std::derived_from<T, TComponent> && std::constructible_from<T, TComponent*>
void RegisterClass(const std::string& AClassName = T::StaticClassInfo().ClassName()) {
  RegisterClass(AClassName, [](TComponent* owner) -> std::unique_ptr<TComponent> {
    return std::make_unique<T>(owner);
  });
}

// Null when no class of that name is registered.
const TRegisteredClass* FindClass(std::string_view AClassName);

// The new component belongs to Owner. Throws EClassNotFound.
TComponent* CreateComponent(std::string_view AClassName, TComponent& Owner);
// The new component belongs to the caller. Throws EClassNotFound.
std::unique_ptr<TComponent> CreateComponent(std::string_view AClassName);

// Puts registered classes on a palette page; a class already on the page stays where it is.
// Throws EClassNotFound, registering none, when a name is not a registered class.
void RegisterComponents(const std::string& Page, const std::vector<std::string>& ClassNames);

struct TPalettePage {
  std::string Name;
  std::vector<std::string> Classes;
};
// Pages in the order they were first used.
std::vector<TPalettePage> PalettePages();

// A named bitmap or icon of a package; registering a name again replaces it. Names compare
// without regard to ASCII case.
void RegisterResource(const std::string& Name, std::shared_ptr<const TGraphic> Graphic);
// Null when no resource has that name.
const TGraphic* FindResource(std::string_view Name);

// Palette glyphs are this size; the default glyph too.
inline constexpr std::int32_t kPaletteGlyphSize = 24;
// The bitmap resource named like the class in upper case, else the framework's default glyph.
const TBitmap& PaletteBitmap(std::string_view AClassName);

}  // namespace ravelin
