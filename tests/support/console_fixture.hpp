// The console tests' fixture: a screen writer and a keyboard, registered with
// the facade, on a recording port, made before each test with what their
// creation sent already forgotten; and the bytes the tests expect them to send.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "c_input.hpp"
#include "c_output.hpp"
#include "kcrt.hpp"
#include "short_string.hpp"
#include "term_port.hpp"

namespace test_support {

// The screen writer `w` and the keyboard `keyboard`, also the facade's
// Screen and Keyboard, all their terminal traffic going to `port`.
class ConsoleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Open();
        port.ClearOutput();
    }
    void TearDown() override { Close(); }

    // Makes the two objects and registers them.
    virtual void Open() {
        w = new c_output::TOutput(true);
        keyboard = new c_input::TInput();
        kcrt::Screen = w;
        kcrt::Keyboard = keyboard;
    }
    // Deletes them; the facade is left with none.
    virtual void Close() {
        delete keyboard;
        delete w;
        keyboard = nullptr;
        w = nullptr;
        kcrt::Keyboard = nullptr;
        kcrt::Screen = nullptr;
    }

    platform::RecordingPort port;
    platform::ScopedPort scoped{port};
    c_output::TOutput* w = nullptr;
    c_input::TInput* keyboard = nullptr;
};

// The writes a test expects, one element per write.
using Chunks = std::vector<std::string>;

// ESC, and the writer's cursor move to row y, column x.
inline const std::string E = "\x1b";
inline std::string Goto(int y, int x) { return E + "[" + std::to_string(y) + ";" + std::to_string(x) + "H"; }

inline ShortString S(const std::string& s) { return ShortString(std::string_view(s)); }

}  // namespace test_support
