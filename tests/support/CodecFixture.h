// A link used only for its codec methods (no engine), with its whole trace going to a file.
#pragma once

#include "LoopFixture.h"
#include "TempLog.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {

class CodecFixture : public LoopFixture {
 protected:
  CodecFixture() { trace.Attach(link, 5); }

  TL2 link;
  TempLog trace;
};

}  // namespace ravelin::test
