// Configuration files: the input is written to an in-memory file once per run and parsed with
// the default delimiters, with blanks as delimiters, restricted to a name space, and into two
// groups at once (with a ranged number, and the report of names neither group knows).

#include "fuzz_support.h"

#include <brela/param/conf_file_parser.h>
#include <brela/param/param_map.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int S_fd = -1;
std::string S_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    S_fd = memfd_create("brela_conf_fuzz", 0);
    if (S_fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    S_path = "/proc/self/fd/" + std::to_string(S_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(S_fd, 0) != 0 ||
        (size > 0 && pwrite(S_fd, data, size, 0) != static_cast<ssize_t>(size)))
    {
        std::perror("memfd write");
        std::abort();
    }

    int int_value = 0;
    double real_value = 0.0;
    bool on_off = false;
    bool switched = false;
    std::string text;

    brela::ParamMap param_map("Trainer options");
    param_map.add()("int", "i", &int_value)("real", "r", &real_value)("bool", "b", &on_off)(
        "switch", "s", brela::BoolSwitch(&switched))("text", "t", &text);

    brela::ConfFileParser(S_path).parse(param_map);
    brela::ConfFileParser(S_path, " \t").parse(param_map);
    brela::ConfFileParser(S_path, ":=", "trainer").parse(param_map);
    param_map.printValues(fuzz::nullStream());

    int ranged = 1;
    brela::ParamMap other("Drill options");
    other.add()("ranged", "", brela::IntRange(&ranged, 1, 65535))("int", "", &int_value);
    brela::ConfFileParser groups(S_path);
    groups.parse(std::vector<brela::ParamMap*>{&param_map, &other});
    if (ranged < 1 || ranged > 65535) {
        std::abort(); // a rejected value must leave the variable as it was
    }
    other.printValues(fuzz::nullStream());
    return 0;
}
