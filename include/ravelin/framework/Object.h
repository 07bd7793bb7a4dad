// Root of the object model: everything the package creates derives from TObject, and components
// (objects that can own other components and carry a name) derive from TComponent.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

class TClassInfo;
class TFormReader;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The class name as the class registry and form files know it ("TL2", "TAGWAPI", ...).
  virtual std::string ClassName() const { return "TObject"; }
  // The published properties (TypeInfo.h); null for a class that publishes none.
  virtual const TClassInfo* ClassInfo() const { return nullptr; }
};

// Raised by TComponent::SetName for a name that is no identifier or that a sibling already has.
class EComponentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A component is owned by at most one other component, which frees it on destruction: a
// component given an owner must live on the heap (new TLED(form)), and the owner deletes it.
// Destroying a component first detaches it from its owner, so either may go first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;

  std::string ClassName() const override { return "TComponent"; }

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // Empty, or an identifier (letter or '_', then letters, digits, '_') that no other component
  // of the same owner has, compared without regard to ASCII case; else EComponentError and the
  // name stays. This keeps every written form file readable.
  void SetName(const std::string& Value);
  static bool IsValidName(std::string_view Value);

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const {
    return FComponents.at(static_cast<std::size_t>(Index));
  }
  // The owned component of that name, ignoring ASCII case; null for none or for "".
  TComponent* FindComponent(const std::string& AName) const;

  // True while the form reader assigns properties from a file. Write methods that would open a
  // socket or start a timer then only keep the value; Loaded() acts on it.
  bool Loading() const { return FLoading; }
  // Called by the form reader once every property from the file has been assigned, with
  // Loading() false again.
  virtual void Loaded() {}

 private:
  friend class TFormReader;

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  bool FLoading = false;
};

}  // namespace ravelin
