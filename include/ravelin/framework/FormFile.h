// Text form files: a component's published properties in declaration order, and its owned
// components nested inside, in the classic text form:
//
//   object AGWAPI1: TAGWAPI
//     Log = ''
//     Debug = False
//     BeaconText = '*** Beacon ***'#13
//     object LED1: TLED
//       Anchors = [akLeft, akTop]
//     end
//   end
//
// Written: every property that has a writer (read-only ones and events are left out); strings
// quoted, with '' for a quote and #NN for bytes below 32 or from 127; binary values as hex in
// braces. Read: keywords, names and identifiers in any case; strings may be joined with + over
// several lines; an unnamed component is written "object TClass".
//
// Reading is outside input. The whole text is parsed and checked first: syntax, class names,
// property names, writability, and every value against its property's type. Only then are the
// values assigned, in file order, with Loading() true on every component involved; then each
// component's Loaded() runs, in file order. A nested block is read into the owned component of
// that name, or into a new one made through the class registry. Any fault found while checking
// throws EFormError and changes nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ravelin/framework/Object.h"

namespace ravelin {

// Nesting deeper than this is refused; the root block is level 1.
inline constexpr int MAX_FORM_NESTING = 32;
// Form files are small; a larger one (or a device that never ends) is refused unread.
inline constexpr std::size_t MAX_FORM_FILE_SIZE = std::size_t{4} << 20;

class EFormError : public std::runtime_error {
 public:
  // The message starts with "line N: " when Line is not 0.
  EFormError(int ALine, const std::string& AMessage);
  int Line() const { return FLine; }

 private:
  int FLine;
};

std::string WriteComponentText(const TComponent& Component);

// The root block's class must be Target's; its name, when given, becomes Target's name.
void ReadComponentText(std::string_view Text, TComponent& Target);

// Makes the root block's component through the class registry, owned by Owner.
TComponent* CreateComponentFromText(std::string_view Text, TComponent& Owner);
// The same, owned by the caller.
std::unique_ptr<TComponent> CreateComponentFromText(std::string_view Text);

// A file that cannot be read or written throws EFormError with line 0, naming the file and the
// reason. Only a regular file of at most MAX_FORM_FILE_SIZE bytes is read.
void ReadComponentFile(const std::string& FileName, TComponent& Target);
void WriteComponentFile(const std::string& FileName, const TComponent& Component);

}  // namespace ravelin
