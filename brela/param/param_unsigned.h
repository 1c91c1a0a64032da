// An option whose value is a whole number from 0 to the largest unsigned value.

#ifndef BRELA_PARAM_PARAM_UNSIGNED_H
#define BRELA_PARAM_PARAM_UNSIGNED_H

#include <brela/param/param_map.h>

#include <ostream>
#include <string>

namespace brela {

/*!
  An option holding a whole number from 0 to the largest unsigned value. Anything else (a
  sign, a fraction, too many digits) is reported like a rejected number of any other option.
  Until a value is given, help shows unset_text in place of the number when it is not empty.
*/
class ParamUnsigned : public ParamEntity
{
private:
    unsigned* M_value_ptr;
    std::string M_unset_text;
    bool M_given;

public:
    ParamUnsigned(const std::string& long_name, const std::string& short_name, unsigned* value_ptr,
                  const char* description, const std::string& unset_text);

    bool analyze(const std::string& value_str) override;
    std::ostream& printValue(std::ostream& os) const override;
};

} // namespace brela

#endif
