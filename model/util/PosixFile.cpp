/*
 * Ties one descriptor to one object so that it is closed once and never shared. The two factories
 * may hand back an object that is not open, so IsOpen() has to be checked before reading or
 * writing. The transfer loops carry on after short or interrupted calls.
 */
#include "model/util/PosixFile.h"

#include "model/util/PathForm.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zelk {

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is released first; overwriting it would leak it.
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

PosixFile::~PosixFile() { Close(); }

PosixFile PosixFile::OpenRegular(std::u16string_view path, struct stat& info) {
    if (path.empty()) return PosixFile();
    PosixFile file(::open(ToFsPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) return file;
    // The type is tested on the open descriptor, so info describes the very file that will be
    // read.
    if (::fstat(file.m_fd, &info) != 0 || !S_ISREG(info.st_mode)) return PosixFile();
    // Back to blocking reads for the regular file.
    const int flags = ::fcntl(file.m_fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.m_fd, F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

PosixFile PosixFile::Create(std::u16string_view path, mode_t mode) {
    if (path.empty()) return PosixFile();
    return PosixFile(::open(ToFsPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
}

long long PosixFile::Read(char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(m_fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

bool PosixFile::WriteAll(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool PosixFile::Close() {
    if (m_fd < 0) return true;
    const int rc = ::close(m_fd);
    // Forgotten even when close fails, so the destructor cannot close a number that has since been
    // reused.
    m_fd = -1;
    return rc == 0;
}

}  // namespace zelk
