/*
 * Keeps the program's arguments in a list, from which each parse() call removes the options its
 * group knows, along with their values. Options unknown to one group stay for a later call with
 * another. An option whose value is missing or rejected stays as well and is counted. The
 * positional arguments are rebuilt from the list after construction and after each parse, so
 * failed() finds leftover options by comparing the two sizes.
 */
#include <brela/param/cmd_line_parser.h>

#include <algorithm>
#include <iostream>
#include <iterator>

namespace brela {

namespace {

bool looksLikeOption(const std::string& arg)
{
    // A lone "-" is positional, but a bare "--" and a negative number such as "-5" count as
    // options.
    return arg.compare(0, 2, "--") == 0 || (arg.size() >= 2 && arg[0] == '-');
}

} // namespace

CmdLineParser::CmdLineParser(int argc, const char* const* argv)
    : M_rejected(0)
{
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) {
            continue;
        }
        const std::string arg(argv[i]);
        // Dropping a lone "=" lets "--name = value" be read as a name and its value.
        if (arg == "=") {
            continue;
        }

        const std::string::size_type eq_pos = arg.find('=');
        // Split only when an option has text on both sides of the "=": "--port=" and "x=1" stay
        // whole.
        if (eq_pos == std::string::npos || eq_pos == 0 || eq_pos == arg.size() - 1 || arg[0] != '-')
        {
            M_args.push_back(arg);
            continue;
        }

        // A quote before the "=" means the "=" belongs to a quoted value.
        const std::string::size_type q_pos = arg.find_first_of("\"'");
        // The first "=" splits, so "--a=b=c" becomes "--a" and "b=c".
        if (q_pos == std::string::npos || eq_pos < q_pos) {
            M_args.push_back(arg.substr(0, eq_pos));
            M_args.push_back(arg.substr(eq_pos + 1));
        }
        else {
            M_args.push_back(arg);
        }
    }
    updatePositionalOptions();
}

CmdLineParser::CmdLineParser(const std::list<std::string>& args)
    : M_args(args)
    , M_rejected(0)
{
    updatePositionalOptions();
}

bool CmdLineParser::parse(ParamMap& param_map)
{
    std::list<std::string>::iterator it = M_args.begin();
    while (it != M_args.end()) {
        std::string name;
        ParamPtr param;
        if (it->compare(0, 2, "--") == 0) {
            name = it->substr(2);
            if (!name.empty()) {
                param = param_map.findLongName(name);
            }
        }
        else if (it->size() >= 2 && (*it)[0] == '-') {
            // All the text after the dash is one name: "-abc" looks up "abc", not three switches.
            name = it->substr(1);
            param = param_map.findShortName(name);
        }
        else {
            ++it;
            continue;
        }

        // Only a bare "--" gets here without a name, as the short form needs a character after its
        // dash.
        if (name.empty()) {
            std::cerr << "***ERROR*** CmdLineParser. Empty parameter name" << std::endl;
            ++it;
            continue;
        }

        if (!param) {
            ++it;
            continue;
        }

        if (param->isSwitch()) {
            // A switch takes no value, so the argument after it is looked at on its own.
            param->analyze("");
            param->setGiven();
            it = M_args.erase(it);
            M_parsed_option_names.push_back(param->longName());
            continue;
        }

        // The option as typed, for the reports: "-p" or "--port".
        const std::string typed = *it;
        // The next argument is tried as the value even when it begins with a dash, so negative
        // numbers can be given.
        std::list<std::string>::iterator value_it = std::next(it);
        if (value_it == M_args.end()) {
            std::cerr << "***ERROR*** CmdLineParser. No value for [--" << name << "]" << std::endl;
            std::cerr << "***ERROR*** CmdLineParser. Option [" << typed
                      << "] without a value: expected " << param->acceptedValues() << std::endl;
            ++M_rejected;
            ++it;
            continue;
        }

        if (!param->analyze(*value_it)) {
            std::cerr << "***ERROR*** CmdLineParser. Invalid value. name=[" << name << "] value=["
                      << *value_it << "]" << std::endl;
            std::cerr << "***ERROR*** CmdLineParser. Option [" << typed << "] value [" << *value_it
                      << "]: expected " << param->acceptedValues() << std::endl;
            ++M_rejected;
            // Steps over the option only: the refused value is looked at next and may itself be an
            // option.
            ++it;
            continue;
        }

        param->setGiven();
        it = M_args.erase(it, std::next(value_it));
        M_parsed_option_names.push_back(param->longName());
    }

    updatePositionalOptions();
    return M_args.empty();
}

// Counts by long name, also for options typed in their short form; a repeated option counts each
// time.
int CmdLineParser::count(const std::string& option_name) const
{
    return static_cast<int>(
        std::count(M_parsed_option_names.begin(), M_parsed_option_names.end(), option_name));
}

bool CmdLineParser::failed() const
{
    return M_args.size() != M_positional_options.size();
}

std::ostream& CmdLineParser::print(std::ostream& os) const
{
    for (const std::string& arg : M_args) {
        os << arg << ' ';
    }
    return os << std::flush;
}

void CmdLineParser::updatePositionalOptions()
{
    M_positional_options.clear();
    for (const std::string& arg : M_args) {
        if (!looksLikeOption(arg)) {
            M_positional_options.push_back(arg);
        }
    }
}

} // namespace brela
