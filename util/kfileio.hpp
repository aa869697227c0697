// Paths, files and directories: path texts, retrying file operations,
// directory routines, file copy and rename, and the buffered record file.
#pragma once

#include <cstdint>

#include "files.hpp"
#include "short_string.hpp"

namespace kfileio {

// ---- Path basics (kfileio.cpp) ------------------------------------------

// The part of Str after its last "/" or "\"; all of Str when it holds neither.
ShortString JustFile(const ShortString& Str);
// The part of Str after its last "." (which may lie in a directory part),
// without the dot; empty when Str holds no ".".
ShortString JustFileExt(const ShortString& Str);
// True when Str names something that exists (links followed) and is not a
// directory. Nothing is opened.
bool FileExist(const ShortString& Str);

// ---- Retrying file operations (kfileio_retry.cpp) -----------------------

// Result code of the last try of the most recent retrying operation (0 for
// success). TFileBuffer also leaves the code of its own failed operations
// here.
extern std::int32_t IOCode;

// Tries one wrapper makes at most, and the wait after each refused try.
inline constexpr std::uint16_t IORetries = 20;
inline constexpr std::uint16_t IOWaitTime = 100;

// File modes: an access value plus a sharing value. Only the access takes
// effect on this system; the sharing values are accepted.
inline constexpr std::uint8_t fmReadOnly = 0;
inline constexpr std::uint8_t fmWriteOnly = 1;
inline constexpr std::uint8_t fmReadWrite = 2;
inline constexpr std::uint8_t fmDenyAll = 16;
inline constexpr std::uint8_t fmDenyWrite = 32;
inline constexpr std::uint8_t fmDenyRead = 48;
inline constexpr std::uint8_t fmDenyNone = 64;
inline constexpr std::uint8_t fmNoInherit = 128;
inline constexpr std::uint8_t fmRWDN = fmReadWrite + fmDenyNone;
inline constexpr std::uint8_t fmRWDR = fmReadWrite + fmDenyRead;
inline constexpr std::uint8_t fmRWDW = fmReadWrite + fmDenyWrite;

// Blocks for MS milliseconds (a timed wait on no descriptor); 0 returns at once.
void WaitMS(std::uint16_t MS);

// Each wrapper tries its operation until it succeeds, fails with a code
// other than 5 (access denied), or IORetries tries were refused; after every
// refused try it waits IOWaitTime ms. The last code is left in IOCode; the
// result is IOCode == 0. F must already have its name assigned.

// Opens the existing file; sets platform::FileMode to Mode first (it stays).
bool IOReset(platform::File& F, std::uint16_t RecSize, std::uint8_t Mode);
// Creates or truncates the file, open for reading and writing whatever the
// mode; sets platform::FileMode to Mode first (it stays).
bool IOReWrite(platform::File& F, std::uint16_t RecSize, std::uint8_t Mode);
// Moves to record FPos.
bool IOSeek(platform::File& F, std::int32_t FPos);
// Up to DSize records; Res gets the number transferred, fewer is no error.
bool IOBlockRead(platform::File& F, void* Rec, std::int32_t DSize, std::int32_t& Res);
bool IOBlockWrite(platform::File& F, const void* Rec, std::int32_t DSize, std::int32_t& Res);
// Exactly one record; less is an error (100 reading, 101 writing).
bool IORead(platform::File& F, void* Rec);
bool IOWrite(platform::File& F, const void* Rec);

namespace detail {
// The loop every wrapper runs: `attempt` performs the operation once and
// returns its result code. Exposed so that tests can script the codes.
bool RetryLoop(int (*attempt)(void*), void* context);
template <typename Attempt>
bool Retry(Attempt& attempt) {
    return RetryLoop([](void* c) { return (*static_cast<Attempt*>(c))(); }, &attempt);
}
}  // namespace detail

// ---- Path texts (kfileio.cpp) -------------------------------------------

inline constexpr char PathSep = '/';
inline constexpr char PathChar = '/';

// Str with "/" appended unless it already ends in one ('' gives '/').
ShortString DirSlash(const ShortString& Str);
// The parent directory of CurPath, ending with "/"; '/' at the top.
ShortString DirLast(const ShortString& CurPath);
// '' when Str holds no "/"; otherwise Str up to and including its last "/" or "\".
ShortString JustPath(const ShortString& Str);
// Str without its extension: the last "." after the last "/" or "\" and
// everything after it. A dot in a directory part does not count.
ShortString JustFileName(const ShortString& Str);
// FN with its extension (see JustFileName) replaced by NewExt, or with
// "." + NewExt appended when it has none.
ShortString FileNewExt(const ShortString& FN, const ShortString& NewExt);
// Whether FName matches Wildcard. "*" is a wildcard only at the end of the
// pattern (a non-empty rest not beginning with ".") or right before a "."
// (the part of the name before its first "."); "?" is one character, or at
// the end of the pattern one or more. An empty name never matches.
bool WildMatch(const ShortString& Wildcard, const ShortString& FName, bool IgnoreCase);

// ---- Directories (kfileio.cpp) ------------------------------------------

// True when Str names a directory (links followed); '' gives false.
bool DirExists(const ShortString& Str);
// Makes every missing directory of the path; false when making one fails
// (the ones made before stay).
bool DirCreate(const ShortString& Str);
// Makes Dir the current directory ('' means '/').
bool DirChange(const ShortString& Dir);
// Deletes the plain, visible files of the directory Path except the one
// named Exempt (compared without regard to case). Path must end with "/";
// an empty path, or one without the trailing "/", is refused.
void DirClean(const ShortString& Path, const ShortString& Exempt);
// Number of entries of the directory Str (ending with "/") that are not
// directories, hidden ones included.
std::int32_t DirFiles(const ShortString& Str);

// ---- Files (kfileio.cpp) ------------------------------------------------

// Copies Source into Target (created or truncated). False when the source
// cannot be opened, the target cannot be created, both name the same file,
// or any read, write or close fails. The source is opened for reading only;
// platform::FileMode is fmRWDN afterwards.
bool FileCopy(const ShortString& Source, const ShortString& Target);
// Gives OldFN the name NewFN in one step, replacing a file of that name.
bool FileRename(const ShortString& OldFN, const ShortString& NewFN);
bool FileErase(const ShortString& Str);
// Creates FN empty, or truncates it, and closes it.
bool CreateFile(const ShortString& FN);
// FN with its last component replaced by the entry of its directory that
// has the same name without regard to case; FN unchanged when none does.
ShortString FileFind(const ShortString& FN);
// Size in bytes of the first entry a listing of FN finds; 0 when none.
std::int64_t FileByteSize(const ShortString& FN);
// S when no file of that name exists, else the first free name made of S
// without its extension, a counter from 1, "." and the extension. The empty
// text when no free name fits in 255 characters.
ShortString UniqueFileName(const ShortString& S);

// ---- The program's own path (kfileio.cpp) -------------------------------

// The running executable's full path without its extension.
ShortString AppName();
// The running executable's directory, ending with "/" ('/' when unknown).
ShortString AppPath();

// ---- Buffered record file (kfileio_buffer.cpp) --------------------------

enum TFileBufferOpenType : std::uint8_t {
    fmOpen = 0,        // an existing file
    fmOpenCreate = 1,  // existing, or created when missing
    fmOpenAppend = 2,  // as fmOpenCreate, then at the end
    fmCreate = 3,      // created, or truncated to empty
};

inline constexpr std::int32_t MaxFileBufferSize = 65536;
using TFileBufferRec = char[MaxFileBufferSize];
using PFileBufferRec = TFileBufferRec*;

// A random-access file behind one buffer of BufSize bytes: byte, block and
// record reads and writes, seeks and size queries are served from the
// buffered window [BufStart, BufEnd), which goes to the file only when an
// access leaves it, when the size is asked for and at the close. Positions
// and sizes are in bytes and 32-bit: a file of 2 GiB or more is refused at
// the open. A closed object does nothing: reads give 0, positions and sizes
// 0, Eof true. After the open no operation reports a failure by its result;
// a failed file operation leaves its code in IOCode.
class TFileBuffer {
public:
    explicit TFileBuffer(std::int32_t BufferSize);
    virtual ~TFileBuffer();
    TFileBuffer(const TFileBuffer&) = delete;
    TFileBuffer& operator=(const TFileBuffer&) = delete;

    // Opens FN with records of RS bytes; an open object is closed first.
    // False (the object closed, IOCode set) when the file cannot be opened
    // or created, when fmOpenCreate or fmOpenAppend meet an existing file
    // that cannot be opened, when RS is below 1, when the buffer size lies
    // outside 1 to MaxFileBufferSize, or when the file is 2 GiB or larger.
    // OpenMode must allow reading.
    bool OpenStream(const ShortString& FN, std::int32_t RS, TFileBufferOpenType OpenType,
                    std::uint8_t OpenMode);
    // Writes unwritten data, closes the file, frees the buffer.
    void CloseStream();

    // The byte at the current position, which advances by one; 0 at the end
    // of the file, where the position stays.
    char ReadChar();
    // Up to Size bytes from the current position, at most one buffer
    // (BufSize) per call; Count gets the number copied, 0 at the end or for
    // a Size of 0 or less.
    void ReadBlock(void* Buf, std::int32_t Size, std::int32_t& Count);
    void ReadBlock(void* Buf, std::int32_t Size);
    void ReadRecord(void* Buf);
    // Size bytes at the current position, which advances by Size. A Size of
    // 0 or less does nothing.
    void WriteBlock(const void* Buf, std::int32_t Size);
    void WriteRecord(const void* Buf);
    // Byte offset FP becomes the current position; past the end is allowed
    // (a later write extends the file). A negative offset fails (IOCode 22)
    // and moves nothing.
    void SeekRaw(std::int32_t FP);
    void SeekRecord(std::int32_t RP);
    std::int32_t FilePosRaw();
    std::int32_t FilePosRecord();
    std::int32_t FileSizeRaw();
    std::int32_t FileSizeRecord();
    // True when the current position is at or past the end of the file.
    bool Eof();
    // Loads the window at the file's own position.
    void FillBuffer();
    // Writes the window to the file.
    void FlushBuffer();

    // The object's state, as its operations leave it: read it, never write it.
    std::int32_t RecSize = 1;
    std::int32_t BufSize = 0;
    PFileBufferRec Buffer = nullptr;
    std::int32_t BufRead = 0;
    std::int32_t BufStart = 0;
    std::int32_t BufEnd = 0;
    std::int32_t BufPos = 0;
    platform::File InFile;
    bool BufEOF = false;
    bool BufDirty = false;
    bool IsOpened = false;

private:
    char* Data() { return reinterpret_cast<char*>(Buffer); }
    // Reads and clears the platform's code; a failure goes to IOCode.
    static bool Check();
    // Reads the window at Start, the file's own position.
    void Load(std::int32_t Start);
    // Whether the file ends at or before Pos.
    bool AtFileEnd(std::int32_t Pos);
    // Flushes when dirty, then loads the window at byte offset Pos; false
    // (window unchanged) when the file cannot be moved there.
    bool Reload(std::int32_t Pos);
    void Seek(std::int64_t Pos);
};

}  // namespace kfileio
