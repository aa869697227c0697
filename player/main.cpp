// tessar: shows ANSI art pictures and plays effects between them, word by
// word from the command line.
#include "kcrt.hpp"
#include "plakardo.hpp"
#include "process.hpp"
#include "terminal.hpp"

int main(int argc, char** argv) {
    platform::SetArgs(argc, argv);
    platform::CatchStopSignals();
    platform::TerminalStartup();
    kcrt::Initialize();
    platform::Halt(PLAKARDO::Main());
}
