/*
 * Reads an episode log back and checks it strictly, handing each good row to the caller's handler.
 * readEpisodeLogFile() opens the file, readEpisodeLog() takes it line by line and adds path and
 * line number to an error, and parseEpisodeLogRow() judges a single line, first field by field and
 * then the cycles against each other. The first bad line ends the read, but the rows before it
 * have reached the handler by then, so a caller that needs all or nothing must hold them back
 * until the result is true.
 */
#include <brela/drill/episode_log.h>
#include <brela/drill/episode_log_reader.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>

namespace brela {

namespace {

// Has to equal the number of names in DrillEpisodeLog::HEADER; the array of fields has this size.
constexpr int COLUMNS = 11;
// Far beyond any match, and small enough that a difference of two cycles cannot overflow.
constexpr long MAX_CYCLE = 1000000000000L;
// MAX_CYCLE itself has 13 digits, so it gets through readCount(); larger numbers of 13 digits are
// then refused by readCycle().
constexpr int MAX_DIGITS = 13;

bool isNone(const std::string& field)
{
    return field == "none";
}

// The ranges are spelled out, so the locale has no say in what counts as a letter. An empty text
// is no name.
bool nameChars(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

//! a whole number of at most MAX_DIGITS digits, no sign
bool readCount(const std::string& field, long& value)
{
    if (field.empty() || field.size() > static_cast<std::size_t>(MAX_DIGITS)) {
        return false;
    }
    // The length was checked first, so v stays at or below 9999999999999. Leading zeros are
    // accepted ("007" is 7), and value is written only on success.
    long v = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

//! a cycle, or -1 for "none" where allowed
bool readCycle(const std::string& field, bool none_allowed, long& value)
{
    // -1 cannot come from a number, since readCount() takes no sign, so it marks "none" without
    // doubt.
    if (isNone(field)) {
        value = -1;
        return none_allowed;
    }
    return readCount(field, value) && value <= MAX_CYCLE;
}

//! a finite decimal number, or 0 for "none"
bool readReal(const std::string& field, double& value)
{
    if (isNone(field)) {
        value = 0.0;
        return true;
    }
    if (field.empty()) {
        return false;
    }
    // Filters before strtod(), which would also take leading blanks, "inf", "nan" and hexadecimal
    // numbers.
    for (const char c : field) {
        const bool ok =
            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) {
            return false;
        }
    }
    // The whole field has to be used up: in "1.5-2" strtod() stops at the minus, which is refused.
    // "1e999" passes the characters but overflows to infinity and fails the second test.
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (end != field.c_str() + field.size() || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

// Returns false so that a caller can set the message and leave in one statement.
bool fail(std::string& error, const std::string& what)
{
    error = what;
    return false;
}

} // namespace

// row means something only when the result is true: a wrong number of columns leaves it as it was,
// while a later error leaves it partly filled.
bool parseEpisodeLogRow(const std::string& line, EpisodeLogRow& row, std::string& error)
{
    std::array<std::string, COLUMNS> f;
    int n = 0;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type comma = line.find(',', start);
        // Tested before the field is stored: with 11 commas the twelfth pass finds n at 11 and
        // leaves before writing past the array. A comma at the end of the line counts as one more,
        // empty field.
        if (n == COLUMNS) {
            return fail(error, "more than " + std::to_string(COLUMNS) + " columns");
        }
        f[n++] = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (n != COLUMNS) {
        return fail(error,
                    std::to_string(n) + " columns where the log has " + std::to_string(COLUMNS));
    }

    row = EpisodeLogRow();
    Episode& e = row.episode;

    if (!nameChars(f[0])) {
        return fail(error, "drill: a name of letters, digits, '_' and '-' expected");
    }
    row.drill = f[0];

    long number = 0;
    // readCount() lets 13 digits through, so the bound at the largest 32-bit int is what makes the
    // cast below keep the value.
    if (!readCount(f[1], number) || number < 1 || number > 2147483647L) {
        return fail(error, "episode: a number from 1 expected");
    }
    e.number = static_cast<int>(number);

    if (!readCycle(f[2], false, e.setup_cycle)) {
        return fail(error, "setup_cycle: a cycle expected");
    }
    if (!readCycle(f[3], true, e.launch_cycle)) {
        return fail(error, "launch_cycle: a cycle or none expected");
    }
    if (!readCycle(f[4], true, e.end_cycle)) {
        return fail(error, "end_cycle: a cycle or none expected");
    }
    // Kept in a local only: the count is checked against the other cycles further down and not
    // stored in the row.
    long cycles = -1;
    if (!readCycle(f[5], true, cycles)) {
        return fail(error, "cycles: a number of cycles or none expected");
    }

    // The text is kept as written because a name that outcomeFromName() does not know becomes
    // CUSTOM, and only this field still says which one. There is no drill here to look it up in,
    // so custom_index is -1.
    row.outcome = f[6];
    if (isNone(f[6])) {
        e.outcome = Outcome::NONE;
    }
    else if (!nameChars(f[6])) {
        return fail(error, "outcome: a name or none expected");
    }
    else if (!outcomeFromName(f[6].c_str(), e.outcome)) {
        e.outcome = Outcome::CUSTOM;
    }
    e.custom_index = -1;

    // An outcome and an end cycle go together: both are there, or both are "none".
    if (e.ended() != (e.end_cycle >= 0)) {
        return fail(error, e.ended() ? "end_cycle: none for an ended episode"
                                     : "end_cycle: a cycle for an open episode (outcome none)");
    }
    if (e.ended() && e.end_cycle < e.setup_cycle) {
        return fail(error, "end_cycle: before setup_cycle");
    }
    if (e.launch_cycle >= 0 && e.launch_cycle < e.setup_cycle) {
        return fail(error, "launch_cycle: before setup_cycle");
    }
    // With set-up at 100 and end at 250 the field must be 150; for an open episode it must be
    // "none", which was read as -1.
    if (cycles != (e.ended() ? e.end_cycle - e.setup_cycle : -1)) {
        return fail(error, "cycles: not end_cycle - setup_cycle");
    }

    if (f[7] == "l") {
        e.side = LEFT;
    }
    else if (f[7] == "r") {
        e.side = RIGHT;
    }
    else if (isNone(f[7])) {
        e.side = NEUTRAL;
    }
    else {
        return fail(error, "side: l, r or none expected");
    }

    // "none" is accepted beside a side too, as the writer produces "l,none" for an unknown player.
    long unum = 0;
    if (isNone(f[8])) {
        e.unum = Unum_Unknown;
    }
    else if (readCount(f[8], unum) && unum >= 1 && unum <= MAX_PLAYER) {
        e.unum = static_cast<int>(unum);
    }
    else {
        return fail(error, "unum: 1 to 11 or none expected");
    }

    if (!readReal(f[9], e.launch_speed)) {
        return fail(error, "launch_speed: a number or none expected");
    }
    if (!readReal(f[10], e.launch_deviation)) {
        return fail(error, "launch_deviation: a number or none expected");
    }
    return true;
}

bool readEpisodeLog(std::istream& in, const std::string& path, const EpisodeLogRowHandler& handler,
                    std::string& error)
{
    std::string line;
    long number = 0;
    // line and row are reused for the next line, so a handler that wants to keep them has to copy
    // them.
    EpisodeLogRow row;
    std::string what;
    while (std::getline(in, line)) {
        ++number;
        // getline() removes only the line feed, so a file with CRLF line ends would otherwise fail
        // at its header.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (number == 1) {
            if (line != DrillEpisodeLog::HEADER) {
                error = path + ":1: not an episode log (the first line is not its header row)";
                return false;
            }
            continue;
        }
        // Blank lines are skipped but already counted, so the number in a later error still fits
        // the file.
        if (line.empty()) {
            continue;
        }
        if (!parseEpisodeLogRow(line, row, what)) {
            error = path + ":" + std::to_string(number) + ": " + what;
            return false;
        }
        handler(line, row);
    }
    // The loop ends the same way at the end of the file and on a read error; bad() tells them
    // apart. It is asked before the empty case, so a read that fails at once is not reported as an
    // empty file. A log with only its header is valid.
    if (in.bad()) {
        error = path + ": a read failed after line " + std::to_string(number);
        return false;
    }
    if (number == 0) {
        error = path + ": empty, not even the header row";
        return false;
    }
    return true;
}

bool readEpisodeLogFile(const std::string& path, const EpisodeLogRowHandler& handler,
                        std::string& error)
{
    // Binary, so that line ends arrive unchanged on every platform and the reader alone deals with
    // them.
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in) {
        error = path + ": cannot read it";
        return false;
    }
    return readEpisodeLog(in, path, handler, error);
}

} // namespace brela
