// Helpers shared by the fuzz targets: quiet standard streams and a NUL-terminated copy of the
// input, as the parsers expect from the network layer.

#ifndef BRELA_FUZZ_FUZZ_SUPPORT_H
#define BRELA_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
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

// The message as the network layer hands it over: the bytes and a zero byte, in a buffer of
// exactly that size, so that a read past the terminator is caught (a std::string may have
// spare room there).
class Text
{
private:
    std::unique_ptr<char[]> M_buf;

public:
    Text(const uint8_t* data, size_t size)
        : M_buf(new char[size + 1])
    {
        if (size > 0) {
            std::memcpy(M_buf.get(), data, size);
        }
        M_buf[size] = '\0';
    }

    const char* c_str() const { return M_buf.get(); }
};

// The first input byte picks the protocol version ('7' is 7.0, '8' is 8.0, ...); the rest is
// the message. Returns null when there is no first byte.
inline std::unique_ptr<Text> splitVersion(const uint8_t* data, size_t size, double* version)
{
    if (size == 0) {
        return nullptr;
    }
    *version = static_cast<double>(static_cast<int>(data[0]) - '0');
    return std::unique_ptr<Text>(new Text(data + 1, size - 1));
}

} // namespace fuzz

#endif
