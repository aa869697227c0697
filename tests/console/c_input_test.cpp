/*
 * Checks the key constants against the decoder by feeding in each key's byte sequence and
 * comparing what comes out. The first ReadKey must give 0 and the second the constant, so a change
 * to only one side fails under the key's name.
 */
#include "c_input.hpp"

#include <gtest/gtest.h>

#include <string>

#include "term_port.hpp"

namespace {

struct KeyConstant {
    const char* name;
    const char* sequence;  // what the terminal sends for the key
    // Kept as a char and compared directly with the second ReadKey result.
    char constant;
};

// Each constant is the second code the reader hands out for its key.
const KeyConstant kConstants[] = {
    {"KeyUp", "\033[A", c_input::KeyUp},      {"KeyDown", "\033[B", c_input::KeyDown},
    {"KeyLeft", "\033[D", c_input::KeyLeft},  {"KeyRight", "\033[C", c_input::KeyRight},
    {"KeyPgUp", "\033[5~", c_input::KeyPgUp}, {"KeyPgDn", "\033[6~", c_input::KeyPgDn},
    {"KeyHome", "\033[H", c_input::KeyHome},  {"KeyEnd", "\033OF", c_input::KeyEnd},
    {"KeyDel", "\033[3~", c_input::KeyDel},   {"KeyF1", "\033OP", c_input::KeyF1},
    {"KeyF2", "\033OQ", c_input::KeyF2},      {"KeyF3", "\033OR", c_input::KeyF3},
    {"KeyF4", "\033OS", c_input::KeyF4},      {"KeyF5", "\033[15~", c_input::KeyF5},
    {"KeyF6", "\033[17~", c_input::KeyF6},    {"KeyF7", "\033[18~", c_input::KeyF7},
    {"KeyF8", "\033[19~", c_input::KeyF8},    {"KeyF9", "\033[20~", c_input::KeyF9},
    {"KeyF10", "\033[21~", c_input::KeyF10},  {"KeyAltA", "\033a", c_input::KeyAltA},
    {"KeyAltB", "\033b", c_input::KeyAltB},   {"KeyAltC", "\033c", c_input::KeyAltC},
    {"KeyAltD", "\033d", c_input::KeyAltD},   {"KeyAltE", "\033e", c_input::KeyAltE},
    {"KeyAltH", "\033h", c_input::KeyAltH},   {"KeyAltI", "\033i", c_input::KeyAltI},
    {"KeyAltJ", "\033j", c_input::KeyAltJ},   {"KeyAltL", "\033l", c_input::KeyAltL},
    {"KeyAltM", "\033m", c_input::KeyAltM},   {"KeyAltO", "\033o", c_input::KeyAltO},
    {"KeyAltP", "\033p", c_input::KeyAltP},   {"KeyAltQ", "\033q", c_input::KeyAltQ},
    {"KeyAltR", "\033r", c_input::KeyAltR},   {"KeyAltS", "\033s", c_input::KeyAltS},
    {"KeyAltT", "\033t", c_input::KeyAltT},   {"KeyAltX", "\033x", c_input::KeyAltX},
    {"KeyAltY", "\033y", c_input::KeyAltY},   {"KeyAltZ", "\033z", c_input::KeyAltZ},
};

TEST(TInput, KeyConstantsAgreeWithTheDecoder) {
    for (const KeyConstant& k : kConstants) {
        // Every row gets its own port and reader, so codes or bytes left over from one key cannot
        // pass for the next.
        platform::RecordingPort port;
        platform::ScopedPort scoped(port);
        port.AddInput(k.sequence, 0);
        // The pointer has the base type, so the delete below relies on a virtual destructor in the
        // base.
        c_input_linux::TInputLinux* in = new c_input::TInput;
        // The 0 marks an extended key and has to be taken first; the constant is the code queued
        // behind it.
        EXPECT_EQ(in->ReadKey(), 0) << k.name;
        EXPECT_EQ(in->ReadKey(), k.constant) << k.name;
        delete in;  // through the base, as the program frees it
    }
}

}  // namespace
