// The one model of the 80 x 25 terminal that the tests replay the program's
// output on: what each cell shows and whether anything drew it, where the
// cursor is, and the attribute the next character takes. It knows exactly
// what the screen writer and the terminal's set-up send and nothing more:
//
//   ESC "(U"                      the character set; changes no cell
//   CSI row ";" col "H", CSI "H"  cursor move, never outside the screen
//   CSI "2J"                      every cell blank in the current attribute
//   CSI "K"                       blanks from the cursor to the row's end
//   CSI codes "m"                 SGR with 0 (or none), 1, 5, 30-37, 40-47
//   CSI "6n"                      the cursor report request; changes no cell
//   CR, LF, BS, BEL               BEL draws nothing
//
// Every other byte from 32 on is a character (127 too: the letter rain draws
// it among its letters, and a test sees it in the cell). At the first byte
// or sequence outside that list (another control byte, a number with a
// leading zero, an unknown final byte) the model records an error and stops:
// a test checks that Error() is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "c_types.hpp"

namespace term_model {

// What the tests may choose where terminals, or the tests' needs, differ.
struct Options {
    // A line feed, or a character wrapping, on the bottom row scrolls the
    // screen up one row as a terminal does. Without it that is an error: a
    // single call of the writer never reaches the bottom row's end.
    bool scroll = false;
    // A character after the 80th column starts the next row's first one (the
    // cursor waits at column 80 until then, as a terminal's does). Without it
    // that is an error: output that places every row itself.
    bool autowrap = true;
};

struct Cell {
    std::uint8_t attr = 0;
    std::uint8_t ch = 0;
    bool operator==(const Cell&) const = default;
};

// Cell (x, y), 1-based, of an image.
inline Cell CellOf(const c_types::TConsoleImageRec& img, int x, int y) {
    const c_types::TCharInfo& c = img.Data[y - 1][x - 1];
    return {c.Attributes, static_cast<std::uint8_t>(c.UnicodeChar)};
}

// The terminal's size: the image's columns, the rows shown.
inline constexpr int kColumns = c_types::kImageCols;
inline constexpr int kRows = c_types::kShownRows;

class Terminal {
public:
    // The terminal as the writer believes it: drawing in `attr`, the cursor
    // at (x, y), no cell drawn yet.
    Terminal(int attr, int x, int y, Options options = {}) : options_(options), x_(x), y_(y) {
        SetAttr(attr);
    }
    // Fresh: attribute 7, the cursor at the top left.
    explicit Terminal(Options options = {}) : Terminal(7, 1, 1, options) {}

    // Replays bytes; a sequence may continue in the next call.
    void Feed(std::string_view bytes) {
        for (char c : bytes) {
            if (!error_.empty()) return;
            Byte(static_cast<std::uint8_t>(c));
            ++fed_;
        }
    }

    // The first error, or the stream ending inside a sequence; "" when neither.
    std::string Error() const {
        if (error_.empty() && state_ != State::kText) return "the output ends inside a sequence";
        return error_;
    }

    Cell At(int x, int y) const { return cells_[y - 1][x - 1]; }
    // `n` cells from (x, y) on in row order: their characters, their attributes.
    std::string Text(int x, int y, int n) const {
        std::string r;
        for (int k = 0; k < n; ++k) r += static_cast<char>(Linear(x, y, k).ch);
        return r;
    }
    std::vector<int> Attrs(int x, int y, int n) const {
        std::vector<int> r;
        for (int k = 0; k < n; ++k) r.push_back(Linear(x, y, k).attr);
        return r;
    }
    // How many cells from (x, y) on, in row order, were drawn without a gap.
    int DrawnRun(int x, int y) const {
        const int from = (y - 1) * kColumns + (x - 1);
        int n = 0;
        while (from + n < kColumns * kRows && drawn_[(from + n) / kColumns][(from + n) % kColumns]) ++n;
        return n;
    }
    int DrawnCount() const {
        int n = 0;
        for (const auto& row : drawn_)
            for (bool d : row) n += d ? 1 : 0;
        return n;
    }
    // Rows 1..25 hold the image's cells.
    bool Shows(const c_types::TConsoleImageRec& img) const {
        for (int y = 1; y <= kRows; ++y)
            for (int x = 1; x <= kColumns; ++x) {
                if (!(At(x, y) == CellOf(img, x, y))) return false;
            }
        return true;
    }
    // How many sequences CSI ... `final` came.
    int Sequences(char final) const { return counts_[static_cast<unsigned char>(final) & 0x7F]; }
    int X() const { return x_; }
    int Y() const { return y_; }
    int Attr() const { return (blink_ ? 0x80 : 0) | bg_ << 4 | (bold_ ? 8 : 0) | fg_; }

private:
    enum class State { kText, kEsc, kCharset, kCsi };
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

    Options options_;
    Cell cells_[kRows][kColumns] = {};
    bool drawn_[kRows][kColumns] = {};
    int x_, y_;
    bool pending_wrap_ = false;
    bool bold_ = false, blink_ = false;
    int fg_ = 7, bg_ = 0;
    State state_ = State::kText;
    std::string params_;
    int counts_[128] = {};
    std::size_t fed_ = 0;
    std::string error_;

    void Fail(const std::string& what) {
        if (error_.empty()) error_ = what + " (byte " + std::to_string(fed_) + ")";
    }

    // The cell k places after (x, y) in row order; past the screen's end, none.
    Cell Linear(int x, int y, int k) const {
        const int n = (y - 1) * kColumns + (x - 1) + k;
        return n >= 0 && n < kColumns * kRows ? cells_[n / kColumns][n % kColumns] : Cell{};
    }

    void SetAttr(int a) {
        fg_ = a & 7;
        bold_ = (a & 8) != 0;
        bg_ = (a >> 4) & 7;
        blink_ = (a & 0x80) != 0;
    }

    void Put(int x, int y, std::uint8_t ch) {
        cells_[y - 1][x - 1] = {static_cast<std::uint8_t>(Attr()), ch};
        drawn_[y - 1][x - 1] = true;
    }

    void Byte(std::uint8_t b) {
        switch (state_) {
            case State::kEsc:
                if (b == '[') {
                    state_ = State::kCsi;
                    params_.clear();
                } else if (b == '(') {
                    state_ = State::kCharset;
                } else {
                    Fail("ESC followed by " + std::to_string(b));
                }
                return;
            case State::kCharset:
                if (b != 'U') Fail("a character set other than U");
                state_ = State::kText;
                return;
            case State::kCsi:
                if ((b >= '0' && b <= '9') || b == ';') {
                    params_ += static_cast<char>(b);
                    if (params_.size() > 64) Fail("a sequence without end");
                } else if (b >= 0x40 && b <= 0x7E) {
                    state_ = State::kText;
                    Csi(static_cast<char>(b));
                } else {
                    Fail("byte " + std::to_string(b) + " inside a sequence");
                }
                return;
            case State::kText:
                break;
        }
        switch (b) {
            case 0x1B:
                state_ = State::kEsc;
                return;
            case '\r':
                x_ = 1;
                pending_wrap_ = false;
                return;
            case '\n':
                LineFeed();
                pending_wrap_ = false;
                return;
            case '\b':
                if (x_ > 1) --x_;
                pending_wrap_ = false;
                return;
            case '\a':
                return;
            default:
                break;
        }
        if (b < 32) {
            Fail("control byte " + std::to_string(b));
            return;
        }
        if (pending_wrap_) {
            if (!options_.autowrap) {
                Fail("a character after column 80");
                return;
            }
            x_ = 1;
            LineFeed();
            pending_wrap_ = false;
        }
        Put(x_, y_, b);
        if (x_ == kColumns)
            pending_wrap_ = true;
        else
            ++x_;
    }

    void LineFeed() {
        if (y_ < kRows) {
            ++y_;
        } else if (!options_.scroll) {
            Fail("a scroll at the bottom row");
        } else {
            for (int y = 1; y < kRows; ++y)
                for (int x = 1; x <= kColumns; ++x) {
                    cells_[y - 1][x - 1] = cells_[y][x - 1];
                    drawn_[y - 1][x - 1] = drawn_[y][x - 1];
                }
            for (int x = 1; x <= kColumns; ++x) Put(x, kRows, ' ');
        }
    }

    // The parameters of a CSI sequence, split at ';' (each digits only).
    std::vector<std::string> Params() const {
        std::vector<std::string> out(1);
        for (char c : params_) {
            if (c == ';')
                out.emplace_back();
            else
                out.back() += c;
        }
        return out;
    }

    // A number as the writer writes one: no leading zero, at most 3 digits.
    static bool Number(const std::string& s, int lo, int hi, int* v) {
        if (s.empty() || s.size() > 3 || (s.size() > 1 && s[0] == '0')) return false;
        *v = std::stoi(s);
        return *v >= lo && *v <= hi;
    }

    void Csi(char final) {
        ++counts_[static_cast<unsigned char>(final) & 0x7F];
        switch (final) {
            case 'H': {
                const std::vector<std::string> p = Params();
                int row = 1, col = 1;
                if (params_.empty() ||
                    (p.size() == 2 && Number(p[0], 1, kRows, &row) && Number(p[1], 1, kColumns, &col))) {
                    y_ = row;
                    x_ = col;
                    pending_wrap_ = false;
                } else {
                    Fail("cursor move to " + params_);
                }
                break;
            }
            case 'J':
                if (params_ != "2") {
                    Fail("CSI " + params_ + "J");
                    break;
                }
                for (int y = 1; y <= kRows; ++y)
                    for (int x = 1; x <= kColumns; ++x) Put(x, y, ' ');
                break;
            case 'K':
                if (!params_.empty()) {
                    Fail("CSI " + params_ + "K");
                    break;
                }
                for (int x = x_; x <= kColumns; ++x) Put(x, y_, ' ');
                break;
            case 'm':
                for (const std::string& code : Params()) Sgr(code);
                break;
            case 'n':
                if (params_ != "6") Fail("CSI " + params_ + "n");
                break;
            default:
                Fail("CSI " + params_ + final);
                break;
        }
    }

    void Sgr(const std::string& code) {
        if (code.empty() || code == "0") {
            SetAttr(7);
        } else if (code == "1") {
            bold_ = true;
        } else if (code == "5") {
            blink_ = true;
        } else if (code.size() == 2 && code[0] == '3' && code[1] <= '7') {
            fg_ = kAnsiToPc[code[1] - '0'];
        } else if (code.size() == 2 && code[0] == '4' && code[1] <= '7') {
            bg_ = kAnsiToPc[code[1] - '0'];
        } else {
            Fail("SGR code " + code);
        }
    }
};

// Expected cells: runs of characters sharing one attribute.
struct Span {
    std::string text;
    int attr;
};

// The characters of `runs` one after the other, and the attribute of each.
inline std::string SpanText(const std::vector<Span>& runs) {
    std::string r;
    for (const Span& span : runs) r += span.text;
    return r;
}

inline std::vector<int> SpanAttrs(const std::vector<Span>& runs) {
    std::vector<int> r;
    for (const Span& span : runs) r.insert(r.end(), span.text.size(), span.attr);
    return r;
}

}  // namespace term_model
