// Millisecond sleep: a timed wait on no descriptor, through the terminal
// port so that tests run it on the port's virtual clock.
#pragma once

#include "term_port.hpp"

namespace platform {

inline void SleepMs(int ms) { Port().Sleep(ms); }

}  // namespace platform
