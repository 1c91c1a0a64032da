// Compressed datagrams: the input is cut in two (the first byte picks where) and both parts
// are inflated by one decompressor, as the client inflates one datagram after another. The
// whole body goes through the test a client awaiting a compression confirmation makes: its
// head, then inflating it.

#include "fuzz_support.h"

#include <brela/gz/gzcompressor.h>

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const size_t body_size = size - 1;
    const size_t cut = body_size == 0 ? 0 : (data[0] * body_size) / 255;

    brela::GZDecompressor decompressor;
    std::string out;
    decompressor.decompress(body, static_cast<int>(cut), out);
    decompressor.decompress(body + cut, static_cast<int>(body_size - cut), out);
    decompressor.decompress(body, static_cast<int>(body_size), out);

    if (brela::isZlibStream(body, static_cast<int>(body_size))) {
        brela::GZDecompressor awaiting;
        awaiting.decompress(body, static_cast<int>(body_size), out);
    }
    return 0;
}
