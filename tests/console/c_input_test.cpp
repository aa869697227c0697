#include "c_input.hpp"

#include <gtest/gtest.h>

#include <string>

#include "term_port.hpp"

namespace {

struct KeyConstant {
    const char* name;
    const char* sequence;  // what the terminal sends for the key
    char constant;
};

// Each constant is the second code the reader hands out for its key.
const KeyConstant kConstants[] = {
    {"KeyUp", "\x1b[A", c_input::KeyUp},       {"KeyDown", "\x1b[B", c_input::KeyDown},
    {"KeyLeft", "\x1b[D", c_input::KeyLeft},   {"KeyRight", "\x1b[C", c_input::KeyRight},
    {"KeyPgUp", "\x1b[5~", c_input::KeyPgUp},  {"KeyPgDn", "\x1b[6~", c_input::KeyPgDn},
    {"KeyHome", "\x1b[H", c_input::KeyHome},   {"KeyEnd", "\x1bOF", c_input::KeyEnd},
    {"KeyDel", "\x1b[3~", c_input::KeyDel},    {"KeyF1", "\x1bOP", c_input::KeyF1},
    {"KeyF2", "\x1bOQ", c_input::KeyF2},       {"KeyF3", "\x1bOR", c_input::KeyF3},
    {"KeyF4", "\x1bOS", c_input::KeyF4},       {"KeyF5", "\x1b[15~", c_input::KeyF5},
    {"KeyF6", "\x1b[17~", c_input::KeyF6},     {"KeyF7", "\x1b[18~", c_input::KeyF7},
    {"KeyF8", "\x1b[19~", c_input::KeyF8},     {"KeyF9", "\x1b[20~", c_input::KeyF9},
    {"KeyF10", "\x1b[21~", c_input::KeyF10},   {"KeyAltA", "\x1b" "a", c_input::KeyAltA},
    {"KeyAltB", "\x1b" "b", c_input::KeyAltB}, {"KeyAltC", "\x1b" "c", c_input::KeyAltC},
    {"KeyAltD", "\x1b" "d", c_input::KeyAltD}, {"KeyAltE", "\x1b" "e", c_input::KeyAltE},
    {"KeyAltH", "\x1bh", c_input::KeyAltH},    {"KeyAltI", "\x1bi", c_input::KeyAltI},
    {"KeyAltJ", "\x1bj", c_input::KeyAltJ},    {"KeyAltL", "\x1bl", c_input::KeyAltL},
    {"KeyAltM", "\x1bm", c_input::KeyAltM},    {"KeyAltO", "\x1bo", c_input::KeyAltO},
    {"KeyAltP", "\x1bp", c_input::KeyAltP},    {"KeyAltQ", "\x1bq", c_input::KeyAltQ},
    {"KeyAltR", "\x1br", c_input::KeyAltR},    {"KeyAltS", "\x1bs", c_input::KeyAltS},
    {"KeyAltT", "\x1bt", c_input::KeyAltT},    {"KeyAltX", "\x1bx", c_input::KeyAltX},
    {"KeyAltY", "\x1by", c_input::KeyAltY},    {"KeyAltZ", "\x1bz", c_input::KeyAltZ},
};

TEST(TInput, KeyConstantsAgreeWithTheDecoder) {
    for (const KeyConstant& k : kConstants) {
        platform::RecordingPort port;
        platform::ScopedPort scoped(port);
        port.AddInput(k.sequence, 0);
        c_input_linux::TInputLinux* in = new c_input::TInput;
        EXPECT_EQ(in->ReadKey(), 0) << k.name;
        EXPECT_EQ(in->ReadKey(), k.constant) << k.name;
        delete in;  // through the base, as the program frees it
    }
}

}  // namespace
