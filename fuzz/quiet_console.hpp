// The console the loader's fuzzers draw on: an ESC "[2J" in a picture clears
// a screen whose bytes go nowhere.
#pragma once

#include "c_output.hpp"
#include "kcrt.hpp"
#include "term_port.hpp"

namespace fuzz_support {

// Made at the first call; it stays for the life of the process.
inline void QuietConsole() {
    static bool done = false;
    if (done) return;
    done = true;
    static platform::NullPort port;  // takes every byte, never has input
    static platform::ScopedPort scoped(port);
    kcrt::Initialize();
    kcrt::Screen = new c_output::TOutput(true);
}

}  // namespace fuzz_support
