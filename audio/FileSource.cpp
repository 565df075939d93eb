/*
 * The default FileSource: each virtual goes straight to the system call or the steady clock, and a
 * subclass overrides them to change timing or failures.
 */
#include "audio/FileSource.h"

#include <fcntl.h>
#include <sys/uio.h>

namespace reduduz::audio {

FileSource::~FileSource() = default;

int FileSource::open(const std::string& path, int flags)
{
    return ::open(path.c_str(), flags);
}

ssize_t FileSource::readAt(int fd, void* data, std::size_t bytes, off_t offset, int flags)
{
    iovec part{data, bytes};
    return ::preadv2(fd, &part, 1, offset, flags);
}

std::chrono::steady_clock::time_point FileSource::now() const noexcept
{
    return std::chrono::steady_clock::now();
}

FileSource& SystemFiles() noexcept
{
    // Built on first call; every caller shares this one object.
    static FileSource system;
    return system;
}

}  // namespace reduduz::audio
