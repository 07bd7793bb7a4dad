// A headless window backend installed for the life of the object: modal forms shown meanwhile
// get its scripted input, and the previous backend comes back afterwards.
#pragma once

#include "ravelin/framework/Forms.h"

namespace ravelin::test {

class HeadlessScreen {
 public:
  HeadlessScreen() : FPrevious(SetWindowBackend(&Backend)) {}
  ~HeadlessScreen() { SetWindowBackend(FPrevious); }
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  THeadlessBackend Backend;

 private:
  TWindowBackend* FPrevious;
};

}  // namespace ravelin::test
