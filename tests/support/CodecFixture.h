// A link used only for its codec methods (no engine), with its whole trace going to a file.
#pragma once

#include "LoopFixture.h"
#include "TraceFile.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {

class CodecFixture : public LoopFixture {
 protected:
  TL2 link;
  TraceFile trace{link};
};

}  // namespace ravelin::test
