// The buffered record file.
//
// The window: Buffer[0 .. BufRead) holds the file bytes [BufStart, BufEnd),
// BufEnd = BufStart + BufRead, 0 <= BufPos <= BufRead <= BufSize. While
// BufDirty, the window's bytes are the file's content to come. Every
// position stays within 0 .. INT32_MAX, so the 32-bit fields never overflow.
#include <cerrno>
#include <cstring>
#include <new>

#include "kfileio.hpp"
#include "run_error.hpp"

namespace kfileio {

namespace {

constexpr std::int64_t kMaxPos = INT32_MAX;
// The platform's code for a seek it cannot make (EINVAL passes through).
constexpr int kBadSeek = EINVAL;
// A write that cannot be made whole, as for a file grown too large.
constexpr int kWriteError = 101;
// Out of memory.
constexpr int kHeapOverflow = 203;
// Refused open arguments: the platform's answer to a record size of 0.
constexpr int kBadOpen = 2;

}  // namespace

TFileBuffer::TFileBuffer(std::int32_t BufferSize) : BufSize(BufferSize) {}

TFileBuffer::~TFileBuffer() { CloseStream(); }

bool TFileBuffer::Check() {
    int code = platform::IOResult();
    if (code == 0) return true;
    IOCode = code;
    return false;
}

bool TFileBuffer::OpenStream(const ShortString& FN, std::int32_t RS, TFileBufferOpenType OpenType,
                             std::uint8_t OpenMode) {
    if (IsOpened) CloseStream();
    // A record size below 1 would divide by zero; a buffer outside its
    // capacity would be read and written beyond its end.
    if (RS < 1 || BufSize < 1 || BufSize > MaxFileBufferSize || OpenType > fmCreate) {
        IOCode = kBadOpen;
        return false;
    }
    RecSize = RS;
    InFile.Assign(FN);
    bool ok = false;
    switch (OpenType) {
        case fmOpen:
            ok = IOReset(InFile, 1, OpenMode);
            break;
        case fmOpenCreate:
        case fmOpenAppend:
            ok = IOReset(InFile, 1, OpenMode);
            // An existing file that cannot be opened is never truncated.
            if (!ok && !FileExist(FN)) ok = IOReWrite(InFile, 1, OpenMode);
            break;
        case fmCreate:
            ok = IOReWrite(InFile, 1, OpenMode);
            break;
    }
    if (!ok) return false;

    const std::int64_t size = InFile.FileSize();
    if (!Check() || size > kMaxPos) {
        // Beyond 2 GiB the 32-bit positions cannot reach every byte.
        if (size > kMaxPos) IOCode = EOVERFLOW;
        InFile.Close();
        platform::IOResult();
        return false;
    }
    if (OpenType == fmOpenAppend) IOSeek(InFile, static_cast<std::int32_t>(size));

    char* mem = new (std::nothrow) char[static_cast<std::size_t>(BufSize)];
    if (mem == nullptr) platform::RunError(kHeapOverflow);
    Buffer = reinterpret_cast<PFileBufferRec>(mem);
    BufRead = BufStart = BufEnd = BufPos = 0;
    BufEOF = false;
    IsOpened = true;
    FillBuffer();
    BufDirty = false;
    return true;
}

void TFileBuffer::CloseStream() {
    if (IsOpened) {
        if (BufDirty) FlushBuffer();
        InFile.Close();
        Check();
    }
    if (Buffer != nullptr) {
        delete[] Data();
        Buffer = nullptr;
    }
    IsOpened = false;
}

void TFileBuffer::FillBuffer() {
    if (!IsOpened) return;
    const std::int64_t start = InFile.FilePos();
    if (!Check() || start > kMaxPos) return;
    Load(static_cast<std::int32_t>(start));
}

void TFileBuffer::Load(std::int32_t Start) {
    std::int32_t want = BufSize;
    if (kMaxPos - Start < want) want = static_cast<std::int32_t>(kMaxPos - Start);
    std::int32_t got = 0;
    InFile.BlockRead(Data(), want, &got);
    Check();  // the bytes read before a failure are still good
    BufRead = got;
    BufStart = Start;
    BufEnd = Start + got;
    BufPos = 0;
    BufEOF = AtFileEnd(BufEnd);
}

bool TFileBuffer::AtFileEnd(std::int32_t Pos) {
    const std::int64_t size = InFile.FileSize();
    Check();
    return Pos >= size;
}

void TFileBuffer::FlushBuffer() {
    if (!IsOpened) return;
    InFile.Seek(BufStart);
    if (Check()) {
        std::int32_t written = 0;
        InFile.BlockWrite(Data(), BufRead, &written);
        Check();
    }
    BufDirty = false;
}

bool TFileBuffer::Reload(std::int32_t Pos) {
    if (BufDirty) FlushBuffer();
    InFile.Seek(Pos);
    if (!Check()) return false;
    Load(Pos);
    return true;
}

char TFileBuffer::ReadChar() {
    if (!IsOpened) return 0;
    if (BufPos >= BufRead) {
        // The valid bytes are used up: the next ones come from the file. At
        // the end there are none, and the position stays.
        if (BufEOF) return 0;
        if (!Reload(BufStart + BufPos) || BufRead == 0) return 0;
    }
    return Data()[BufPos++];
}

void TFileBuffer::ReadBlock(void* Buf, std::int32_t Size, std::int32_t& Count) {
    Count = 0;
    if (!IsOpened || Size <= 0) return;
    if (static_cast<std::int64_t>(BufPos) + Size >= BufRead) {
        if (Size > BufSize) Size = BufSize;
        if (!Reload(BufStart + BufPos)) return;
        if (Size > BufRead) Size = BufRead;
    }
    std::memcpy(Buf, Data() + BufPos, static_cast<std::size_t>(Size));
    BufPos += Size;
    Count = Size;
}

void TFileBuffer::ReadBlock(void* Buf, std::int32_t Size) {
    std::int32_t count = 0;
    ReadBlock(Buf, Size, count);
}

void TFileBuffer::ReadRecord(void* Buf) { ReadBlock(Buf, RecSize); }

void TFileBuffer::WriteBlock(const void* Buf, std::int32_t Size) {
    if (!IsOpened || Size <= 0) return;
    const std::int64_t room = kMaxPos - (static_cast<std::int64_t>(BufStart) + BufPos);
    if (Size > room) {
        Size = static_cast<std::int32_t>(room);
        IOCode = kWriteError;
    }
    const char* src = static_cast<const char*>(Buf);
    // A block longer than the room left in the buffer goes in pieces, one
    // full window at a time.
    while (Size > 0) {
        if (BufPos == BufSize) {
            // BufPos <= BufRead, so the window is full: it goes to the file
            // and an empty one starts at the current position. The file's
            // bytes there are not read in; reads past BufRead fetch them.
            if (BufDirty) FlushBuffer();
            BufStart += BufSize;
            BufRead = 0;
            BufEnd = BufStart;
            BufPos = 0;
            BufEOF = AtFileEnd(BufStart);
        }
        std::int32_t n = BufSize - BufPos;
        if (n > Size) n = Size;
        std::memcpy(Data() + BufPos, src, static_cast<std::size_t>(n));
        src += n;
        Size -= n;
        BufPos += n;
        if (BufPos > BufRead) {
            BufRead = BufPos;
            BufEnd = BufStart + BufRead;
        }
        BufDirty = true;
    }
}

void TFileBuffer::WriteRecord(const void* Buf) { WriteBlock(Buf, RecSize); }

void TFileBuffer::Seek(std::int64_t Pos) {
    if (!IsOpened) return;
    if (Pos >= BufStart && Pos < BufEnd) {
        BufPos = static_cast<std::int32_t>(Pos - BufStart);
        return;
    }
    if (Pos < 0 || Pos > kMaxPos) {
        IOCode = kBadSeek;
        return;
    }
    Reload(static_cast<std::int32_t>(Pos));
}

void TFileBuffer::SeekRaw(std::int32_t FP) { Seek(FP); }

void TFileBuffer::SeekRecord(std::int32_t RP) { Seek(static_cast<std::int64_t>(RP) * RecSize); }

std::int32_t TFileBuffer::FilePosRaw() { return IsOpened ? BufStart + BufPos : 0; }

std::int32_t TFileBuffer::FilePosRecord() { return RecSize > 0 ? FilePosRaw() / RecSize : 0; }

std::int32_t TFileBuffer::FileSizeRaw() {
    if (!IsOpened) return 0;
    if (BufDirty) FlushBuffer();
    std::int64_t size = InFile.FileSize();
    Check();
    return static_cast<std::int32_t>(size > kMaxPos ? kMaxPos : size);
}

std::int32_t TFileBuffer::FileSizeRecord() { return RecSize > 0 ? FileSizeRaw() / RecSize : 0; }

bool TFileBuffer::Eof() {
    // A closed object is at its end, so that read loops stop.
    if (!IsOpened) return true;
    if (BufPos < BufRead) return false;
    if (BufEOF) return true;
    // The window ends here but the file may go on (a window that a long
    // write started holds only the bytes written): ask the file.
    if (!Reload(BufStart + BufPos)) return true;
    return BufRead == 0;
}

}  // namespace kfileio
