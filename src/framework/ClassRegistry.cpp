/*
 * Keeps one process-wide table of component factories, palette pages and named images, and builds
 * components by name from it. Names must be registered before they are created or placed on a
 * page, because both paths go through Require, which throws for an unknown one. Lookups are linear
 * scans with SameText, and registering an existing name replaces its entry. The code takes no
 * lock, so callers on several threads must arrange their own.
 */
#include "ravelin/framework/ClassRegistry.h"

#include <algorithm>

namespace ravelin {

namespace {

// Function-local, so registration from any translation unit's start-up code finds it built.
struct Registry {
  // Lookup and FindClass return pointers into this vector, so adding a new class may move the
  // entries and leave earlier pointers dangling.
  std::vector<TRegisteredClass> Classes;
  std::vector<TPalettePage> Pages;
  std::vector<std::pair<std::string, std::shared_ptr<const TGraphic>>> Resources;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

TRegisteredClass* Lookup(std::string_view name) {
  for (TRegisteredClass& entry : TheRegistry().Classes)
    if (SameText(entry.Name, name)) return &entry;
  return nullptr;
}

const TRegisteredClass& Require(std::string_view name) {
  const TRegisteredClass* entry = Lookup(name);
  if (entry == nullptr) throw EClassNotFound("class " + std::string(name) + " is not registered");
  return *entry;
}

std::unique_ptr<TComponent> Make(std::string_view name, TComponent* owner) {
  const TRegisteredClass& entry = Require(name);
  std::unique_ptr<TComponent> component = entry.Factory(owner);
  if (!component) throw EClassNotFound("the factory of " + entry.Name + " made nothing");
  return component;
}

}  // namespace

void RegisterClass(const std::string& AClassName, TComponentFactory Factory) {
  if (!Factory)
    throw std::invalid_argument("class " + AClassName + " registered without a factory");
  TRegisteredClass entry{AClassName, std::move(Factory)};
  // Replacing in place keeps the entry's position and avoids duplicates; the stored spelling
  // becomes that of the latest registration.
  if (TRegisteredClass* existing = Lookup(AClassName))
    *existing = std::move(entry);
  else
    TheRegistry().Classes.push_back(std::move(entry));
}

const TRegisteredClass* FindClass(std::string_view AClassName) {
  return Lookup(AClassName);
}

TComponent* CreateComponent(std::string_view AClassName, TComponent& Owner) {
  // The owner frees it from here on.
  return Make(AClassName, &Owner).release();
}

std::unique_ptr<TComponent> CreateComponent(std::string_view AClassName) {
  return Make(AClassName, nullptr);
}

void RegisterComponents(const std::string& Page, const std::vector<std::string>& ClassNames) {
  // Every name is checked before any page is touched, so one unknown class throws and leaves the
  // palette as it was.
  for (const std::string& name : ClassNames) Require(name);
  std::vector<TPalettePage>& pages = TheRegistry().Pages;
  auto page = std::find_if(pages.begin(), pages.end(),
                           [&](const TPalettePage& p) { return p.Name == Page; });
  if (page == pages.end()) page = pages.insert(pages.end(), TPalettePage{Page, {}});
  for (const std::string& name : ClassNames) {
    // Pages store the registered spelling, not the caller's, so the exact comparison below also
    // catches a name repeated in a different spelling that SameText accepts.
    const std::string& canonical = Require(name).Name;
    if (std::find(page->Classes.begin(), page->Classes.end(), canonical) == page->Classes.end())
      page->Classes.push_back(canonical);
  }
}

std::vector<TPalettePage> PalettePages() {
  return TheRegistry().Pages;
}

void RegisterResource(const std::string& Name, std::shared_ptr<const TGraphic> Graphic) {
  if (!Graphic) throw std::invalid_argument("resource " + Name + " registered without an image");
  auto& resources = TheRegistry().Resources;
  for (auto& entry : resources)
    if (SameText(entry.first, Name)) {
      // This drops the registry's share of the old image; a raw pointer FindResource gave out
      // earlier stays valid only while someone else holds a share.
      entry.second = std::move(Graphic);
      return;
    }
  resources.emplace_back(Name, std::move(Graphic));
}

const TGraphic* FindResource(std::string_view Name) {
  for (const auto& entry : TheRegistry().Resources)
    if (SameText(entry.first, Name)) return entry.second.get();
  return nullptr;
}

const TBitmap& PaletteBitmap(std::string_view AClassName) {
  // The cast yields null both for a missing resource and for a graphic that is not a bitmap, so
  // either case falls through to the shared tile, which is drawn once on first need.
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(FindResource(AClassName))) return *bitmap;
  // A plain raised tile, as a palette shows for a component that brings no glyph.
  static const TBitmap fallback = [] {
    TBitmap tile(kPaletteGlyphSize, kPaletteGlyphSize);
    TCanvas& canvas = tile.Canvas();
    canvas.Brush.Color = clSilver;
    canvas.FillRect(Rect(0, 0, kPaletteGlyphSize, kPaletteGlyphSize));
    TRect r = Rect(3, 3, kPaletteGlyphSize - 3, kPaletteGlyphSize - 3);
    Frame3D(canvas, r, clWhite, clBlack, 1);
    Frame3D(canvas, r, clSilver, clGray, 1);
    return tile;
  }();
  return fallback;
}

}  // namespace ravelin
