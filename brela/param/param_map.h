// Registry of named option bindings: each entry binds a variable owned elsewhere to a long
// name (and optionally a short name) so that generic parsers can set it from text.

#ifndef BRELA_PARAM_PARAM_MAP_H
#define BRELA_PARAM_PARAM_MAP_H

#include <boost/shared_ptr.hpp>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace brela {

class ParamEntity
{
private:
    std::string M_long_name;
    std::string M_short_name;
    std::string M_description;
    std::string M_accepted_values;
    bool M_given;

public:
    ParamEntity(const std::string& long_name, const std::string& short_name,
                const char* description = "");
    virtual ~ParamEntity();

    const std::string& longName() const { return M_long_name; }
    const std::string& shortName() const { return M_short_name; }
    const std::string& description() const { return M_description; }

    //! What the option takes, for the report of a rejected value: "a whole number from 1 to
    //! 65535". Each kind of entry sets its own; an owner may state it more precisely.
    const std::string& acceptedValues() const { return M_accepted_values; }
    void setAcceptedValues(const std::string& text) { M_accepted_values = text; }

    //! Whether a parser has taken a value for it (from the command line or a file), so that an
    //! owner can tell a given value from its default.
    bool given() const { return M_given; }
    void setGiven() { M_given = true; }

    // Tells the command-line parser that no value text follows the option.
    virtual bool isSwitch() const { return false; }

    // Stores the converted text in the bound variable, or reports and leaves it unchanged.
    virtual bool analyze(const std::string& value_str) = 0;

    virtual std::ostream& printFormat(std::ostream& os) const;
    virtual std::ostream& printValue(std::ostream& os) const = 0;
};

typedef boost::shared_ptr<ParamEntity> ParamPtr;

// Selects a negated on/off value entry at registration.
class NegateBool
{
private:
    bool* M_value_ptr;

public:
    explicit NegateBool(bool* ptr)
        : M_value_ptr(ptr)
    {}
    bool* ptr() const { return M_value_ptr; }
};

// Selects a switch entry (no value text on the command line) at registration.
class BoolSwitch
{
private:
    bool* M_value_ptr;

public:
    explicit BoolSwitch(bool* ptr);
    bool* ptr() const { return M_value_ptr; }
};

// Selects a whole-number entry that takes only values from min to max, at registration.
class IntRange
{
private:
    int* M_value_ptr;
    int M_min;
    int M_max;

public:
    IntRange(int* ptr, int min, int max)
        : M_value_ptr(ptr)
        , M_min(min)
        , M_max(max)
    {}
    int* ptr() const { return M_value_ptr; }
    int min() const { return M_min; }
    int max() const { return M_max; }
};

// Selects a negated switch entry at registration.
class NegateSwitch
{
private:
    bool* M_value_ptr;

public:
    explicit NegateSwitch(bool* ptr)
        : M_value_ptr(ptr)
    {}
    bool* ptr() const { return M_value_ptr; }
};

// Entry for int, double and std::string variables.
template<typename ValueType>
class ParamGeneric : public ParamEntity
{
private:
    ValueType* M_value_ptr;

public:
    ParamGeneric(const std::string& long_name, const std::string& short_name, ValueType* value_ptr,
                 const char* description = "");

    bool analyze(const std::string& value_str) override;
    std::ostream& printValue(std::ostream& os) const override;
};

template<>
class ParamGeneric<bool> : public ParamEntity
{
private:
    bool M_negate;
    bool* M_value_ptr;

public:
    ParamGeneric(const std::string& long_name, const std::string& short_name, bool* value_ptr,
                 const char* description = "");
    ParamGeneric(const std::string& long_name, const std::string& short_name,
                 const NegateBool& value, const char* description = "");

    bool analyze(const std::string& value_str) override;
    std::ostream& printValue(std::ostream& os) const override;
};

// Text is stored as it stands and printed between double quotes.
template<>
bool ParamGeneric<std::string>::analyze(const std::string& value_str);
template<>
std::ostream& ParamGeneric<std::string>::printValue(std::ostream& os) const;

extern template class ParamGeneric<int>;
extern template class ParamGeneric<double>;
extern template class ParamGeneric<std::string>;

// A whole number that must lie in a range; a value outside it is rejected and leaves the
// variable as it was.
class ParamIntRange : public ParamEntity
{
private:
    IntRange M_range;

public:
    ParamIntRange(const std::string& long_name, const std::string& short_name,
                  const IntRange& range, const char* description = "");

    bool analyze(const std::string& value_str) override;
    std::ostream& printValue(std::ostream& os) const override;
};

class ParamSwitch : public ParamEntity
{
private:
    bool M_negate;
    bool* M_value_ptr;

public:
    ParamSwitch(const std::string& long_name, const std::string& short_name, bool* value_ptr,
                const char* description = "");
    ParamSwitch(const std::string& long_name, const std::string& short_name,
                const NegateSwitch& value, const char* description = "");

    bool isSwitch() const override { return true; }
    bool analyze(const std::string& value_str) override;
    std::ostream& printFormat(std::ostream& os) const override;
    std::ostream& printValue(std::ostream& os) const override;
};

class ParamMap
{
public:
    class Registrar
    {
    private:
        ParamMap* M_param_map;

    public:
        explicit Registrar(ParamMap& pmap);

        Registrar& operator()(const std::string& long_name, const std::string& short_name,
                              int* value, const char* description = "");
        Registrar& operator()(const std::string& long_name, const std::string& short_name,
                              double* value, const char* description = "");
        Registrar& operator()(const std::string& long_name, const std::string& short_name,
                              bool* value, const char* description = "");
        Registrar& operator()(const std::string& long_name, const std::string& short_name,
                              std::string* value, const char* description = "");
        Registrar& operator()(const std::string& long_name, const std::string& short_name,
                              const NegateBool& value, const char* description = "");
        Registrar& operator()(const std::string& long_name, const std::string& short_name,
                              const BoolSwitch& value, const char* description = "");
        Registrar& operator()(const std::string& long_name, const std::string& short_name,
                              const NegateSwitch& value, const char* description = "");
        Registrar& operator()(const std::string& long_name, const std::string& short_name,
                              const IntRange& value, const char* description = "");
    };

private:
    Registrar M_registrar;
    std::string M_group_name;
    std::vector<ParamPtr> M_parameters;
    std::map<std::string, ParamPtr> M_long_name_map;
    std::map<std::string, ParamPtr> M_short_name_map;

public:
    ParamMap();
    explicit ParamMap(const std::string& group_name);

    // The registrar points back at this map, so a copy would add to the wrong one.
    ParamMap(const ParamMap&) = delete;
    ParamMap& operator=(const ParamMap&) = delete;

    const std::string& groupName() const { return M_group_name; }
    const std::vector<ParamPtr>& parameters() const { return M_parameters; }

    Registrar& add() { return M_registrar; }
    Registrar& add(ParamPtr param);

    void remove(const std::string& long_name);

    ParamPtr findLongName(const std::string& long_name);
    ParamPtr findShortName(const std::string& short_name);

    const std::map<std::string, ParamPtr>& longNameMap() const { return M_long_name_map; }

    std::ostream& printHelp(std::ostream& os, bool with_default) const;
    std::ostream& printValues(std::ostream& os) const;
};

class LongNamePredicate
{
private:
    std::string M_long_name;

public:
    explicit LongNamePredicate(const std::string& long_name)
        : M_long_name(long_name)
    {}

    bool operator()(const ParamPtr& param) const
    {
        return param && param->longName() == M_long_name;
    }
};

// Fills a ParamMap from some text source; each source defines what its result means.
class ParamParser
{
public:
    virtual ~ParamParser();
    virtual bool parse(ParamMap& param_map) = 0;
};

} // namespace brela

#endif
