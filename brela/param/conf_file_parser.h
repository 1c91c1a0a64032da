// Fills option groups from a configuration file: one "name value" pair a line.

#ifndef BRELA_PARAM_CONF_FILE_PARSER_H
#define BRELA_PARAM_CONF_FILE_PARSER_H

#include <brela/param/param_map.h>

#include <string>
#include <vector>

namespace brela {

class ConfFileParser : public ParamParser
{
private:
    std::string M_file_path;
    std::string M_delimiters;
    std::string M_namespace;
    int M_rejected;
    std::string M_read_error;

public:
    // Each character of delim may separate a name from its value. A non-empty name_space
    // restricts the parse to lines that begin with "name_space::".
    explicit ConfFileParser(const std::string& file_path,
                            const std::string& delim = ":=", const std::string& name_space = "");

    /*!
      Reads the file into one group. A name the group does not know is passed over silently:
      another group may take it. False when the file cannot be opened or read to its end; bad
      values are reported with their line and skipped.
    */
    bool parse(ParamMap& param_map) override;

    /*!
      Reads the file into several groups at once: each name goes to the first group that knows
      it, and a name that none knows is reported as a warning with the file and the line. The
      result is that of parse(ParamMap&).
    */
    bool parse(const std::vector<ParamMap*>& param_maps);

    //! values the last parse rejected (each reported with its line)
    int rejected() const { return M_rejected; }
    //! the system's reason when the last parse could not open or read the file; empty otherwise
    const std::string& readError() const { return M_read_error; }

private:
    bool parseInto(const std::vector<ParamMap*>& param_maps, bool report_unknown);
};

} // namespace brela

#endif
