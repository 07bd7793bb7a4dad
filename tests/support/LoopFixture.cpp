#include "LoopFixture.h"
