// -*-c++-*-

#ifndef BRELA_UTIL_READ_VALUE_H
#define BRELA_UTIL_READ_VALUE_H

#include <istream>

namespace brela {
namespace detail {

/*!
  \brief reads one white-space separated value of a positional message into a field.

  The field changes only when the value was read: a failed extraction would otherwise store 0
  (or a limit) in it, and a message cut short would silently reset what it did not carry.
*/
template<typename T>
bool readValue(std::istream& is, T* field)
{
    T value{};
    if (!(is >> value)) {
        return false;
    }
    *field = value;
    return true;
}

} // namespace detail
} // namespace brela

#endif
