#pragma once
// A small owner of a POSIX file descriptor for the file utilities: opening a
// regular file for reading without blocking on special files, and reading
// and writing whole buffers through interruptions.

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

class PosixFile {
public:
    PosixFile() = default;
    explicit PosixFile(int fd) : m_fd(fd) {}
    PosixFile(PosixFile&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile();

    // Opens for reading when the path names a regular file (links followed);
    // a FIFO or device is refused without blocking. info receives its status.
    static PosixFile OpenRegular(std::u16string_view path, struct stat& info);
    // Creates or truncates for writing; mode applies to a new file.
    static PosixFile Create(std::u16string_view path, mode_t mode = 0666);

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // Up to size bytes; fewer only at the end of the file. -1 on error.
    long long Read(char* data, std::size_t size);
    bool WriteAll(std::string_view bytes);
    // Closes and reports whether everything written reached the file.
    bool Close();

private:
    int m_fd = -1;
};

}  // namespace zelk
