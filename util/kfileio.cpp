#include "kfileio.hpp"

#include "files.hpp"
#include "kstrings.hpp"
#include "process.hpp"

namespace kfileio {

namespace {

// 1-based position of the extension's dot: the last "." after the last "/"
// or "\" (the separators JustFile cuts at); 0 when the last component has
// none. A dot in a directory part is no extension: taking it would send the
// result into another path.
int ExtDot(const ShortString& Str) {
    for (int i = Str.size(); i >= 1; --i) {
        char c = Str[i - 1];
        if (c == '.') return i;
        if (c == '/' || c == '\\') return 0;
    }
    return 0;
}

bool CodeIsZero() { return platform::IOResult() == 0; }

}  // namespace

// ---- Path basics ----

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

// ---- Path texts ----

ShortString DirSlash(const ShortString& Str) { return kstrings::AddSlash(Str); }

ShortString DirLast(const ShortString& CurPath) {
    ShortString s = kstrings::NoSlash(CurPath);
    while (!s.empty() && s.back() != '/') s.SetLength(s.size() - 1);
    return DirSlash(s);
}

ShortString JustPath(const ShortString& Str) {
    if (Str.Pos('/') == 0) return ShortString();
    int i = Str.size();
    while (i >= 1 && Str[i - 1] != '/' && Str[i - 1] != '\\') --i;
    return Str.Copy(1, i);
}

ShortString JustFileName(const ShortString& Str) {
    int dot = ExtDot(Str);
    return dot == 0 ? Str : Str.Copy(1, dot - 1);
}

ShortString FileNewExt(const ShortString& FN, const ShortString& NewExt) {
    int dot = ExtDot(FN);
    if (dot == 0) return FN + '.' + NewExt;
    return FN.Copy(1, dot) + NewExt;
}

bool WildMatch(const ShortString& Wildcard, const ShortString& FName, bool IgnoreCase) {
    ShortString wild = IgnoreCase ? kstrings::Upper(Wildcard) : Wildcard;
    ShortString name = IgnoreCase ? kstrings::Upper(FName) : FName;
    std::string_view w = wild.view();
    std::string_view n = name.view();
    // Each rule either decides or moves both texts on, so one loop does what
    // a level of recursion would.
    for (;;) {
        if (n.empty() || w.empty()) return false;
        switch (w[0]) {
            case '*': {
                if (n[0] == '.') return false;
                if (w.size() == 1) return true;
                if (w[1] != '.') return false;
                std::size_t dot = n.find('.');
                if (dot != std::string_view::npos) n.remove_prefix(dot + 1);
                w.remove_prefix(2);
                break;
            }
            case '?':
                if (w.size() == 1) return true;
                w.remove_prefix(1);
                n.remove_prefix(1);
                break;
            default:
                if (n[0] != w[0]) return false;
                if (w.size() == 1) return n.size() == 1;
                w.remove_prefix(1);
                n.remove_prefix(1);
                break;
        }
    }
}

// ---- Directories ----

bool DirExists(const ShortString& Str) {
    if (Str.empty()) return false;
    platform::PathInfo info = platform::GetPathInfo(kstrings::StrStripR(Str, '/') + "/.");
    return (info.attr & platform::kAttrDirectory) != 0;
}

bool DirCreate(const ShortString& Str) {
    ShortString prefix;
    ShortString rest = DirSlash(Str);
    if (DirExists(rest)) return true;
    for (int slash = rest.Pos('/'); slash != 0; slash = rest.Pos('/')) {
        prefix += rest.Copy(1, slash);
        rest.Delete(1, slash);
        if (!DirExists(prefix)) {
            platform::MkDir(prefix);
            if (!CodeIsZero()) return false;
        }
    }
    return true;
}

bool DirChange(const ShortString& Dir) {
    platform::ChDir(kstrings::StrStripR(Dir, '/') + '/');
    return CodeIsZero();
}

void DirClean(const ShortString& Path, const ShortString& Exempt) {
    // Without the trailing "/" the mask and the deleted names would reach
    // into the parent directory (or the current one for '').
    if (Path.empty() || Path.back() != '/') return;
    const ShortString exempt = kstrings::Upper(Exempt);
    platform::DirListing list;
    for (int st = list.First(Path + '*', platform::kAttrArchive); st == 0; st = list.Next()) {
        const ShortString& name = list.Entry().name;
        // A name that would be cut at 255 would name some other file.
        if (Path.size() + name.size() > ShortString::kMax) continue;
        if (kstrings::Upper(name) != exempt) FileErase(Path + name);
    }
    list.Close();
}

std::int32_t DirFiles(const ShortString& Str) {
    std::int32_t count = 0;
    platform::DirListing list;
    for (int st = list.First(Str + '*', 63); st == 0; st = list.Next()) {
        if ((list.Entry().attr & platform::kAttrDirectory) == 0) ++count;
    }
    list.Close();
    return count;
}

// ---- Files ----

namespace {

// Whether the two names lead to the same file (links and other spellings of
// the path included).
bool SameFile(const ShortString& a, const ShortString& b) {
    if (a == b) return true;
    platform::PathInfo x = platform::GetPathInfo(a);
    platform::PathInfo y = platform::GetPathInfo(b);
    return x.exists && y.exists && x.device == y.device && x.inode == y.inode;
}

}  // namespace

bool FileCopy(const ShortString& Source, const ShortString& Target) {
    // Creating the target truncates it: onto itself that would lose the data.
    if (SameFile(Source, Target)) {
        platform::FileMode = fmRWDN;
        return false;
    }
    platform::File src;
    platform::File dst;
    src.Assign(Source);
    dst.Assign(Target);
    // Reading is all the source needs; a file that may only be read copies too.
    platform::FileMode = fmReadOnly;
    src.Reset(1);
    platform::FileMode = fmRWDN;
    if (!CodeIsZero()) return false;
    dst.Rewrite(1);
    if (!CodeIsZero()) {
        src.Close();
        platform::IOResult();
        return false;
    }
    char buf[4096];
    std::int32_t got = 0;
    std::int32_t put = 0;
    bool ok = true;
    do {
        src.BlockRead(buf, sizeof buf, &got);
        if (!CodeIsZero()) {
            ok = false;
            break;
        }
        dst.BlockWrite(buf, got, &put);
        if (!CodeIsZero()) {
            ok = false;
            break;
        }
    } while (got != 0 && got == put);
    src.Close();
    ok = CodeIsZero() && ok;
    dst.Close();
    ok = CodeIsZero() && ok;
    return ok && got == put;
}

bool FileRename(const ShortString& OldFN, const ShortString& NewFN) {
    // One step: the system's rename replaces the target atomically, so a
    // failed rename keeps the old target and equal names keep the file.
    platform::Rename(OldFN, NewFN);
    return CodeIsZero();
}

bool FileErase(const ShortString& Str) {
    platform::Erase(Str);
    return CodeIsZero();
}

bool CreateFile(const ShortString& FN) {
    platform::File f;
    f.Assign(FN);
    f.Rewrite(1);
    if (!CodeIsZero()) return false;
    f.Close();
    return CodeIsZero();
}

ShortString FileFind(const ShortString& FN) {
    ShortString result = FN;
    const ShortString path = JustPath(FN);
    const ShortString want = kstrings::Upper(JustFile(FN));
    platform::DirListing list;
    for (int st = list.First(path + '*', 63); st == 0; st = list.Next()) {
        if (kstrings::Upper(list.Entry().name) == want) {
            result = path + list.Entry().name;
            break;
        }
    }
    list.Close();
    return result;
}

std::int64_t FileByteSize(const ShortString& FN) {
    platform::DirListing list;
    std::int64_t size = list.First(FN, 63) == 0 ? list.Entry().size : 0;
    list.Close();
    return size;
}

ShortString UniqueFileName(const ShortString& S) {
    if (!FileExist(S)) return S;
    const int dot = ExtDot(S);
    const ShortString base = dot == 0 ? S : S.Copy(1, dot - 1);
    const ShortString ext = dot == 0 ? ShortString() : S.Copy(dot + 1, S.size() - dot);
    // Once a candidate no longer fits, the cut would drop its counter and
    // every later candidate would repeat it: no free name is left.
    for (std::int32_t i = 1;; ++i) {
        const ShortString num = kstrings::Int2Str(i);
        if (base.size() + num.size() + 1 + ext.size() > ShortString::kMax) break;
        ShortString v = base + num + '.' + ext;
        if (!FileExist(v)) return v;
        if (i == INT32_MAX) break;
    }
    return ShortString();
}

// ---- The program's own path ----

ShortString AppName() { return JustFileName(platform::ParamStr(0)); }

ShortString AppPath() { return kstrings::AddSlash(JustPath(platform::ParamStr(0))); }

}  // namespace kfileio
