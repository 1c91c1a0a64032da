/*
 * Turns option text into values of variables owned by the caller, and prints those variables back
 * as help or as a list. Registration goes from a call on the Registrar through registerEntry,
 * which builds the entry kind chosen by the argument type, to ParamMap::add, which checks the
 * names before the entry can be found. A parser then looks the entry up by name and calls analyze,
 * which writes through the entry's raw pointer. The bound variables must therefore live as long as
 * the entries are used. Rejected text shows as a false result, not as an exception.
 */
#include <brela/param/param_map.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cassert>
#include <iostream>
#include <sstream>

namespace brela {

namespace {

// Reports carry the file name only, not the build machine's directory.
const char* baseName(const char* path)
{
    // The last slash wins: "a/b/c.cpp" yields "c.cpp", and a path without a slash comes back
    // whole. The result points into path and owns nothing.
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/') {
            base = p + 1;
        }
    }
    return base;
}

// Has to be a macro, because __LINE__ must expand where the report is written. It is a bare chain
// of <<, so it works only as an operand after a stream.
#define BRELA_SOURCE_LOCATION baseName(__FILE__) << ':' << __LINE__

// The match is exact and case-sensitive, so "True" is neither true nor false and the callers
// reject it. A word added here or in isFalse also belongs in BOOL_VALUES, which states the
// accepted list.
bool isTrue(const std::string& str)
{
    return str == "true" || str == "on" || str == "1" || str == "yes";
}

bool isFalse(const std::string& str)
{
    return str == "false" || str == "off" || str == "0" || str == "no";
}

const char* const BOOL_VALUES = "one of true, on, 1, yes, false, off, 0, no";

// The primary template has no definition, so ParamGeneric for a further type needs its own
// specialization here.
template<typename ValueType>
const char* acceptedText();
template<>
const char* acceptedText<int>()
{
    return "a whole number";
}
template<>
const char* acceptedText<double>()
{
    return "a number";
}
template<>
const char* acceptedText<std::string>()
{
    return "any text";
}

// The conversion of ParamGeneric, with its report of a text that is no number.
template<typename ValueType>
bool convert(const std::string& value_str, ValueType* value)
{
    // lexical_cast takes the whole text or throws: for int, "12x", " 12", "" and a number too
    // large all fail. The assignment follows the cast, so a throw leaves *value untouched.
    try {
        *value = boost::lexical_cast<ValueType>(value_str);
    }
    catch (const boost::bad_lexical_cast& e) {
        std::cerr << e.what() << "  [" << value_str << "]" << std::endl;
        return false;
    }
    return true;
}

const std::size_t HELP_MIN_WIDTH = 22;
const std::size_t HELP_MAX_LEN = 80;
const std::size_t HELP_MAX_PADDING = 74;

} // namespace

// A null description becomes an empty string, since building a std::string from a null pointer is
// undefined. "a value" stands until a derived constructor sets its own text.
ParamEntity::ParamEntity(const std::string& long_name, const std::string& short_name,
                         const char* description)
    : M_long_name(long_name)
    , M_short_name(short_name)
    , M_description(description ? description : "")
    , M_accepted_values("a value")
    , M_given(false)
{}

ParamEntity::~ParamEntity() = default;

std::ostream& ParamEntity::printFormat(std::ostream& os) const
{
    os << "--" << M_long_name;
    if (!M_short_name.empty()) {
        os << " [ -" << M_short_name << " ]";
    }
    return os << " <Value>";
}

BoolSwitch::BoolSwitch(bool* ptr)
    : M_value_ptr(ptr)
{
    assert(ptr);
}

template<typename ValueType>
ParamGeneric<ValueType>::ParamGeneric(const std::string& long_name, const std::string& short_name,
                                      ValueType* value_ptr, const char* description)
    : ParamEntity(long_name, short_name, description)
    , M_value_ptr(value_ptr)
{
    assert(value_ptr);
    setAcceptedValues(acceptedText<ValueType>());
}

template<typename ValueType>
bool ParamGeneric<ValueType>::analyze(const std::string& value_str)
{
    return convert(value_str, M_value_ptr);
}

template<typename ValueType>
std::ostream& ParamGeneric<ValueType>::printValue(std::ostream& os) const
{
    return os << *M_value_ptr;
}

// Takes any text, even an empty one, and keeps quotes that are part of it. A parser has to strip
// the quotes that printValue adds, as RCSSParamParser does with cleanString.
template<>
bool ParamGeneric<std::string>::analyze(const std::string& value_str)
{
    *M_value_ptr = value_str;
    return true;
}

template<>
std::ostream& ParamGeneric<std::string>::printValue(std::ostream& os) const
{
    return os << '"' << *M_value_ptr << '"';
}

// The members are defined in this source, so other sources link against these instantiations. A
// further ValueType needs a line here and an extern one in the header.
template class ParamGeneric<int>;
template class ParamGeneric<double>;
template class ParamGeneric<std::string>;

ParamGeneric<bool>::ParamGeneric(const std::string& long_name, const std::string& short_name,
                                 bool* value_ptr, const char* description)
    : ParamEntity(long_name, short_name, description)
    , M_negate(false)
    , M_value_ptr(value_ptr)
{
    assert(value_ptr);
    setAcceptedValues(BOOL_VALUES);
}

ParamGeneric<bool>::ParamGeneric(const std::string& long_name, const std::string& short_name,
                                 const NegateBool& value, const char* description)
    : ParamEntity(long_name, short_name, description)
    , M_negate(true)
    , M_value_ptr(value.ptr())
{
    assert(M_value_ptr);
    setAcceptedValues(BOOL_VALUES);
}

bool ParamGeneric<bool>::analyze(const std::string& value_str)
{
    // An empty text is no value for this kind, unlike ParamSwitch, where it means on.
    if (value_str.empty()) {
        return false;
    }

    if (isTrue(value_str)) {
        *M_value_ptr = true;
    }
    else if (isFalse(value_str)) {
        *M_value_ptr = false;
    }
    else {
        std::cerr << BRELA_SOURCE_LOCATION << " ***ERROR*** Unexpected value string: type bool. ["
                  << value_str << "]" << std::endl;
        return false;
    }

    // Reached only after a fresh value was stored, so the flip never acts on an old one. With
    // NegateBool, "on" ends up as false and "no" as true.
    if (M_negate) {
        *M_value_ptr = !*M_value_ptr;
    }
    return true;
}

std::ostream& ParamGeneric<bool>::printValue(std::ostream& os) const
{
    // Undoes the negation, so the output is what the user would write: a variable holding false
    // under NegateBool prints as true, and analyzing "true" stores false again.
    return os << std::boolalpha << (M_negate ? !*M_value_ptr : *M_value_ptr);
}

ParamSwitch::ParamSwitch(const std::string& long_name, const std::string& short_name,
                         bool* value_ptr, const char* description)
    : ParamEntity(long_name, short_name, description)
    , M_negate(false)
    , M_value_ptr(value_ptr)
{
    assert(value_ptr);
    setAcceptedValues(std::string("nothing, or ") + BOOL_VALUES);
}

ParamSwitch::ParamSwitch(const std::string& long_name, const std::string& short_name,
                         const NegateSwitch& value, const char* description)
    : ParamEntity(long_name, short_name, description)
    , M_negate(true)
    , M_value_ptr(value.ptr())
{
    assert(M_value_ptr);
    setAcceptedValues(std::string("nothing, or ") + BOOL_VALUES);
}

bool ParamSwitch::analyze(const std::string& value_str)
{
    // An empty text, the option given without a value, counts as on. With NegateSwitch it thus
    // stores false, and "off" stores true.
    if (value_str.empty() || isTrue(value_str)) {
        *M_value_ptr = true;
    }
    else if (isFalse(value_str)) {
        *M_value_ptr = false;
    }
    else {
        std::cerr << BRELA_SOURCE_LOCATION << " ***ERROR*** Unexpected value string: type switch. ["
                  << value_str << "]" << std::endl;
        return false;
    }

    if (M_negate) {
        *M_value_ptr = !*M_value_ptr;
    }
    return true;
}

std::ostream& ParamSwitch::printFormat(std::ostream& os) const
{
    os << "--" << longName();
    if (!shortName().empty()) {
        os << " [ -" << shortName() << " ]";
    }
    return os;
}

std::ostream& ParamSwitch::printValue(std::ostream& os) const
{
    // Shown from the user's side: a negated switch whose variable is true prints "off".
    const bool value = M_negate ? !*M_value_ptr : *M_value_ptr;
    return os << (value ? "on" : "off");
}

ParamIntRange::ParamIntRange(const std::string& long_name, const std::string& short_name,
                             const IntRange& range, const char* description)
    : ParamEntity(long_name, short_name, description)
    , M_range(range)
{
    assert(range.ptr());
    std::ostringstream os;
    os << "a whole number from " << range.min() << " to " << range.max();
    setAcceptedValues(os.str());
}

bool ParamIntRange::analyze(const std::string& value_str)
{
    // A local takes the conversion, so the bound variable is written only once both bounds have
    // passed. With a range of 1 to 65535, "65535" is stored, "65536" converts but is refused, and
    // "abc" stops at convert before the bounds are compared.
    int value = 0;
    if (!convert(value_str, &value) || value < M_range.min() || M_range.max() < value) {
        return false;
    }
    *M_range.ptr() = value;
    return true;
}

std::ostream& ParamIntRange::printValue(std::ostream& os) const
{
    return os << *M_range.ptr();
}

// Keeps only the address. ParamMap builds its registrar from *this before its other members exist,
// so nothing may be called on the map here.
ParamMap::Registrar::Registrar(ParamMap& pmap)
    : M_param_map(&pmap)
{}

namespace {

// Refuses a null binding before an entry (which asserts on it) is made.
template<typename Entry, typename Value>
ParamMap::Registrar& registerEntry(ParamMap& param_map, ParamMap::Registrar& registrar,
                                   const std::string& long_name, const std::string& short_name,
                                   const void* checked_ptr, const Value& value,
                                   const char* description)
{
    // checked_ptr is the variable's address, passed apart from value because value may be a
    // wrapper such as NegateBool or IntRange. A refusal still returns the registrar, so the rest
    // of a chained registration goes on.
    if (!checked_ptr) {
        std::cerr << "***ERROR*** detected null pointer for the option " << long_name << std::endl;
        return registrar;
    }
    // The ParamPtr owns the entry at once, so one that add refuses is deleted with it.
    param_map.add(ParamPtr(new Entry(long_name, short_name, value, description)));
    return registrar;
}

} // namespace

// Returning the registrar allows chaining: add()("a", "", &x)("b", "", &y) registers both. The
// type of the third argument selects the overload and with it the entry kind.
ParamMap::Registrar& ParamMap::Registrar::operator()(const std::string& long_name,
                                                     const std::string& short_name, int* value,
                                                     const char* description)
{
    return registerEntry<ParamGeneric<int>>(*M_param_map, *this, long_name, short_name, value,
                                            value, description);
}

ParamMap::Registrar& ParamMap::Registrar::operator()(const std::string& long_name,
                                                     const std::string& short_name, double* value,
                                                     const char* description)
{
    return registerEntry<ParamGeneric<double>>(*M_param_map, *this, long_name, short_name, value,
                                               value, description);
}

ParamMap::Registrar& ParamMap::Registrar::operator()(const std::string& long_name,
                                                     const std::string& short_name, bool* value,
                                                     const char* description)
{
    return registerEntry<ParamGeneric<bool>>(*M_param_map, *this, long_name, short_name, value,
                                             value, description);
}

ParamMap::Registrar& ParamMap::Registrar::operator()(const std::string& long_name,
                                                     const std::string& short_name,
                                                     std::string* value, const char* description)
{
    return registerEntry<ParamGeneric<std::string>>(*M_param_map, *this, long_name, short_name,
                                                    value, value, description);
}

// Hands on the wrapper itself, not its pointer, because its type selects the ParamGeneric<bool>
// constructor that sets M_negate.
ParamMap::Registrar& ParamMap::Registrar::operator()(const std::string& long_name,
                                                     const std::string& short_name,
                                                     const NegateBool& value,
                                                     const char* description)
{
    return registerEntry<ParamGeneric<bool>>(*M_param_map, *this, long_name, short_name,
                                             value.ptr(), value, description);
}

// The wrapper is opened here: its type has already selected this overload, and ParamSwitch takes a
// plain bool* for a switch that is not negated.
ParamMap::Registrar& ParamMap::Registrar::operator()(const std::string& long_name,
                                                     const std::string& short_name,
                                                     const BoolSwitch& value,
                                                     const char* description)
{
    return registerEntry<ParamSwitch>(*M_param_map, *this, long_name, short_name, value.ptr(),
                                      value.ptr(), description);
}

ParamMap::Registrar& ParamMap::Registrar::operator()(const std::string& long_name,
                                                     const std::string& short_name,
                                                     const NegateSwitch& value,
                                                     const char* description)
{
    return registerEntry<ParamSwitch>(*M_param_map, *this, long_name, short_name, value.ptr(),
                                      value, description);
}

ParamMap::Registrar& ParamMap::Registrar::operator()(const std::string& long_name,
                                                     const std::string& short_name,
                                                     const IntRange& value, const char* description)
{
    return registerEntry<ParamIntRange>(*M_param_map, *this, long_name, short_name, value.ptr(),
                                        value, description);
}

ParamMap::ParamMap()
    : M_registrar(*this)
{}

ParamMap::ParamMap(const std::string& group_name)
    : M_registrar(*this)
    , M_group_name(group_name)
{}

// Each refusal returns before the containers are touched, so a bad entry leaves the map as it was.
// The registrar comes back either way, so the result does not tell whether the entry was taken.
ParamMap::Registrar& ParamMap::add(ParamPtr param)
{
    if (!param) {
        std::cerr << BRELA_SOURCE_LOCATION << " ***ERROR*** ParamMap::add(). "
                  << "detected null ParamPtr." << std::endl;
        return M_registrar;
    }

    const std::string& long_name = param->longName();
    const std::string& short_name = param->shortName();

    if (long_name.empty()) {
        std::cerr << BRELA_SOURCE_LOCATION << " ***ERROR*** ParamMap::add(). "
                  << "Empty parameter name! parameter was not registered." << std::endl;
        return M_registrar;
    }

    if (long_name.find('=') != std::string::npos || short_name.find('=') != std::string::npos) {
        std::cerr << " ***ERROR*** "
                  << " the option name [" << long_name << "] or [" << short_name
                  << "] contains an illegal character '='." << std::endl;
        return M_registrar;
    }

    if (long_name == "-" || short_name == "-") {
        std::cerr << " ***ERROR*** "
                  << " '-' cannot be used as the option name." << std::endl;
        return M_registrar;
    }

    // Long and short names live in separate maps, so a long "v" and a short "v" may coexist. A
    // clash in either refuses the whole entry, which keeps the maps and the list in step.
    if (M_long_name_map.find(long_name) != M_long_name_map.end() ||
        (!short_name.empty() && M_short_name_map.find(short_name) != M_short_name_map.end()))
    {
        std::cerr << " ***ERROR*** "
                  << " the option name [" << long_name << "] or [" << short_name
                  << "] has already been registered." << std::endl;
        return M_registrar;
    }

    // The list keeps registration order for printing, the maps serve lookup, and all share one
    // entry. An empty short name is not indexed, so many entries can go without one.
    M_parameters.push_back(param);
    M_long_name_map[long_name] = param;
    if (!short_name.empty()) {
        M_short_name_map[short_name] = param;
    }
    return M_registrar;
}

void ParamMap::remove(const std::string& long_name)
{
    M_parameters.erase(
        std::remove_if(M_parameters.begin(), M_parameters.end(), LongNamePredicate(long_name)),
        M_parameters.end());

    std::map<std::string, ParamPtr>::iterator it = M_long_name_map.find(long_name);
    if (it == M_long_name_map.end()) {
        return;
    }
    // The short name has to go first, since it is read through the long-name entry. Once that is
    // erased, the object itself may be gone.
    if (!it->second->shortName().empty()) {
        M_short_name_map.erase(it->second->shortName());
    }
    M_long_name_map.erase(it);
}

// An unknown name gives a null ParamPtr, which the caller must test. Looking up with find avoids
// the empty entry that operator[] would insert.
ParamPtr ParamMap::findLongName(const std::string& long_name)
{
    std::map<std::string, ParamPtr>::const_iterator it = M_long_name_map.find(long_name);
    return it != M_long_name_map.end() ? it->second : ParamPtr();
}

ParamPtr ParamMap::findShortName(const std::string& short_name)
{
    std::map<std::string, ParamPtr>::const_iterator it = M_short_name_map.find(short_name);
    return it != M_short_name_map.end() ? it->second : ParamPtr();
}

std::ostream& ParamMap::printHelp(std::ostream& os, bool with_default) const
{
    os << '\n';
    if (!M_group_name.empty()) {
        os << ' ' << M_group_name << ":\n";
    }

    std::vector<std::string> entry_texts;
    entry_texts.reserve(M_parameters.size());
    std::size_t longest = HELP_MIN_WIDTH;
    for (const ParamPtr& param : M_parameters) {
        std::ostringstream entry;
        entry << "  ";
        param->printFormat(entry);
        // The value is read from the bound variable now, so it is the default only while nothing
        // has been parsed into it.
        if (with_default) {
            entry << " (=";
            param->printValue(entry);
            entry << ")";
        }
        entry_texts.push_back(entry.str());
        longest = std::max(longest, entry_texts.back().size());
    }

    // One more than the widest text, so the padding below is at least 1 and the unsigned
    // subtraction cannot wrap. If "  --port [ -p ] <Value>" with its 23 characters is the widest,
    // the width is 24; if no text exceeds 22, it is 23.
    const std::size_t width = longest + 1;
    const std::string indent(width, ' ');

    std::vector<std::string> words;
    for (std::size_t i = 0; i < M_parameters.size(); ++i) {
        const std::string& text = entry_texts[i];
        const std::string& description = M_parameters[i]->description();
        os << text;
        if (!description.empty()) {
            const std::size_t padding = width - text.size();
            os << std::string(padding, ' ');
            if (padding > HELP_MAX_PADDING) {
                os << '\n';
            }

            // Any whitespace splits, so a newline in a description prints as a space. With
            // compression off, a double space yields an empty word, which keeps the extra space.
            boost::split(words, description, boost::is_space(), boost::token_compress_off);
            std::size_t cur_pos = width;
            for (const std::string& word : words) {
                // The first test leaves a word that starts a line where it is, so an overlong one
                // causes no empty line. At cur_pos 75 a five-letter word ends at 80 and stays,
                // while a six-letter one wraps.
                if (cur_pos > width && cur_pos + word.size() > HELP_MAX_LEN) {
                    os << '\n' << indent;
                    cur_pos = width;
                }
                os << word << ' ';
                cur_pos += word.size() + 1;
            }
        }
        os << '\n';
    }
    return os << std::flush;
}

// Follows registration order, and each value takes its entry's own form: text in quotes, switches
// as on or off.
std::ostream& ParamMap::printValues(std::ostream& os) const
{
    for (const ParamPtr& param : M_parameters) {
        os << param->longName() << '\t';
        param->printValue(os);
        os << '\n';
    }
    return os << std::flush;
}

ParamParser::~ParamParser() = default;

} // namespace brela
