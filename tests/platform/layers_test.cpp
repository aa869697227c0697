// What the program's own sources may include: no stream library anywhere the
// program links, and above the platform no system header, so that every
// system call goes through the platform layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;  // relative to the source tree
    std::string header;
};

// Every #include <...> of the .cpp and .hpp files in the layer's folder.
std::vector<Include> SystemIncludes(const std::string& layer) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*<([^>]+)>)");
    std::vector<Include> found;
    const fs::path dir = fs::path(TESSAR_SOURCE_DIR) / layer;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::istringstream text(test_support::ReadAll(e.path().string()));
        std::smatch m;
        for (std::string line; std::getline(text, line);) {
            if (std::regex_search(line, m, kInclude)) found.push_back({layer + "/" + e.path().filename().string(), m[1]});
        }
    }
    return found;
}

bool IsStreamHeader(const std::string& h) {
    static const std::regex kStream("iostream|istream|ostream|fstream|sstream|iomanip|syncstream|spanstream|strstream");
    return std::regex_match(h, kStream);
}

// The system's own interfaces: a POSIX or Linux header (termios.h gives the
// settings type the terminal port speaks in, and stays allowed).
bool IsSystemHeader(const std::string& h) {
    static const std::regex kSystem(
        "unistd\\.h|fcntl\\.h|dirent\\.h|poll\\.h|signal\\.h|pthread\\.h|execinfo\\.h|time\\.h|"
        "(sys|linux|asm)/.*");
    return std::regex_match(h, kSystem);
}

TEST(Layers, NoStreamLibraryInTheProgram) {
    int headers = 0;
    for (const char* layer : {"platform", "util", "console", "player"}) {
        for (const Include& inc : SystemIncludes(layer)) {
            ++headers;
            EXPECT_FALSE(IsStreamHeader(inc.header)) << inc.file << " includes <" << inc.header << ">";
        }
    }
    EXPECT_GT(headers, 0) << "no sources found below " << TESSAR_SOURCE_DIR;
}

TEST(Layers, SystemHeadersOnlyInThePlatform) {
    int headers = 0;
    for (const char* layer : {"util", "console", "player"}) {
        for (const Include& inc : SystemIncludes(layer)) {
            ++headers;
            EXPECT_FALSE(IsSystemHeader(inc.header)) << inc.file << " includes <" << inc.header << ">";
        }
    }
    EXPECT_GT(headers, 0) << "no sources found below " << TESSAR_SOURCE_DIR;
    // The check itself recognises what it looks for.
    EXPECT_TRUE(IsSystemHeader("unistd.h"));
    EXPECT_TRUE(IsSystemHeader("sys/ioctl.h"));
    EXPECT_FALSE(IsSystemHeader("cstdint"));
    EXPECT_TRUE(IsStreamHeader("iostream"));
    EXPECT_FALSE(IsStreamHeader("string_view"));
}

}  // namespace
