// The X11 window backend, built when the library is configured with RAVELIN_X11.
#pragma once

#include "ravelin/framework/Forms.h"

namespace ravelin {

// The backend on the display DISPLAY names, opened at the first call; null when it cannot be
// opened (then and on every later call).
TWindowBackend* X11WindowBackend();

}  // namespace ravelin
