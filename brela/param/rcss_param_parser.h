// -*-c++-*-

#ifndef BRELA_PARAM_RCSS_PARAM_PARSER_H
#define BRELA_PARAM_RCSS_PARAM_PARSER_H

#include <brela/param/param_map.h>

#include <string>
#include <utility>
#include <vector>

namespace brela {

/*!
  \brief reader of the server's named-parameter messages, "(server_param (name value)...)".

  The constructor splits the message into (name, value) texts; parse() hands each value to the
  entry of the same long name. A message with any split error yields no pairs at all, so a
  damaged message never applies a prefix of itself.
*/
class RCSSParamParser : public ParamParser
{
private:
    //! the message's type name, e.g. server_param
    std::string M_param_name;
    //! (name, unquoted value) in message order
    std::vector<std::pair<std::string, std::string>> M_str_pairs;

public:
    explicit RCSSParamParser(const char* msg);

    ~RCSSParamParser() override = default;

    /*!
      \brief applies the pairs to the map's entries
      \return false only when there is nothing to apply
    */
    bool parse(ParamMap& param_map) override;

private:
    bool init(const char* msg);
    std::string cleanString(std::string str);
};

/*!
  \brief writes the map's values in the form RCSSParamParser reads, "(param_name (name value)...)",
  in long-name order.
*/
std::string toParamMessage(const std::string& param_name, const ParamMap& param_map);

} // namespace brela

#endif
