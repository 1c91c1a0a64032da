// A log file written a row at a time, for the episode logs: truncated when opened, each row
// flushed as it ends, so that a run that is killed keeps every row it finished.

#ifndef BRELA_DRILL_ROW_FILE_H
#define BRELA_DRILL_ROW_FILE_H

#include <fstream>
#include <ostream>
#include <string>

namespace brela {

/*!
  The file handling shared by the episode logs; each log words its own rows and error lines.
  A row that could not be written closes the file: a row that may be cut short is worse than
  none after it.
*/
class RowFile
{
private:
    std::string M_path;
    std::ofstream M_file;

public:
    RowFile() = default;
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;

    //! Truncates path (the header is its first row); false, with errno telling why when the
    //! system does, when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return M_file.is_open(); }
    const std::string& path() const { return M_path; }

    //! the stream the row in progress goes to; errno is cleared for endRow()'s report
    std::ostream& row();

    //! Ends the row and flushes it; false, with the file closed and errno telling why when the
    //! system does, when it did not reach the file.
    bool endRow();
};

} // namespace brela

#endif
