// Episode signals as a player reads them: the input as a hear message and as the bare text, and
// wrapped into the hear message a server would send, so that the text's own grammar is reached
// from either side. A signal that reads back must be written again to the same text.

#include "fuzz_support.h"

#include <brela/drill/episode_signal.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // an exact-size copy, so that a read past the end is caught
    std::unique_ptr<char[]> exact(new char[size == 0 ? 1 : size]);
    if (size > 0) {
        std::memcpy(exact.get(), data, size);
    }
    const char* const text = exact.get();

    brela::EpisodeSignal signal;
    brela::readHeardSignal(text, size, signal);
    brela::readEpisodeSignal(text, size, signal);
    if (brela::readSignalText(text, size, signal)) {
        std::string again;
        if (signal.kind == brela::EpisodeSignal::Kind::END) {
            brela::writeEndSignal(again, signal.drill, signal.episode, signal.outcome.c_str(),
                                  signal.side, signal.unum, signal.cycles);
        }
        else if (signal.kind == brela::EpisodeSignal::Kind::LAUNCH) {
            brela::writeLaunchSignal(again, signal.drill, signal.episode);
        }
        else {
            brela::writeSetupSignal(again, signal.drill, signal.episode);
        }
        if (again != std::string(text, size)) {
            std::abort();
        }
    }

    const std::string heard = "(hear 42 coach \"" + std::string(text, size) + "\")";
    brela::readHeardSignal(heard, signal);
    return 0;
}
