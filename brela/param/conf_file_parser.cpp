/*
 * Reads a text file line by line and hands each value to the parameter of that name. Both parse()
 * forms run through parseInto() and differ in whether an unknown name is reported. Comments and
 * blank lines are dropped, the namespace prefix is checked if one is set, the first delimiter is
 * turned into a space, and two words are then read as name and value. A bad value is counted and
 * reading goes on; the result is false only when the file cannot be opened or read to its end.
 */
#include <brela/param/conf_file_parser.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace brela {

namespace {

const std::string::size_type MAX_NAMESPACE_LEN = 255;

bool isSpace(char c)
{
    // The cast is needed because std::isspace() is undefined for negative values other than EOF,
    // and a plain char can be negative.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string::size_type skipSpace(const std::string& str, std::string::size_type pos)
{
    while (pos < str.size() && isSpace(str[pos])) {
        ++pos;
    }
    return pos;
}

// Reads the white-space-delimited word at or after pos; pos ends up just past it.
std::string readWord(const std::string& str, std::string::size_type& pos)
{
    pos = skipSpace(str, pos);
    const std::string::size_type begin = pos;
    while (pos < str.size() && !isSpace(str[pos])) {
        ++pos;
    }
    return str.substr(begin, pos - begin);
}

bool isCommentOrBlank(const std::string& line)
{
    const std::string::size_type pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos) {
        return true;
    }
    return line[pos] == '#' || line[pos] == ';' || line.compare(pos, 2, "//") == 0;
}

// Returns the position just past "<name_space> :: ", or npos when the line lacks that prefix.
std::string::size_type skipNamespace(const std::string& line, const std::string& name_space)
{
    std::string::size_type pos = skipSpace(line, 0);
    const std::string::size_type word_begin = pos;
    // The word ends at a space or a colon, so "server::port" and "server :: port" both match the
    // namespace "server".
    while (pos < line.size() && line[pos] != ' ' && line[pos] != ':') {
        ++pos;
    }
    const std::string::size_type word_len = pos - word_begin;
    if (word_len == 0 || word_len > MAX_NAMESPACE_LEN) {
        return std::string::npos;
    }

    pos = skipSpace(line, pos);
    // pos may equal the line's length here; compare() accepts that and finds no match.
    if (line.compare(pos, 2, "::") != 0) {
        return std::string::npos;
    }
    if (line.compare(word_begin, word_len, name_space) != 0) {
        return std::string::npos;
    }
    return skipSpace(line, pos + 2);
}

} // namespace

ConfFileParser::ConfFileParser(const std::string& file_path, const std::string& delim,
                               const std::string& name_space)
    : M_file_path(file_path)
    , M_delimiters(delim)
    , M_namespace(name_space)
    , M_rejected(0)
{}

bool ConfFileParser::parse(ParamMap& param_map)
{
    return parseInto(std::vector<ParamMap*>(1, &param_map), false);
}

bool ConfFileParser::parse(const std::vector<ParamMap*>& param_maps)
{
    return parseInto(param_maps, true);
}

bool ConfFileParser::parseInto(const std::vector<ParamMap*>& param_maps, bool report_unknown)
{
    M_rejected = 0;
    M_read_error.clear();

    // Cleared so that a non-zero value after a failed open does not stem from an earlier call.
    errno = 0;
    std::ifstream fin(M_file_path.c_str());
    if (!fin.is_open()) {
        const int err = errno;
        M_read_error = err != 0 ? std::strerror(err) : "cannot be opened";
        std::cerr << "***ERROR*** ConfFileParser. "
                  << "Failed to open config file [" << M_file_path << "]" << std::endl;
        return false;
    }

    std::string line;
    int line_count = 0;
    while (std::getline(fin, line)) {
        ++line_count;

        if (isCommentOrBlank(line)) {
            continue;
        }

        std::string::size_type pos = 0;
        if (!M_namespace.empty()) {
            pos = skipNamespace(line, M_namespace);
            if (pos == std::string::npos) {
                continue;
            }
        }

        // Searching from pos keeps the "::" of the namespace prefix from being taken for the
        // delimiter. Only the first one found is replaced: with ":=", "host=a:b" gives the value
        // "a:b".
        const std::string::size_type delim_pos = line.find_first_of(M_delimiters, pos);
        if (delim_pos != std::string::npos) {
            line[delim_pos] = ' ';
        }

        const std::string name = readWord(line, pos);
        // Lines with only a delimiter or a carriage return pass the blank check above and are
        // dropped here.
        if (name.empty()) {
            continue;
        }
        // Text after the second word is ignored, so "port 6000 # note" gives "6000". Without a
        // second word the value is empty, and analyze() decides whether to take it.
        const std::string value = readWord(line, pos);

        ParamPtr param;
        // Stops at the first group that knows the name; null entries are passed over.
        for (std::size_t i = 0; !param && i < param_maps.size(); ++i) {
            if (param_maps[i]) {
                param = param_maps[i]->findLongName(name);
            }
        }
        if (!param) {
            if (report_unknown) {
                std::cerr << "***WARNING*** ConfFileParser. Unknown option [" << name
                          << "] at line " << line_count << " of [" << M_file_path << "]"
                          << std::endl;
            }
            continue;
        }
        if (!param->analyze(value)) {
            std::cerr << "***ERROR*** ConfFileParser. "
                      << "Parse error at line " << line_count << " name=[" << name << "] value=["
                      << value << "]" << std::endl;
            std::cerr << "***ERROR*** ConfFileParser. Option [" << name << "] value [" << value
                      << "] at line " << line_count << " of [" << M_file_path << "]: expected "
                      << param->acceptedValues() << std::endl;
            ++M_rejected;
            continue;
        }
        param->setGiven();
    }

    // getline() ends the loop both at the end of the file and on a read error; eof() tells them
    // apart.
    if (!fin.eof()) {
        // a directory opens, then fails at the first read
        const int err = errno;
        M_read_error = err != 0 ? std::strerror(err) : "cannot be read";
        std::cerr << "***ERROR*** ConfFileParser. "
                  << "Parser did not reach the end of file. [" << M_file_path << "]" << std::endl;
        return false;
    }
    return true;
}

} // namespace brela
