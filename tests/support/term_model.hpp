// A small model of an 80 x 25 terminal for the console tests: replays what
// the screen writer sends (cursor moves, SGR sequences, clears, CR, LF, BS
// and character bytes) and tells which cells were drawn, with what; and the
// cells a test expects, as runs of one attribute.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace term_model {

// One drawn or untouched cell; `drawn` tells the two apart.
struct Cell {
    int attr = 0;
    char ch = '\0';
    bool drawn = false;
};

class Terminal {
public:
    // The terminal as the writer believes it: drawing in `attr`, cursor at (x, y).
    Terminal(int attr, int x, int y) : x_(x), y_(y) { SetAttr(attr); }

    void Run(const std::string& s) {
        for (std::size_t i = 0; i < s.size() && error_.empty(); ++i) {
            const char c = s[i];
            if (c == '\x1b') {
                i = Escape(s, i);
            } else if (c == '\r') {
                x_ = 1;
            } else if (c == '\n') {
                if (y_ < 25) ++y_;
            } else if (c == '\b') {
                if (x_ > 1) --x_;
            } else if (c == '\x07') {
                // The bell draws nothing.
            } else {
                // Autowrap: the character after column 80 starts the next row.
                if (x_ > 80) {
                    x_ = 1;
                    if (y_ < 25) ++y_;
                }
                cells_[y_ - 1][x_ - 1] = {Attr(), c, true};
                ++x_;
            }
        }
    }

    const Cell& At(int x, int y) const { return cells_[y - 1][x - 1]; }
    // `n` cells from (x, y) in row order: their characters and attributes.
    std::string Text(int x, int y, int n) const {
        std::string r;
        for (int k = 0; k < n; ++k) r += Linear(x, y, k).ch;
        return r;
    }
    std::vector<int> Attrs(int x, int y, int n) const {
        std::vector<int> r;
        for (int k = 0; k < n; ++k) r.push_back(Linear(x, y, k).attr);
        return r;
    }
    // How many cells from (x, y) on, in row order, were drawn without a gap.
    int DrawnRun(int x, int y) const {
        int n = 0;
        while ((y - 1) * 80 + x + n <= 2000 && Linear(x, y, n).drawn) ++n;
        return n;
    }
    int DrawnCount() const {
        int n = 0;
        for (const auto& row : cells_)
            for (const Cell& c : row) n += c.drawn ? 1 : 0;
        return n;
    }
    int X() const { return x_; }
    int Y() const { return y_; }
    int Attr() const { return (blink_ ? 0x80 : 0) | bg_ << 4 | (bold_ ? 8 : 0) | fg_; }
    const std::string& Error() const { return error_; }

private:
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

    Cell cells_[25][80] = {};
    int x_, y_;
    bool bold_ = false, blink_ = false;
    int fg_ = 7, bg_ = 0;
    std::string error_;

    const Cell& Linear(int x, int y, int k) const {
        const int n = (y - 1) * 80 + (x - 1) + k;
        return cells_[n / 80][n % 80];
    }

    void SetAttr(int a) {
        fg_ = a & 7;
        bold_ = (a & 8) != 0;
        bg_ = (a >> 4) & 7;
        blink_ = (a & 0x80) != 0;
    }

    // Interprets the sequence at s[i] (an ESC); returns the index of its last byte.
    std::size_t Escape(const std::string& s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            error_ = "bare ESC";
            return i;
        }
        std::size_t j = i + 2;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
        if (j >= s.size()) {
            error_ = "unterminated sequence";
            return j;
        }
        const std::string params = s.substr(i + 2, j - i - 2);
        std::vector<int> nums;
        std::string cur;
        for (char c : params + ";") {
            if (c == ';') {
                nums.push_back(cur.empty() ? 0 : std::stoi(cur));
                cur.clear();
            } else {
                cur += c;
            }
        }
        switch (s[j]) {
            case 'H':
                y_ = nums.size() > 0 && nums[0] > 0 ? nums[0] : 1;
                x_ = nums.size() > 1 && nums[1] > 0 ? nums[1] : 1;
                break;
            case 'm':
                for (int n : nums) Sgr(n);
                break;
            case 'J':
                for (auto& row : cells_)
                    for (Cell& c : row) c = {Attr(), ' ', true};
                break;
            case 'K':
                for (int x = x_; x <= 80; ++x) cells_[y_ - 1][x - 1] = {Attr(), ' ', true};
                break;
            default:
                error_ = std::string("unexpected final byte ") + s[j];
                break;
        }
        return j;
    }

    void Sgr(int n) {
        if (n == 0) {
            SetAttr(7);
        } else if (n == 1) {
            bold_ = true;
        } else if (n == 5) {
            blink_ = true;
        } else if (n >= 30 && n <= 37) {
            fg_ = kAnsiToPc[n - 30];
        } else if (n >= 40 && n <= 47) {
            bg_ = kAnsiToPc[n - 40];
        } else {
            error_ = "SGR code the writer never sends: " + std::to_string(n);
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
