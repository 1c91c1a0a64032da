// Program arguments: the input split at zero bytes into argv words, parsed by both
// constructors into a map of every value kind, then into a second group as the trainer does.

#include "fuzz_support.h"

#include <brela/param/cmd_line_parser.h>
#include <brela/param/param_map.h>

#include <list>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

namespace {

void parseInto(brela::CmdLineParser& parser)
{
    int int_value = 0;
    double real_value = 0.0;
    bool on_off = false;
    bool negated = true;
    bool help = false;
    bool quiet = true;
    std::string text;

    brela::ParamMap system_options("System options");
    system_options.add()("help", "h", brela::BoolSwitch(&help))("config", "c", &text);
    brela::ParamMap other_options("Other options");
    other_options.add()("int", "i", &int_value)("real", "r", &real_value)("bool", "b", &on_off)(
        "negate", "n", brela::NegateBool(&negated))("verbose", "v", brela::NegateSwitch(&quiet));

    parser.parse(system_options);
    parser.parse(other_options);
    parser.count("int");
    parser.count("h");
    parser.failed();
    parser.print(fuzz::nullStream());
    other_options.printHelp(fuzz::nullStream(), true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::list<std::string> words;
    std::string::size_type begin = 0;
    while (begin <= input.size()) {
        std::string::size_type end = input.find('\0', begin);
        if (end == std::string::npos) {
            end = input.size();
        }
        words.push_back(input.substr(begin, end - begin));
        begin = end + 1;
    }

    // argv form: a program name first, as the process receives it
    std::vector<const char*> argv;
    argv.push_back("sample_trainer");
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    argv.push_back(nullptr);
    brela::CmdLineParser from_argv(static_cast<int>(argv.size() - 1), argv.data());
    parseInto(from_argv);

    brela::CmdLineParser from_list(words);
    parseInto(from_list);
    return 0;
}
