/*
 * Carries out file, directory and text-file operations with POSIX calls and reports failure
 * through one shared result code. An operation that fails stores a code, and those that honour it
 * then do nothing until IOResult hands the code out and clears it. Names pass through CPath before
 * reaching the system, and errno values pass through MapErrno on their way into the code. File
 * moves whole records through one descriptor. The queries CanOpenFile, GetDir, GetPathInfo and
 * DirListing neither look at the code nor set it, and answer through their return values instead.
 */
#include "files.hpp"

#include "internal/transfer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

// Seek casts a 64-bit offset to off_t; a narrower type would cut large offsets and land elsewhere
// in the file.
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit (_FILE_OFFSET_BITS=64 on 32-bit targets)");

// Access for Reset and CanOpenFile: 0 reads, 1 writes, 2 does both. ResetWith brings its own mode,
// and Rewrite opens for both whatever this says.
std::uint8_t FileMode = 2;

namespace {

// 0 means no failure is pending. It is one variable for the whole process, so an error in one File
// also stops the others.
int g_io_result = 0;

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kReadError = 100;
constexpr int kWriteError = 101;
constexpr int kNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;

// Which transfer was under way; MapErrno needs it to tell a read error from a write error on EIO.
enum class Op { kOther, kRead, kWrite };

// A NUL-terminated copy of a path. A text holding a byte 0 cannot name a
// file: cutting it there would name a different one.
class CPath {
public:
    explicit CPath(const ShortString& s) {
        ok_ = std::memchr(s.data(), 0, static_cast<std::size_t>(s.size())) == nullptr;
        // The copy is made even when a byte 0 was found, so callers must test ok() before using
        // c_str(). The extra byte in the buffer leaves room for the terminator after a text of
        // full length.
        std::memcpy(buf_, s.data(), static_cast<std::size_t>(s.size()));
        buf_[s.size()] = '\0';
    }
    bool ok() const { return ok_; }
    const char* c_str() const { return buf_; }

private:
    char buf_[ShortString::kMax + 1];
    bool ok_;
};

bool Pending() { return g_io_result != 0; }
void SetResult(int code) { g_io_result = code; }

// Whether the directory that would hold `path` is missing: the part up to
// its last "/", trailing slashes of the path itself set aside. A path
// without "/" lies in the current directory, which is taken to exist.
bool DirectoryPartMissing(const char* path) {
    std::size_t n = std::strlen(path);
    while (n > 1 && path[n - 1] == '/') --n;
    // "a/b//" is first cut to "a/b", then slash stops at 2 and the directory tested is "a/". For
    // "/" the directory is "/" itself.
    std::size_t slash = n;
    while (slash > 0 && path[slash - 1] != '/') --slash;
    if (slash == 0) return false;
    char dir[ShortString::kMax + 2];
    std::memcpy(dir, path, slash);
    dir[slash] = '\0';
    struct stat st;
    return ::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode);
}

// Turns an errno into a result code. The paths matter for ENOENT alone, and a rename passes both
// because either directory may be the missing one.
int MapErrno(int err, Op op, const char* path = nullptr, const char* path2 = nullptr) {
    switch (err) {
        case ENOENT:
            if (path && DirectoryPartMissing(path)) return kPathNotFound;
            if (path2 && DirectoryPartMissing(path2)) return kPathNotFound;
            return kFileNotFound;
        case EACCES:
        case EPERM:
        case EBUSY:
        case EEXIST:
        case ENOTDIR:
        case EISDIR:
        case EROFS:
        case ENOTEMPTY:
            return kAccessDenied;
        case EMFILE:
        case ENFILE:
            return kTooManyFiles;
        case EIO:
            return op == Op::kWrite ? kWriteError : op == Op::kRead ? kReadError : kAccessDenied;
        case ENOSPC:
        case EFBIG:
            return kWriteError;
        default:
            break;
    }
    // Other errno values pass through as they are, so EINVAL comes out as 22. One whose number
    // equals a code defined above would be misread as that code, so it becomes kAccessDenied:
    // EINTR, 4 on Linux, must not read as too many files.
    switch (err) {
        case 0:  // never a success when a call failed
        case kFileNotFound:
        case kPathNotFound:
        case kTooManyFiles:
        case kAccessDenied:
        case kReadError:
        case kWriteError:
        case kNotOpen:
        case kNotOpenForInput:
        case kNotOpenForOutput:
            return kAccessDenied;
        default:
            return err;
    }
}

void Fail(int err, Op op, const char* path = nullptr, const char* path2 = nullptr) {
    SetResult(MapErrno(err, op, path, path2));
}

// Repeats an open that a signal interrupted. O_CLOEXEC keeps the descriptor out of programs
// started later, and O_NOCTTY keeps a terminal opened by name from becoming the controlling one.
int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens the existing `path` with the access of `mode` (its two low bits, 3
// counting as 2) plus `extra_flags`; a read-and-write open refused by a
// read-only file system is repeated for reading only. `*access` receives the
// access opened with. -1 with errno on failure.
int OpenExisting(const char* path, std::uint8_t mode, int extra_flags, int* access) {
    int a = mode & 3;
    if (a == 3) a = 2;
    static constexpr int kFlags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
    int fd = OpenRetrying(path, kFlags[a] | extra_flags, 0);
    // Only the read-and-write mode falls back; a write-only request has nothing useful left on a
    // read-only file system and fails.
    if (fd < 0 && errno == EROFS && a == 2) {
        a = 0;
        fd = OpenRetrying(path, O_RDONLY | extra_flags, 0);
    }
    *access = a;
    return fd;
}

// A directory opens for reading, but it is no file.
bool IsFile(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
}

// Writes all of `n` bytes; false (errno set) on failure, a short write
// without an errno counting as ENOSPC.
bool WriteAll(int fd, const char* p, std::size_t n) {
    const Transfer t = WriteFully(fd, p, n);
    if (t.done == n) return true;
    errno = t.error != 0 ? t.error : ENOSPC;
    return false;
}

void TextWrite(const ShortString& path, int flags, std::span<const ShortString> lines) {
    // Leaving before the open matters for RewriteLines: with a code pending, the old contents are
    // not truncated.
    if (Pending()) return;
    CPath p(path);
    if (!p.ok()) return SetResult(kFileNotFound);
    int fd = OpenRetrying(p.c_str(), flags, 0666);
    if (fd < 0) return Fail(errno, Op::kOther, p.c_str());  // a directory: EISDIR
    // One write per line keeps lines whole in a file that others append to.
    char buf[ShortString::kMax + 1];
    for (const ShortString& line : lines) {
        std::size_t n = static_cast<std::size_t>(line.size());
        std::memcpy(buf, line.data(), n);
        buf[n] = '\n';
        if (!WriteAll(fd, buf, n + 1)) {
            // close may overwrite errno, so the cause of the failed write is kept first.
            int err = errno;
            ::close(fd);
            return Fail(err, Op::kWrite);
        }
    }
    // A delayed write error may show up only at close, so it is reported as a write failure.
    if (::close(fd) != 0 && errno != EINTR) Fail(errno, Op::kWrite);
}

}  // namespace

// Reading the code clears it, so a second call in a row gives 0; keep the value if it is needed
// twice.
int IOResult() {
    int code = g_io_result;
    g_io_result = 0;
    return code;
}

// ---- File ----

File::~File() {
    // Closes without touching the result code, so an error at this point goes unreported; call
    // Close to learn of it.
    if (fd_ >= 0) ::close(fd_);
}

// Stores the name only. A file already open stays open under its descriptor until the next open or
// Close.
void File::Assign(const ShortString& name) { name_ = name; }

void File::Reset(int rec_size) { Open(rec_size, false, FileMode, false); }

void File::ResetWith(int rec_size, std::uint8_t mode) { Open(rec_size, false, mode, true); }

void File::Rewrite(int rec_size) { Open(rec_size, true, FileMode, false); }

// Common path of Reset, ResetWith and Rewrite. Any file still open is closed first, and the fields
// are set only once every check has passed, so a failure after that close leaves the object
// closed. With a code already pending, the old file stays open.
void File::Open(int rec_size, bool create, std::uint8_t mode, bool no_wait) {
    if (Pending()) return;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // A positive record size is an invariant of an open file: FilePos, FileSize and Move divide by
    // it.
    if (rec_size <= 0) return SetResult(kFileNotFound);
    CPath p(name_);
    if (!p.ok()) return SetResult(kFileNotFound);

    // Holds for the create branch, which opens for reading and writing; OpenExisting overwrites it
    // with the access it obtained.
    int access = 2;
    const int fd = create ? OpenRetrying(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666)
                          : OpenExisting(p.c_str(), mode, no_wait ? O_NONBLOCK : 0, &access);
    if (fd < 0) return Fail(errno, Op::kOther, p.c_str());
    if (!IsFile(fd)) {
        ::close(fd);
        return SetResult(kAccessDenied);
    }
    // Only the open was not to wait: reads and writes block as usual.
    if (no_wait) {
        // O_NONBLOCK lets the open of a FIFO for reading return at once when no writer is there.
        // Left set, it would make later reads fail with EAGAIN instead of waiting.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            const int err = errno;
            ::close(fd);
            return Fail(err, Op::kOther);
        }
    }
    fd_ = fd;
    rec_size_ = rec_size;
    access_ = access;
}

void File::Close() {
    // With a code pending the file stays open; call IOResult first, then Close, or leave it to the
    // destructor.
    if (Pending()) return;
    if (fd_ < 0) return SetResult(kNotOpen);
    int rc = ::close(fd_);
    fd_ = -1;
    // The descriptor is gone even when close reports EINTR.
    if (rc != 0 && errno != EINTR) Fail(errno, Op::kWrite);
}

// Records count from 0: record 3 of 128 bytes starts at offset 384. A negative record or a product
// beyond 64 bits gives EINVAL without moving the position. Going past the end is allowed and does
// not grow the file by itself.
void File::Seek(std::int64_t rec) {
    if (Pending()) return;
    if (fd_ < 0) return SetResult(kNotOpen);
    std::int64_t offset;
    if (rec < 0 || __builtin_mul_overflow(rec, static_cast<std::int64_t>(rec_size_), &offset)) {
        return Fail(EINVAL, Op::kOther);
    }
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) Fail(errno, Op::kOther);
}

std::int64_t File::FilePos() {
    if (Pending()) return 0;
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return 0;
    }
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) {
        Fail(errno, Op::kOther);
        return 0;
    }
    // Rounds down: offset 300 with 128-byte records is record 2.
    return static_cast<std::int64_t>(pos) / rec_size_;
}

// Shared by FileSize and IsRegular. On false the two outputs are left as they were, so callers
// give them starting values.
bool File::Status(std::int64_t& size, bool& regular) {
    if (Pending()) return false;
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return false;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        Fail(errno, Op::kOther);
        return false;
    }
    size = static_cast<std::int64_t>(st.st_size);
    regular = S_ISREG(st.st_mode);
    return true;
}

std::int64_t File::FileSize() {
    std::int64_t size = 0;
    bool regular = false;
    // A partial record at the end is not counted: 1000 bytes in 128-byte records give 7.
    return Status(size, regular) ? size / rec_size_ : 0;
}

bool File::IsRegular() {
    std::int64_t size = 0;
    bool regular = false;
    return Status(size, regular) && regular;
}

bool File::Eof() {
    // True while a code is pending, so that read loops end.
    if (Pending()) return true;
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return true;
    }
    struct stat st;
    // Compares byte positions, so a trailing partial record still counts as data. A pipe has no
    // position: lseek fails, a code is set and the answer is true.
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0 || ::fstat(fd_, &st) != 0) {
        Fail(errno, Op::kRead);
        return true;
    }
    return pos >= st.st_size;
}

void File::BlockRead(void* buf, std::int32_t count, std::int32_t* result) { Move(buf, count, result, false); }

void File::BlockWrite(const void* buf, std::int32_t count, std::int32_t* result) {
    // Move only writes from the buffer here; it never writes into it.
    Move(const_cast<void*>(buf), count, result, true);
}

// Does the work of BlockRead and BlockWrite. The pointer decides how a short transfer is reported:
// with `result` the caller compares the count, without it a code is set.
void File::Move(void* buf, std::int32_t count, std::int32_t* result, bool write) {
    const bool read = !write;
    // Cleared before any early return, so a refused call never leaves an old count behind.
    if (result) *result = 0;
    if (Pending()) return;
    if (fd_ < 0) return SetResult(kNotOpen);
    // Access 1 refuses reads and access 0 refuses writes; 2 passes both.
    if (access_ == (read ? 1 : 0)) return SetResult(read ? kNotOpenForInput : kNotOpenForOutput);
    if (count <= 0) return;

    const std::size_t want = static_cast<std::size_t>(count) * static_cast<std::size_t>(rec_size_);
    const Transfer t = read ? ReadFully(fd_, buf, want) : WriteFully(fd_, buf, want);
    // Only whole records count: 300 bytes moved with 128-byte records give 2, though the file
    // position has advanced by all 300.
    const std::int32_t whole = static_cast<std::int32_t>(t.done / static_cast<std::size_t>(rec_size_));
    if (result) *result = whole;
    // The count stored above stays valid beside the error, telling how many records went through
    // before it.
    if (t.error != 0) return Fail(t.error, read ? Op::kRead : Op::kWrite);
    if (!result && whole < count) SetResult(read ? kReadError : kWriteError);
}

bool CanOpenFile(const ShortString& path) {
    CPath p(path);
    if (!p.ok()) return false;
    int access = 0;
    // O_NONBLOCK keeps the probe from hanging on a FIFO that has no other end.
    const int fd = OpenExisting(p.c_str(), FileMode, O_NONBLOCK, &access);
    if (fd < 0) return false;
    const bool is_file = IsFile(fd);
    // Nothing was read or written through it: its close cannot lose data.
    ::close(fd);
    return is_file;
}

// ---- Path operations ----

namespace {

// Runs `call` on the C form of `path` and sets the code from its errno.
template <typename Call>
void PathOp(const ShortString& path, Call call) {
    if (Pending()) return;
    CPath p(path);
    if (!p.ok()) return SetResult(kFileNotFound);
    // `call` must return 0 on success and leave errno set otherwise, as the system calls below do.
    if (call(p.c_str()) != 0) Fail(errno, Op::kOther, p.c_str());
}

}  // namespace

void Erase(const ShortString& path) {
    PathOp(path, [](const char* p) { return ::unlink(p); });
}

// An existing file at the new path is replaced without a warning, as rename does.
void Rename(const ShortString& old_path, const ShortString& new_path) {
    if (Pending()) return;
    CPath from(old_path);
    CPath to(new_path);
    if (!from.ok() || !to.ok()) return SetResult(kFileNotFound);
    if (::rename(from.c_str(), to.c_str()) != 0) Fail(errno, Op::kOther, from.c_str(), to.c_str());
}

void MkDir(const ShortString& path) {
    PathOp(path, [](const char* p) { return ::mkdir(p, 0777); });
}

void ChDir(const ShortString& path) {
    PathOp(path, [](const char* p) { return ::chdir(p); });
}

// The directory must be empty; otherwise the result is kAccessDenied.
void RmDir(const ShortString& path) {
    PathOp(path, [](const char* p) { return ::rmdir(p); });
}

ShortString GetDir() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return ShortString();
    std::string_view dir(buf);
    // A path too long for a ShortString gives an empty one, since a cut path would name another
    // directory.
    if (dir.size() > static_cast<std::size_t>(ShortString::kMax)) return ShortString();
    return ShortString(dir);
}

// ---- Text files ----

void AppendLine(const ShortString& path, const ShortString& line) {
    // O_APPEND places each write at the current end, even when another process has added lines
    // since the open.
    TextWrite(path, O_WRONLY | O_APPEND | O_CREAT, std::span<const ShortString>(&line, 1));
}

// The old contents go at the open, before any line is written, so a failed write leaves a partial
// file. No lines at all leave an empty one.
void RewriteLines(const ShortString& path, std::span<const ShortString> lines) {
    TextWrite(path, O_WRONLY | O_CREAT | O_TRUNC, lines);
}

// ---- Attributes and listings ----

PathInfo GetPathInfo(const ShortString& path) {
    PathInfo info;
    CPath p(path);
    struct stat st;
    if (!p.ok() || ::stat(p.c_str(), &st) != 0) return info;
    info.exists = true;
    info.is_dir = S_ISDIR(st.st_mode);
    info.size = static_cast<std::int64_t>(st.st_size);
    info.mtime = static_cast<std::int64_t>(st.st_mtime);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    if (info.is_dir) info.attr |= kAttrDirectory;
    // Asks whether this process may write, while StatEntry looks at the owner's write bit, so the
    // two can differ for the same file.
    if (::access(p.c_str(), W_OK) != 0) info.attr |= kAttrReadOnly;
    if (!path.empty() && path[0] == '.') info.attr |= kAttrHidden;
    return info;
}

// The whole name must match, case included; "?" stands for one character and "*" for any run, even
// an empty one. With "a*c" and "abcc", the star is first tried as empty, then as "b", then as
// "bc", which lets the final "c" reach the end.
bool MaskMatches(std::string_view mask, std::string_view name) {
    // Greedy scan that returns to the last "*" on a mismatch: linear in
    // practice and free of recursion.
    std::size_t m = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && mask[m] == name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // Let the last star swallow one more character and try the rest of the mask again from
            // there.
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

namespace {

// Fills `e` from the status of `full` (links followed); false when the
// status cannot be read.
bool StatEntry(const char* full, std::string_view name, DirEntry& e) {
    struct stat st;
    // A link whose target is gone fails here, so it does not appear in listings.
    if (::stat(full, &st) != 0) return false;
    e.name = ShortString(name);
    e.attr = 0;
    if (S_ISDIR(st.st_mode)) e.attr |= kAttrDirectory;
    if ((st.st_mode & S_IWUSR) == 0) e.attr |= kAttrReadOnly;
    if (!name.empty() && name[0] == '.') e.attr |= kAttrHidden;
    e.size = static_cast<std::int64_t>(st.st_size);
    e.mtime = static_cast<std::int64_t>(st.st_mtime);
    return true;
}

}  // namespace

DirListing::~DirListing() { Close(); }

void DirListing::Close() {
    if (dir_) ::closedir(static_cast<DIR*>(dir_));
    dir_ = nullptr;
    single_ = false;
}

// Starts a listing and gives its first entry: 0 when `entry_` is filled, kNoMoreEntries otherwise.
// A listing still open is closed first, so the object can be reused.
int DirListing::First(const ShortString& mask, std::uint8_t attrs) {
    Close();
    status_ = kNoMoreEntries;
    // Read-only and archive entries are let through whatever the caller asks; directories and
    // hidden names need their bit in `attrs`.
    attrs_ = static_cast<std::uint8_t>(attrs | kAttrReadOnly | kAttrArchive);
    CPath p(mask);
    if (!p.ok()) return status_;

    std::string_view m = mask.view();
    std::size_t slash = m.rfind('/');
    std::size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
    std::memcpy(dir_path_, m.data(), name_at);
    dir_path_[name_at] = '\0';
    pattern_ = ShortString(m.substr(name_at));

    if (pattern_.view().find_first_of("*?") == std::string_view::npos) {
        // A plain name needs one status call and no directory scan. `dir_` stays null, so a
        // following Next reports the end.
        single_ = true;
        if (StatEntry(p.c_str(), pattern_.view(), entry_) && (entry_.attr & ~attrs_) == 0) status_ = 0;
        return status_;
    }
    DIR* d = ::opendir(name_at == 0 ? "." : dir_path_);
    if (!d) return status_;
    dir_ = d;
    return Next();
}

// Reads on until an entry passes the mask, the status call and the attributes. With a relative
// mask, changing the current directory between calls would make the joined paths point elsewhere.
int DirListing::Next() {
    status_ = kNoMoreEntries;
    if (!dir_) return status_;
    DIR* d = static_cast<DIR*>(dir_);
    const std::size_t dir_len = std::strlen(dir_path_);
    while (dirent* de = ::readdir(d)) {
        std::string_view name(de->d_name);
        // "*" matches "." and ".." too; they come out when both directories and hidden names were
        // asked for.
        if (!MaskMatches(pattern_.view(), name)) continue;
        // Both array sizes include a terminator, so the longest directory part and name fit
        // together.
        char full[sizeof dir_path_ + sizeof de->d_name];
        std::memcpy(full, dir_path_, dir_len);
        std::memcpy(full + dir_len, name.data(), name.size());
        full[dir_len + name.size()] = '\0';
        if (!StatEntry(full, name, entry_)) continue;
        if ((entry_.attr & ~attrs_) != 0) continue;
        status_ = 0;
        return status_;
    }
    return status_;
}

}  // namespace platform
