// Helpers shared by the fuzz targets: quiet standard streams and a NUL-terminated copy of the
// input, as the parsers expect from the network layer.

#ifndef BRELA_FUZZ_FUZZ_SUPPORT_H
#define BRELA_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

namespace fuzz {

// Accepts and drops everything, so report lines are still formatted but cost no I/O.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline void silenceStandardStreams()
{
    static NullBuffer s_null;
    if (!std::getenv("BRELA_FUZZ_VERBOSE")) {
        std::cerr.rdbuf(&s_null);
        std::cout.rdbuf(&s_null);
    }
}

// A stream that swallows output, for the print operations.
inline std::ostream& nullStream()
{
    static NullBuffer s_buf;
    static std::ostream s_os(&s_buf);
    return s_os;
}

// The first input byte picks the protocol version ('7' is 7.0, '8' is 8.0, ...); the rest is
// the message. Returns false when there is no first byte.
inline bool splitVersion(const uint8_t* data, size_t size, double* version, std::string* msg)
{
    if (size == 0) {
        return false;
    }
    *version = static_cast<double>(static_cast<int>(data[0]) - '0');
    msg->assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    return true;
}

} // namespace fuzz

#endif
