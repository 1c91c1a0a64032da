// Fills option groups from the program's arguments. Each group's parse removes what it
// recognises, so the arguments left at the end are positional or unsupported.

#ifndef BRELA_PARAM_CMD_LINE_PARSER_H
#define BRELA_PARAM_CMD_LINE_PARSER_H

#include <brela/param/param_map.h>

#include <list>
#include <ostream>
#include <string>
#include <vector>

namespace brela {

class CmdLineParser : public ParamParser
{
private:
    std::list<std::string> M_args;
    std::vector<std::string> M_positional_options;
    std::vector<std::string> M_parsed_option_names;
    int M_rejected;

public:
    // Skips the program name and splits "--name=value" into two arguments.
    CmdLineParser(int argc, const char* const* argv);
    // Takes the texts as they are.
    explicit CmdLineParser(const std::list<std::string>& args);

    // True when no argument at all is left.
    bool parse(ParamMap& param_map) override;

    int count(const std::string& option_name) const;
    bool failed() const;
    //! How many option values the parse calls could not take: rejected or missing. A program
    //! should not go on with the defaults that stand in for them.
    int rejected() const { return M_rejected; }
    std::ostream& print(std::ostream& os) const;

    const std::list<std::string>& args() const { return M_args; }
    const std::vector<std::string>& positionalOptions() const { return M_positional_options; }
    const std::vector<std::string>& parsedOptionNames() const { return M_parsed_option_names; }

private:
    void updatePositionalOptions();
};

} // namespace brela

#endif
