// The screen writer's pipe colour code writers.
#include <cstdint>

#include "c_output_linux.hpp"
#include "kstrings.hpp"

namespace c_output_linux {

namespace {

// The two characters after the code character at 0-based `i` (fewer at the
// end of the text) and the low byte of the number they spell (0 for
// anything malformed).
struct PipeCode {
    ShortString text;
    std::uint8_t num;
};

PipeCode CodeAt(const ShortString& s, int i) {
    PipeCode c;
    c.text = s.Copy(i + 2, 2);
    c.num = static_cast<std::uint8_t>(kstrings::Str2Int(c.text) & 0xFF);
    return c;
}

}  // namespace

void TOutputLinux::WriteXYPipe(std::int32_t X, std::int32_t Y, std::int32_t Attr, std::int32_t Pad,
                               const ShortString& Text) {
    const std::uint8_t saved_attr = FTextAttr;
    const std::uint8_t saved_x = FWhereX;
    const std::uint8_t saved_y = FWhereY;
    GotoXY(static_cast<std::uint8_t>(X & 0xFF), static_cast<std::uint8_t>(Y & 0xFF));
    SetTextAttr(static_cast<std::uint8_t>(Attr & 0xFF));

    // Wide: a very negative Pad only grows more negative, 255 steps at most.
    std::int64_t left = Pad;
    for (int i = 0; i < Text.size(); ++i) {
        bool colour = false;
        if (Text[i] == FSetH) {
            const PipeCode code = CodeAt(Text, i);
            colour = code.text == "00"_ss || code.num != 0;
            if (colour) SetTextAttr(ColourEffect(FTextAttr, code.num));
        }
        if (colour) {
            i += 2;
        } else {
            // Buffered only: no copy, no cursor, control bytes go out as
            // they are.
            AddByte(Text[i]);
            --left;
        }
        // Only characters move `left`, so a field that starts at 0 stops at
        // a leading colour code and never stops on characters.
        if (left == 0) break;
    }
    // Every position left of the field is filled, the last one too.
    if (left > 0) BufAddStr(kstrings::StrRep(' ', static_cast<std::uint8_t>(left < 255 ? left : 255)));

    SetTextAttr(saved_attr);
    GotoXY(saved_x, saved_y);
}

void TOutputLinux::WritePipe(const ShortString& Str) {
    for (int i = 0; i < Str.size(); ++i) {
        if (Str[i] == FSetH) {
            const PipeCode code = CodeAt(Str, i);
            // Numbers written in hexadecimal or octal are no codes here.
            const bool hex_or_octal = !code.text.empty() && (code.text[0] == '$' || code.text[0] == '&');
            if (code.text == "00"_ss || (code.num >= 1 && code.num <= 23 && !hex_or_octal)) {
                SetTextAttr(ColourEffect(FTextAttr, code.num));
                i += 2;
                continue;
            }
        }
        WriteChar(Str[i]);
    }
    BufFlush();
}

}  // namespace c_output_linux
