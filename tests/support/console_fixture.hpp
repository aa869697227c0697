// Fixtures of the console tests: the screen writer, or the facade's screen
// and keyboard, on a recording port, made before each test with what their
// creation sent already forgotten.
#pragma once

#include <gtest/gtest.h>

#include "c_input.hpp"
#include "c_output.hpp"
#include "kcrt.hpp"
#include "term_port.hpp"

namespace test_support {

// An active screen writer `w` whose terminal traffic goes to `port`.
class WriterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        w = new c_output::TOutput(true);
        port.ClearOutput();
    }
    void TearDown() override { delete w; }

    platform::RecordingPort port;
    platform::ScopedPort scoped{port};
    c_output::TOutput* w = nullptr;
};

// A screen and a keyboard object registered with the facade, all their
// terminal traffic going to `port`.
class FacadeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        kcrt::Screen = new c_output::TOutput(true);
        kcrt::Keyboard = new c_input::TInput();
        port.ClearOutput();
    }
    void TearDown() override {
        delete kcrt::Keyboard;
        delete kcrt::Screen;
        kcrt::Keyboard = nullptr;
        kcrt::Screen = nullptr;
    }

    platform::RecordingPort port;
    platform::ScopedPort scoped{port};
};

}  // namespace test_support
