// Named-parameter messages applied to a map holding one entry of every value kind.

#include "fuzz_support.h"

#include <brela/param/param_map.h>
#include <brela/param/rcss_param_parser.h>

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Text msg(data, size);

    // The map's entries are given the addresses of these locals. They are declared before the map,
    // so they are destroyed after it and stay valid through parsing and printing.
    int int_value = 0;
    double real_value = 0.0;
    bool on_off = false;
    bool negated = true;
    bool switched = false;
    std::string text;

    brela::ParamMap param_map("fuzz");
    param_map.add()("i", "", &int_value)("d", "", &real_value)("b", "", &on_off)(
        "n", "", brela::NegateBool(&negated))("s", "", brela::BoolSwitch(&switched))("t", "",
                                                                                     &text);

    brela::RCSSParamParser parser(msg.c_str());
    parser.parse(param_map);
    // Runs whatever parse returned, so values set before a message turned out malformed are
    // formatted as well.
    param_map.printValues(fuzz::nullStream());
    return 0;
}
