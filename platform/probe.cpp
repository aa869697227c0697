#include "probe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files.hpp"

namespace platform {

namespace {

int OpenProbe(const char* path, int access_flags) {
    int fd;
    do fd = ::open(path, access_flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool CanOpenFile(const ShortString& path) {
    // A text holding a byte 0 names no file.
    if (std::memchr(path.data(), 0, static_cast<std::size_t>(path.size())) != nullptr) return false;
    char c_path[ShortString::kMax + 1];
    std::memcpy(c_path, path.data(), static_cast<std::size_t>(path.size()));
    c_path[path.size()] = '\0';

    int access = FileMode & 3;
    if (access == 3) access = 2;
    static constexpr int kFlags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
    int fd = OpenProbe(c_path, kFlags[access]);
    if (fd < 0 && errno == EROFS && access == 2) fd = OpenProbe(c_path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    const bool is_file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    // Nothing was read or written through it: its close cannot lose data.
    ::close(fd);
    return is_file;
}

}  // namespace platform
