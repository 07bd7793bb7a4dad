// Records the link's events as lines of text, "Name(arg,arg,...)", in the order they fire, so a
// test can compare a whole dispatch with one list. Texts are shown with CR as \r and NUL as \0,
// bytes (PIDs) in decimal.
#pragma once

#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "ravelin/AGWL2.h"

namespace ravelin::test {

// Assigns every event of the link (all but OnCreate, OnDestroy and the socket events), or only
// those named in Only (e.g. {"HisConnect", "ConnectExt"}), to append to Out.
void RecordLinkEvents(TL2& link, std::vector<std::string>& Out,
                      const std::set<std::string>& Only = {});

// CR as \r, LF as \n, NUL as \0, other control bytes as \xNN.
std::string Visible(const std::string& text);

// The texts among an event's arguments, each in <>, in order; the other arguments are left out.
template <class... Args>
std::string TextArguments(const Args&... args) {
  std::string out;
  (
      [&] {
        if constexpr (std::is_same_v<Args, std::string>) out += "<" + Visible(args) + ">";
      }(),
      ...);
  return out;
}

}  // namespace ravelin::test
