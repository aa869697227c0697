// Shared helpers of the player's tests and the end-to-end tests: a console on
// the recording port, the terminal model as the player's output needs it,
// pictures with distinct cells, temporary picture files and directories.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "c_types.hpp"
#include "console_fixture.hpp"
#include "kcrt.hpp"
#include "plakardo.hpp"
#include "temp_dir.hpp"
#include "term_model.hpp"
#include "term_port.hpp"

namespace player_test {

using c_types::TConsoleImageRec;

using term_model::Cell;
using term_model::Terminal;

using term_model::CellOf;

inline void SetCell(TConsoleImageRec& img, int x, int y, Cell c) {
    img.Data[y - 1][x - 1].Attributes = c.attr;
    img.Data[y - 1][x - 1].UnicodeChar = static_cast<char>(c.ch);
}

// An image whose cells differ from each other and from those of another seed:
// printable characters and every kind of attribute (bright, blink included).
inline TConsoleImageRec Pattern(int seed) {
    TConsoleImageRec img{};
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x) {
            unsigned h = static_cast<unsigned>(x * 73856093u ^ y * 19349663u ^ seed * 83492791u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            SetCell(img, x, y,
                    {static_cast<std::uint8_t>(h & 0xFF), static_cast<std::uint8_t>(33 + (h >> 8) % 94)});
        }
    return img;
}

// The terminal the player's output is replayed on: its bottom row scrolls,
// as a real one's does.
inline constexpr term_model::Options kPlayerTerminal{.scroll = true, .autowrap = true};

// The terminal after `bytes` of the player's output, which it must know in full.
inline Terminal Replay(std::string_view bytes) {
    Terminal m(kPlayerTerminal);
    m.Feed(bytes);
    EXPECT_EQ(m.Error(), "");
    return m;
}

// The console fixture with the program's own names for its two objects, as
// the main block sets them, and the program's exit deleting them.
class ConsoleTest : public test_support::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        PLAKARDO::Retrace = 10;
    }
    void Open() override {
        ConsoleFixture::Open();
        PLAKARDO::Scr = w;
        PLAKARDO::Key = keyboard;
    }
    void Close() override {
        PLAKARDO::OnExit();  // deletes both objects
        PLAKARDO::Scr = nullptr;
        PLAKARDO::Key = nullptr;
        w = nullptr;
        keyboard = nullptr;
        ConsoleFixture::Close();
    }
};

using test_support::ReadAll;

// A temporary file that is removed again.
class TempFile {
public:
    explicit TempFile(std::string_view bytes, const char* suffix = ".ans") {
        std::string templ = ::testing::TempDir() + "tessar_XXXXXX" + suffix;
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        int fd = ::mkstemps(buf.data(), static_cast<int>(std::strlen(suffix)));
        if (fd < 0) {
            ADD_FAILURE() << "cannot create " << templ;
            return;
        }
        ::close(fd);
        path_ = buf.data();
        test_support::WriteFile(path_, std::string(bytes));
    }
    ~TempFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    ShortString name() const { return ShortString(std::string_view(path_)); }

private:
    std::string path_;
};

// A temporary directory that an ordinary user may enter (for a child that
// drops root), removed again afterwards.
class OpenDir : public test_support::TempDir {
public:
    OpenDir() : TempDir("tessar_dir_") { ::chmod(path().c_str(), 0755); }

    // Writes the file `name` holding `bytes` with the permissions `mode`;
    // its path.
    std::string Put(const std::string& name, const std::string& bytes, mode_t mode) const {
        const std::string p = Path(name);
        test_support::WriteFile(p, bytes);
        if (::chmod(p.c_str(), mode) != 0) ADD_FAILURE() << "cannot set the permissions of " << p;
        return p;
    }
};

}  // namespace player_test
