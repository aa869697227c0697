// Shared helpers of the player's tests and the end-to-end tests: a console on
// the recording port, a small model of the terminal that replays what the
// console sent, pictures with distinct cells, temporary picture files and
// directories.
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
#include "kcrt.hpp"
#include "plakardo.hpp"
#include "temp_dir.hpp"
#include "term_port.hpp"

namespace player_test {

using c_types::TConsoleImageRec;

struct Cell {
    std::uint8_t attr = 0;
    std::uint8_t ch = 0;
    bool operator==(const Cell&) const = default;
};

inline Cell CellOf(const TConsoleImageRec& img, int x, int y) {
    const c_types::TCharInfo& c = img.Data[y - 1][x - 1];
    return {c.Attributes, static_cast<std::uint8_t>(c.UnicodeChar)};
}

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

// What a terminal shows after the console's bytes: 80 x 25 cells in PC
// attributes. It knows exactly what the console sends: CSI row;col H, CSI n J,
// CSI K, SGR with 0, 1, 5, 30-37, 40-47, ESC "(U", CR, LF, BS; every other
// byte is a character. At column 80 the cursor stays (the next character
// wraps); the bottom row scrolls on LF.
class TermModel {
public:
    TermModel() { Clear(); }

    void Feed(std::string_view bytes) {
        for (char c : bytes) Byte(static_cast<std::uint8_t>(c));
    }

    Cell At(int x, int y) const { return cells_[y - 1][x - 1]; }
    int X() const { return x_; }
    int Y() const { return y_; }

    // Rows 1..25 equal to the image's.
    bool Shows(const TConsoleImageRec& img) const {
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x)
                if (!(At(x, y) == CellOf(img, x, y))) return false;
        return true;
    }

private:
    Cell cells_[25][80];
    int x_ = 1, y_ = 1;
    bool pending_wrap_ = false;
    std::uint8_t attr_ = 7;
    int state_ = 0;  // 0 text, 1 after ESC, 2 in CSI, 3 after ESC "("
    std::string params_;

    void Clear() {
        for (auto& row : cells_)
            for (auto& c : row) c = {attr_, ' '};
    }

    void Scroll() {
        for (int y = 0; y < 24; ++y) std::memcpy(cells_[y], cells_[y + 1], sizeof cells_[y]);
        for (auto& c : cells_[24]) c = {attr_, ' '};
    }

    static int AnsiToPc(int a) {
        static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return map[a & 7];
    }

    std::vector<int> Numbers() const {
        std::vector<int> out;
        int v = 0;
        bool any = false;
        for (char c : params_) {
            if (c == ';') {
                out.push_back(any ? v : -1);
                v = 0;
                any = false;
            } else if (c >= '0' && c <= '9') {
                v = v * 10 + (c - '0');
                any = true;
            }
        }
        out.push_back(any ? v : -1);
        return out;
    }

    void Csi(char final) {
        std::vector<int> n = Numbers();
        switch (final) {
            case 'H': {
                int row = n.size() > 0 && n[0] > 0 ? n[0] : 1;
                int col = n.size() > 1 && n[1] > 0 ? n[1] : 1;
                y_ = row > 25 ? 25 : row;
                x_ = col > 80 ? 80 : col;
                pending_wrap_ = false;
                break;
            }
            case 'J':
                if (n[0] == 2) Clear();
                break;
            case 'K':
                for (int x = x_; x <= 80; ++x) cells_[y_ - 1][x - 1] = {attr_, ' '};
                break;
            case 'm':
                for (int v : n) {
                    if (v <= 0)
                        attr_ = 7;
                    else if (v == 1)
                        attr_ |= 8;
                    else if (v == 5)
                        attr_ |= 0x80;
                    else if (v >= 30 && v <= 37)
                        attr_ = static_cast<std::uint8_t>((attr_ & 0xF8) | AnsiToPc(v - 30));
                    else if (v >= 40 && v <= 47)
                        attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | (AnsiToPc(v - 40) << 4));
                }
                break;
            default:
                break;
        }
    }

    void Byte(std::uint8_t b) {
        if (state_ == 1) {
            if (b == '[') {
                state_ = 2;
                params_.clear();
            } else {
                state_ = b == '(' ? 3 : 0;
            }
            return;
        }
        if (state_ == 3) {
            state_ = 0;
            return;
        }
        if (state_ == 2) {
            if (b >= 0x40 && b <= 0x7E) {
                state_ = 0;
                Csi(static_cast<char>(b));
            } else {
                params_ += static_cast<char>(b);
            }
            return;
        }
        switch (b) {
            case 27:
                state_ = 1;
                return;
            case 13:
                x_ = 1;
                pending_wrap_ = false;
                return;
            case 10:
                if (y_ == 25)
                    Scroll();
                else
                    ++y_;
                pending_wrap_ = false;
                return;
            case 8:
                if (x_ > 1) --x_;
                pending_wrap_ = false;
                return;
            default:
                break;
        }
        if (pending_wrap_) {
            x_ = 1;
            if (y_ == 25)
                Scroll();
            else
                ++y_;
            pending_wrap_ = false;
        }
        cells_[y_ - 1][x_ - 1] = {attr_, b};
        if (x_ == 80)
            pending_wrap_ = true;
        else
            ++x_;
    }
};

// A console on the recording port: the program's screen and keyboard objects
// made as the main block makes them, and gone again after the test.
class ConsoleTest : public ::testing::Test {
protected:
    platform::RecordingPort port;
    platform::ScopedPort guard{port};

    void SetUp() override {
        PLAKARDO::Scr = new c_output::TOutput(true);
        PLAKARDO::Key = new c_input::TInput();
        kcrt::Screen = PLAKARDO::Scr;
        kcrt::Keyboard = PLAKARDO::Key;
        PLAKARDO::Retrace = 10;
    }
    void TearDown() override {
        PLAKARDO::OnExit();
        kcrt::Screen = nullptr;
        kcrt::Keyboard = nullptr;
        PLAKARDO::Scr = nullptr;
        PLAKARDO::Key = nullptr;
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
