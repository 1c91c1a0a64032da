/*
 * Converts option text to an unsigned variable and reports refused text on std::cerr; whether a
 * value has been taken decides what printValue shows.
 */
#include <brela/param/param_unsigned.h>

#include <boost/lexical_cast.hpp>

#include <iostream>
#include <limits>
#include <string>
#include <typeinfo>

namespace brela {

ParamUnsigned::ParamUnsigned(const std::string& long_name, const std::string& short_name,
                             unsigned* value_ptr, const char* description,
                             const std::string& unset_text)
    : ParamEntity(long_name, short_name, description)
    , M_value_ptr(value_ptr)
    , M_unset_text(unset_text)
    , M_given(false)
{
    setAcceptedValues("a whole number from 0 to " +
                      std::to_string(std::numeric_limits<unsigned>::max()));
}

bool ParamUnsigned::analyze(const std::string& value_str)
{
    // Digits only: the stream conversion behind lexical_cast would take "-1" as the largest
    // value.
    bool ok = !value_str.empty() && value_str.find_first_not_of("0123456789") == std::string::npos;
    unsigned value = 0;
    if (ok) {
        // Digits alone do not bound the size: with a 32-bit unsigned, "4294967296" passes the
        // check above and throws here.
        try {
            value = boost::lexical_cast<unsigned>(value_str);
        }
        catch (const boost::bad_lexical_cast&) {
            ok = false;
        }
    }
    if (!ok) {
        // Built only for its what() text, so that both kinds of refusal read like the one from
        // ParamGeneric.
        const boost::bad_lexical_cast failure(typeid(std::string), typeid(unsigned));
        std::cerr << failure.what() << "  [" << value_str << "]" << std::endl;
        return false;
    }
    *M_value_ptr = value;
    M_given = true;
    return true;
}

std::ostream& ParamUnsigned::printValue(std::ostream& os) const
{
    // Once analyze has succeeded the number itself is shown, even 0; before that a non-empty unset
    // text stands in for it.
    if (!M_given && !M_unset_text.empty()) {
        return os << M_unset_text;
    }
    return os << *M_value_ptr;
}

} // namespace brela
