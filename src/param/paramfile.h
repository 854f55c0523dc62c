#pragma once
// Local files the parameter pages read and write: certificates and keys
// sent to a device, and parameter backups. Paths come from callers outside
// the program, so a file is read only when it is a regular file, opened
// once, its size known before anything is read; a backup is written under a
// plain name inside the folder asked for, complete or not at all.

#include <cstddef>
#include <cstdint>
#include <string>

namespace paramfile {

// An open regular file (closed with the object). A FIFO, a device or a
// folder never opens, and opening never blocks.
class Input {
public:
    explicit Input(const std::string &path);
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Its size when opened.
    uint64_t size() const { return m_size; }
    // Reads the whole file (size() bytes) to `out`; false when it is not
    // there to read whole (it shrank meanwhile).
    bool readAll(char *out);

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// A file name that stays inside its folder: not empty, no "/" or "\\", no
// "..", no NUL.
bool isPlainName(const std::string &name);

// Writes `size` bytes as the file `name` inside the folder `folder` through
// a temporary file of the same folder renamed into place; false (nothing
// left behind) when `folder` is not a folder, `name` is not plain or the
// writing failed.
bool writeInFolder(const std::string &folder, const std::string &name, const void *data, size_t size);

} // namespace paramfile
