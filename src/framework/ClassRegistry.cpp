#include "ravelin/framework/ClassRegistry.h"

#include <algorithm>

namespace ravelin {

namespace {

// Function-local, so registration from any translation unit's start-up code finds it built.
struct Registry {
  std::vector<TRegisteredClass> Classes;
  std::vector<TPalettePage> Pages;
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
  for (const std::string& name : ClassNames) Require(name);
  std::vector<TPalettePage>& pages = TheRegistry().Pages;
  auto page = std::find_if(pages.begin(), pages.end(),
                           [&](const TPalettePage& p) { return p.Name == Page; });
  if (page == pages.end()) page = pages.insert(pages.end(), TPalettePage{Page, {}});
  for (const std::string& name : ClassNames) {
    const std::string& canonical = Require(name).Name;
    if (std::find(page->Classes.begin(), page->Classes.end(), canonical) == page->Classes.end())
      page->Classes.push_back(canonical);
  }
}

std::vector<TPalettePage> PalettePages() {
  return TheRegistry().Pages;
}

}  // namespace ravelin
