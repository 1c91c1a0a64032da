// Fills an option group from a configuration file: one "name value" pair a line.

#ifndef BRELA_PARAM_CONF_FILE_PARSER_H
#define BRELA_PARAM_CONF_FILE_PARSER_H

#include <brela/param/param_map.h>

#include <string>

namespace brela {

class ConfFileParser : public ParamParser
{
private:
    std::string M_file_path;
    std::string M_delimiters;
    std::string M_namespace;

public:
    // Each character of delim may separate a name from its value. A non-empty name_space
    // restricts the parse to lines that begin with "name_space::".
    explicit ConfFileParser(const std::string& file_path,
                            const std::string& delim = ":=", const std::string& name_space = "");

    // False only when the file cannot be opened; bad lines are reported and skipped.
    bool parse(ParamMap& param_map) override;
};

} // namespace brela

#endif
