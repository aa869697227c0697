// What the program's own sources may include: no stream library anywhere the
// program links, and above the platform no system header, so that every
// system call goes through the platform layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;  // relative to the source tree
    std::string header;
};

// The header of a line "#include <header>" (blanks allowed around "#"), or
// the empty text for any other line.
std::string AngleInclude(std::string_view line) {
    auto skip_blanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (line.empty() || line.front() != '#') return {};
    line.remove_prefix(1);
    skip_blanks();
    if (line.substr(0, 7) != "include") return {};
    line.remove_prefix(7);
    skip_blanks();
    if (line.empty() || line.front() != '<') return {};
    const std::size_t close = line.find('>');
    if (close == std::string_view::npos || close == 1) return {};
    return std::string(line.substr(1, close - 1));
}

// Every #include <...> of the .cpp and .hpp files in the layer's folder and below.
std::vector<Include> SystemIncludes(const std::string& layer) {
    std::vector<Include> found;
    const fs::path dir = fs::path(TESSAR_SOURCE_DIR) / layer;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::istringstream text(test_support::ReadAll(e.path().string()));
        const std::string name = fs::relative(e.path(), TESSAR_SOURCE_DIR).string();
        for (std::string line; std::getline(text, line);) {
            std::string header = AngleInclude(line);
            if (!header.empty()) found.push_back({name, header});
        }
    }
    return found;
}

bool IsStreamHeader(const std::string& h) {
    for (const char* name : {"iostream", "istream", "ostream", "fstream", "sstream", "iomanip", "syncstream",
                             "spanstream", "strstream"})
        if (h == name) return true;
    return false;
}

// The system's own interfaces: a POSIX or Linux header (termios.h gives the
// settings type the terminal port speaks in, and stays allowed).
bool IsSystemHeader(const std::string& h) {
    for (const char* name :
         {"unistd.h", "fcntl.h", "dirent.h", "poll.h", "signal.h", "pthread.h", "execinfo.h", "time.h"})
        if (h == name) return true;
    for (const char* dir : {"sys/", "linux/", "asm/"})
        if (h.rfind(dir, 0) == 0) return true;
    return false;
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
    EXPECT_EQ(AngleInclude("  #  include <sys/stat.h>"), "sys/stat.h");
    EXPECT_EQ(AngleInclude("#include \"files.hpp\""), "");
    EXPECT_FALSE(IsStreamHeader("string_view"));
}

}  // namespace
