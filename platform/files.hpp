// Files, the way the units expect them: untyped files with a record size,
// one process-wide file mode for opening existing files, and one sticky I/O
// result code instead of exceptions or return values.
//
// The result code. Every file operation below leaves a code, 0 for success.
// IOResult() reads it and clears it. While a non-zero code is unread, every
// file operation does nothing at all and keeps that first code (queries then
// answer 0, Eof answers true, BlockRead delivers 0 records). A call site that
// does not want to handle the code calls CheckIO() (run_error.hpp) right
// after the operation: a pending code ends the program with the run-time
// error report.
//
// Codes:
//   code  meaning                      produced by
//   ----  ---------------------------  ---------------------------------------
//      2  file not found               ENOENT while the path's directory part
//                                      exists; an open with record size <= 0;
//                                      a path holding a byte 0
//      3  path not found               ENOENT while the path's directory part
//                                      does not exist (for Rename: either path)
//      4  too many open files          EMFILE, ENFILE
//      5  access denied                EACCES, EPERM, EBUSY, EEXIST, ENOTDIR,
//                                      EISDIR, EROFS, ENOTEMPTY; a directory
//                                      opened as a file; EIO outside reads
//                                      and writes; any other errno whose value
//                                      equals one of the codes here
//    100  read error                   fewer whole records than asked by a
//                                      read without a result pointer; EIO on
//                                      a read
//    101  write error                  fewer whole records than asked by a
//                                      write without a result pointer; EIO on
//                                      a write or close; ENOSPC, EFBIG
//    103  file not open                any operation on a file that is not open
//    104  file not open for reading    BlockRead on a file opened write-only
//    105  file not open for writing    BlockWrite on a file opened read-only
//  other  the errno value itself       any other errno (EINVAL gives 22: a
//                                      negative or overflowing seek, too)
//
// Path attributes (GetPathInfo), GetDir and directory listings are queries:
// they report through their own results and neither read nor set the code.
#pragma once

#include <cstdint>
#include <span>

#include "run_error.hpp"
#include "short_string.hpp"

namespace platform {

// The process-wide file mode used by File::Reset: 2 (read and write) at
// start. Only the two low bits count: 0 read only, 1 write only, 2 and 3
// read and write; the higher (sharing) bits are accepted and ignored.
extern std::uint8_t FileMode;

// Reads and clears the pending result code.
int IOResult();

// An untyped file. Positions, sizes and counts are in records of the size
// given at the open. Offsets are 64-bit on every target.
class File {
public:
    File() = default;
    // An open file is released (nothing is buffered, so nothing is lost).
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Gives the file its name; opens and closes nothing.
    void Assign(const ShortString& name);
    const ShortString& Name() const { return name_; }
    bool IsOpen() const { return fd_ >= 0; }

    // Opens the existing file with the access of FileMode. A read-and-write
    // open refused because the file system is read-only is repeated for
    // reading only. An already open file is closed first.
    void Reset(int rec_size);
    // The same with the access of `mode` in place of FileMode, which stays
    // as it is (for readers that must not depend on the process-wide mode).
    // The open does not wait for the other end of a FIFO: one without a
    // writer opens at once and reads as empty; reads then block as usual.
    void ResetWith(int rec_size, std::uint8_t mode);
    // Creates the file or truncates it to empty; always read and write.
    void Rewrite(int rec_size);
    void Close();

    // Moves to record `rec` (byte offset rec * record size, 64-bit).
    void Seek(std::int64_t rec);
    // Current position and size in whole records.
    std::int64_t FilePos();
    std::int64_t FileSize();
    // True when the position is at or past the end.
    bool Eof();
    // Whether the file is a regular one, whose size is known at the open (a
    // pipe, FIFO or device is not; false while a code is pending).
    bool IsRegular();

    // Transfer `count` records. With `result`, it receives the number of
    // whole records transferred and fewer than asked is no error; without
    // it, fewer gives 100 (read) or 101 (write).
    void BlockRead(void* buf, std::int32_t count, std::int32_t* result = nullptr);
    void BlockWrite(const void* buf, std::int32_t count, std::int32_t* result = nullptr);

private:
    ShortString name_;
    int fd_ = -1;
    int rec_size_ = 0;
    int access_ = 0;  // 0 read only, 1 write only, 2 read and write

    void Open(int rec_size, bool create, std::uint8_t mode, bool no_wait);
    // The open file's size in bytes and whether it is a regular file; false
    // (with the code set) while a code is pending, when not open, or when the
    // system cannot tell.
    bool Status(std::int64_t& size, bool& regular);
    // BlockRead (write false) or BlockWrite (write true).
    void Move(void* buf, std::int32_t count, std::int32_t* result, bool write);
};

// Whether a path can be opened as an existing file, asked without side
// effects: true when File::Reset with the current FileMode would open `path`
// (the same access, a read-only file system falling back to reading, and a
// directory is no file). The open is non-blocking, so a FIFO without a writer
// answers at once, and never makes a terminal the controlling one; the
// descriptor is closed at once. Neither reads nor sets the I/O result code.
bool CanOpenFile(const ShortString& path);

// Path operations; each leaves a result code like the file operations.
void Erase(const ShortString& path);
void Rename(const ShortString& old_path, const ShortString& new_path);
void MkDir(const ShortString& path);  // permissions 0777 less the umask
void ChDir(const ShortString& path);
void RmDir(const ShortString& path);
// The current directory; the empty text when the system cannot tell or the
// path is longer than 255 bytes (a cut path would name another directory).
ShortString GetDir();

// Text files: lines end with a line feed. AppendLine opens the file for
// appending, creating it when it is missing; an existing file is never
// truncated. RewriteLines creates or truncates the file and writes the lines.
void AppendLine(const ShortString& path, const ShortString& line);
void RewriteLines(const ShortString& path, std::span<const ShortString> lines);

// Attribute bits of paths and listing entries.
inline constexpr std::uint8_t kAttrReadOnly = 1;
inline constexpr std::uint8_t kAttrHidden = 2;
inline constexpr std::uint8_t kAttrDirectory = 16;
inline constexpr std::uint8_t kAttrArchive = 32;

// Status of one path, symbolic links followed. `attr`: kAttrDirectory for a
// directory, plus kAttrReadOnly when the process may not write it, plus
// kAttrHidden when the path text begins with ".". A missing path, or one
// that cannot be examined, gives exists == false and everything 0.
struct PathInfo {
    bool exists = false;
    bool is_dir = false;
    std::int64_t size = 0;
    std::int64_t mtime = 0;  // seconds since 1970-01-01 UTC
    std::uint8_t attr = 0;
    // Together they name the file itself, whatever path led to it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
PathInfo GetPathInfo(const ShortString& path);

// Whether `name` matches `mask`, case-sensitively: "*" stands for any run of
// bytes (empty included), "?" for exactly one byte, every other byte for
// itself.
bool MaskMatches(std::string_view mask, std::string_view name);

// One entry of a listing. `attr`: kAttrDirectory for a directory (links
// followed), plus kAttrReadOnly when the owner has no write permission, plus
// kAttrHidden when the name begins with ".".
struct DirEntry {
    ShortString name;
    std::uint8_t attr = 0;
    std::int64_t size = 0;
    std::int64_t mtime = 0;  // seconds since 1970-01-01 UTC
};

// A directory listing by mask. The part of the mask after its last "/" is
// matched against each name (MaskMatches); the part up to it names the
// directory, the current one when there is none. A mask without "*" or "?"
// names one path, looked up directly. kAttrReadOnly and kAttrArchive are
// always added to the attribute set, and an entry is returned only when all
// its bits lie in the set. Entries come in the directory's order; entries
// whose status cannot be read (a dangling link) are left out.
class DirListing {
public:
    static constexpr int kNoMoreEntries = 18;

    DirListing() = default;
    ~DirListing();  // closes
    DirListing(const DirListing&) = delete;
    DirListing& operator=(const DirListing&) = delete;

    // 0 with the first entry in Entry(), or kNoMoreEntries (also when the
    // directory cannot be read). An open listing is closed first.
    int First(const ShortString& mask, std::uint8_t attrs);
    // 0 with the next entry in Entry(), or kNoMoreEntries.
    int Next();
    void Close();

    int Status() const { return status_; }
    const DirEntry& Entry() const { return entry_; }

private:
    void* dir_ = nullptr;      // DIR*
    char dir_path_[257] = {};  // directory part of the mask, with its "/" ("" for the current)
    ShortString pattern_;
    std::uint8_t attrs_ = 0;
    bool single_ = false;  // mask without wildcards, looked up once
    int status_ = kNoMoreEntries;
    DirEntry entry_;
};

}  // namespace platform
