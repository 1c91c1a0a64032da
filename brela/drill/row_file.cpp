/*
 * Keeps errno meaningful across the stream calls: open() and row() zero it first, and endRow()
 * puts the write's value back after close(), which may change it.
 */
#include <brela/drill/row_file.h>

#include <cerrno>

namespace brela {

bool RowFile::open(const std::string& path)
{
    if (M_file.is_open()) {
        M_file.close();
    }
    M_file.clear();
    M_path = path;

    errno = 0;
    M_file.open(path.c_str(), std::ios::out | std::ios::trunc);
    return M_file.is_open();
}

std::ostream& RowFile::row()
{
    errno = 0;
    return M_file;
}

bool RowFile::endRow()
{
    M_file << '\n' << std::flush;
    if (M_file) {
        return true;
    }
    const int err = errno;
    M_file.close();
    errno = err;
    return false;
}

} // namespace brela
