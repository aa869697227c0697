#include "process.hpp"

#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

int g_argc = 0;
char** g_argv = nullptr;

}  // namespace

void SetArgs(int argc, char** argv) {
    g_argc = argc > 0 && argv != nullptr ? argc : 0;
    g_argv = argv;
}

int ParamCount() { return g_argc > 1 ? g_argc - 1 : 0; }

ShortString ParamStr(int i) {
    if (i == 0) {
        // The system's own answer: absolute, links resolved. A longer path
        // than the buffer still gives its first 255 bytes.
        char path[1024];
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
        if (n <= 0) return ShortString();
        return ShortString(std::string_view(path, static_cast<std::size_t>(n)));
    }
    if (i < 0 || i > ParamCount() || g_argv[i] == nullptr) return ShortString();
    // Only the first 255 bytes are kept, so no more than 256 are looked at.
    const char* arg = g_argv[i];
    std::size_t len = ::strnlen(arg, ShortString::kMax + 1);
    return ShortString(std::string_view(arg, len));
}

bool ParamCut(int i) {
    if (i == 0) {
        char path[ShortString::kMax + 1];
        return ::readlink("/proc/self/exe", path, sizeof path) > ShortString::kMax;
    }
    if (i < 0 || i > ParamCount() || g_argv[i] == nullptr) return false;
    return ::strnlen(g_argv[i], ShortString::kMax + 1) > static_cast<std::size_t>(ShortString::kMax);
}

}  // namespace platform
