/*
 * Implements component ownership: an owner lists its components, deletes them when it is destroyed
 * and keeps their names unique for lookup.
 */
#include "ravelin/framework/Object.h"

#include <algorithm>

#include "Identifiers.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Free owned components last-created first; each one removes itself from the list.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

// Looks only at directly owned components, not at what they own in turn. An empty name finds
// nothing, since several components may be unnamed.
TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

bool TComponent::IsValidName(std::string_view Value) {
  return detail::IsIdentifier(Value);
}

// Both checks throw before FName changes, so a refused name leaves the old one. The component
// itself may match, which allows a change of letter case.
void TComponent::SetName(const std::string& Value) {
  if (!Value.empty() && !IsValidName(Value))
    throw EComponentError("'" + Value + "' is not a valid component name");
  if (FOwner != nullptr && !Value.empty()) {
    const TComponent* other = FOwner->FindComponent(Value);
    if (other != nullptr && other != this)
      throw EComponentError("a component named " + Value + " already exists");
  }
  FName = Value;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  AComponent->FOwner = this;
  FComponents.push_back(AComponent);
}

// Clears the back pointer too, so the component's destructor will not call this owner again.
void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it != FComponents.end()) FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

}  // namespace ravelin
