#include "paramfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace paramfile {

Input::Input(const std::string &path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return;
    // Non-blocking, so that a FIFO under the name does not hang the caller
    // before it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    m_size = uint64_t(st.st_size);
}

Input::~Input()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Input::readAll(char *out)
{
    if (m_fd < 0)
        return false;
    uint64_t done = 0;
    while (done < m_size) {
        const ssize_t n = ::pread(m_fd, out + done, size_t(m_size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += uint64_t(n);
    }
    return true;
}

bool isPlainName(const std::string &name)
{
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

bool writeInFolder(const std::string &folder, const std::string &name, const void *data, size_t size)
{
    struct stat st;
    if (!isPlainName(name) || folder.empty() || folder.find('\0') != std::string::npos ||
        ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const std::string target = folder + "/" + name;
    std::string temp = folder + "/." + name + ".XXXXXX";
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    temp.assign(templ.data());
    const char *p = static_cast<const char *>(data);
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace paramfile
