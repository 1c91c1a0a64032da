// Compress then inflate gives back the input, for any level and for messages one after
// another through the same pair, whatever their sizes.

#include "fuzz_support.h"

#include <brela/gz/gzcompressor.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

namespace {

void roundTrip(brela::GZCompressor& compressor, brela::GZDecompressor& decompressor,
               const char* buf, int size)
{
    std::string packed;
    std::string unpacked;
    compressor.compress(buf, size, packed);
    decompressor.decompress(packed.data(), static_cast<int>(packed.size()), unpacked);
    if (unpacked != std::string(buf, size)) {
        std::fprintf(stderr, "round trip changed a message of %d bytes into %zu bytes\n", size,
                     unpacked.size());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // levels outside 1..9 are clamped by the compressor
    const int level = static_cast<int>(data[0] % 12) - 1;
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const int body_size = static_cast<int>(size - 1);

    brela::GZCompressor compressor(level);
    brela::GZDecompressor decompressor;
    roundTrip(compressor, decompressor, body, body_size);
    roundTrip(compressor, decompressor, body, body_size / 2);
    compressor.setLevel(level + 3);
    roundTrip(compressor, decompressor, body + body_size / 2, body_size - body_size / 2);
    roundTrip(compressor, decompressor, body, 0);
    return 0;
}
