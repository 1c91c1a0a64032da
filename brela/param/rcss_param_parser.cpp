// -*-c++-*-

#include <brela/param/rcss_param_parser.h>

#include <cstdio>
#include <iostream>
#include <sstream>

namespace brela {

namespace {

const char* const ERROR_HEAD = "***ERROR*** RCSSParamParser. ";

} // namespace

// The message is taken apart once, here; parse only applies the stored pairs. A damaged message
// leaves none, so parse then returns false.
RCSSParamParser::RCSSParamParser(const char* msg)
{
    if (!init(msg)) {
        // all or nothing: a damaged message must not apply the pairs before the damage
        M_str_pairs.clear();
    }
}

bool RCSSParamParser::init(const char* msg)
{
    if (!msg) {
        std::cerr << ERROR_HEAD << "Failed to parse parameter type name. " << std::endl;
        return false;
    }

    // %31s leaves room for the terminator. %n does not count in the result, so 1 means that the
    // name was read, and n_read then tells where the search for pairs starts.
    char name_buf[32];
    int n_read = 0;
    if (std::sscanf(msg, " ( %31s %n", name_buf, &n_read) != 1) {
        std::cerr << ERROR_HEAD << "Failed to parse parameter type name. " << msg << std::endl;
        return false;
    }
    M_param_name = name_buf;

    const std::string str(msg);
    std::string::size_type pos = static_cast<std::string::size_type>(n_read);

    // Takes one pair per round and succeeds when no '(' is left. In (conf (size 14) (title "a b"))
    // the first round stores size with 14 and the second title with a b; closing parentheses are
    // passed over by the search for the next '('.
    while (true) {
        const std::string::size_type open_paren = str.find('(', pos);
        if (open_paren == std::string::npos) {
            return true;
        }

        const std::string::size_type space = str.find(' ', open_paren);
        if (space == std::string::npos) {
            std::cerr << ERROR_HEAD << "Failed to parse parameter name. " << msg << std::endl;
            return false;
        }
        std::string name = str.substr(open_paren + 1, space - open_paren - 1);

        const std::string::size_type end = str.find_first_of(")\"", space);
        if (end == std::string::npos) {
            std::cerr << ERROR_HEAD << "Failed to parse parameter value for [" << name << "] in "
                      << msg << std::endl;
            return false;
        }

        std::string value;
        // A quoted value runs to the next double quote, so it may hold spaces and parentheses. Its
        // quotes are kept here for cleanString to strip.
        if (str[end] == '"') {
            const std::string::size_type closing_quote = str.find('"', end + 1);
            if (closing_quote == std::string::npos) {
                std::cerr << ERROR_HEAD << "Failed to parse string parameter value for [" << name
                          << "] in " << msg << std::endl;
                return false;
            }
            value = str.substr(end, closing_quote - end + 1);
            pos = closing_quote + 1;
        }
        else {
            value = str.substr(space + 1, end - space - 1);
            pos = end;
        }

        M_str_pairs.emplace_back(std::move(name), cleanString(std::move(value)));
    }
}

std::string RCSSParamParser::cleanString(std::string str)
{
    if (str.empty()) {
        return str;
    }

    const char quote = str.front();
    if (quote != '\'' && quote != '"') {
        return str;
    }
    if (str.back() != quote) {
        return str;
    }

    // a lone quote character is both the opening and the closing one
    str = (str.size() < 2 ? std::string() : str.substr(1, str.size() - 2));

    // Only the quote character that enclosed the text is unescaped. Each replacement shortens the
    // string, so the loop ends although it searches from the start again.
    const char escaped[] = {'\\', quote, '\0'};
    std::string::size_type p;
    while ((p = str.find(escaped)) != std::string::npos) {
        str.replace(p, 2, 1, quote);
    }
    return str;
}

bool RCSSParamParser::parse(ParamMap& param_map)
{
    if (M_str_pairs.empty()) {
        return false;
    }

    for (const std::pair<std::string, std::string>& pair : M_str_pairs) {
        ParamPtr param = param_map.findLongName(pair.first);
        if (!param || !param->analyze(pair.second)) {
            std::cerr << ERROR_HEAD << "unknown parameter name or invalid value. name=["
                      << pair.first << "] value=[" << pair.second << "]" << std::endl;
        }
    }
    // True means that the message held pairs, not that all were taken: a refused pair is reported
    // and the others still apply.
    return true;
}

// Writes the form that RCSSParamParser reads, sorted by long name. The space after param_name is
// needed, as %31s would otherwise run on into the first pair.
std::string toParamMessage(const std::string& param_name, const ParamMap& param_map)
{
    std::ostringstream os;
    os << '(' << param_name << ' ';
    for (const auto& entry : param_map.longNameMap()) {
        os << '(' << entry.first << ' ';
        entry.second->printValue(os);
        os << ')';
    }
    os << ')';
    return os.str();
}

} // namespace brela
