#include "kfileio.hpp"

#include "files.hpp"

namespace kfileio {

ShortString JustFile(const ShortString& Str) {
    for (int i = Str.size(); i >= 1; --i) {
        char c = Str[i - 1];
        if (c == '/' || c == '\\') return Str.Copy(i + 1, Str.size() - i);
    }
    return Str;
}

ShortString JustFileExt(const ShortString& Str) {
    for (int i = Str.size(); i >= 1; --i) {
        if (Str[i - 1] == '.') return Str.Copy(i + 1, Str.size() - i);
    }
    return ShortString();
}

bool FileExist(const ShortString& Str) {
    platform::PathInfo info = platform::GetPathInfo(Str);
    return info.exists && !info.is_dir;
}

}  // namespace kfileio
