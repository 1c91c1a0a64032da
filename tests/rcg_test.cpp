#include <brela/rcg/types.h>
#include <brela/rcg/util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

using namespace brela;

namespace {

// The bytes of a record value as they lie in memory (and so in the file), e.g. "00 01 15 C3".
template<typename T>
std::string hexBytes(const T& val)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &val, sizeof(T));
    std::string out;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof(buf), out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

template<typename T>
T fromBytes(std::initializer_list<unsigned char> bytes)
{
    T val;
    std::memcpy(&val, bytes.begin(), sizeof(T));
    return val;
}

rcg::Int16 bytes16(unsigned char hi, unsigned char lo)
{
    return fromBytes<rcg::Int16>({hi, lo});
}

rcg::Int32 bytes32(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3)
{
    return fromBytes<rcg::Int32>({b0, b1, b2, b3});
}

} // namespace

TEST(RcgValueTest, WritesBigEndianFixedPointAndIntegers)
{
    struct Case
    {
        const char* what;
        std::string got;
        const char* bytes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"hdtonl(1.085)", hexBytes(rcg::hdtonl(1.085)), "00 01 15 C3"},
        {"hdtonl(-100)", hexBytes(rcg::hdtonl(-100.0)), "FF 9C 00 00"},
        {"hftonl(1.085f)", hexBytes(rcg::hftonl(1.085f)), "00 01 15 C3"},
        {"hftonl(-0.25f)", hexBytes(rcg::hftonl(-0.25f)), "FF FF C0 00"},
        // ties go to the even step, as rint does
        {"hdtonl(0.5 step)", hexBytes(rcg::hdtonl(0.5 / 65536.0)), "00 00 00 00"},
        {"hdtonl(1.5 steps)", hexBytes(rcg::hdtonl(1.5 / 65536.0)), "00 00 00 02"},
        {"hdtonl(2.5 steps)", hexBytes(rcg::hdtonl(2.5 / 65536.0)), "00 00 00 02"},
        {"hdtonl(-1.5 steps)", hexBytes(rcg::hdtonl(-1.5 / 65536.0)), "FF FF FF FE"},
        {"hdtons(1.5)", hexBytes(rcg::hdtons(1.5)), "00 18"},
        {"hdtons(-0.5)", hexBytes(rcg::hdtons(-0.5)), "FF F8"},
        {"hdtons(2.5 steps)", hexBytes(rcg::hdtons(2.5 / 16.0)), "00 02"},
        {"hftons(-3.0625f)", hexBytes(rcg::hftons(-3.0625f)), "FF CF"},
        {"hitons(300)", hexBytes(rcg::hitons(300)), "01 2C"},
        {"hitons(70000)", hexBytes(rcg::hitons(70000)), "11 70"},
        {"hitons(-2)", hexBytes(rcg::hitons(-2)), "FF FE"},
        {"hitons(-32768)", hexBytes(rcg::hitons(-32768)), "80 00"},
        {"hbtons(true)", hexBytes(rcg::hbtons(true)), "00 01"},
        {"hbtons(false)", hexBytes(rcg::hbtons(false)), "00 00"},
        {"nstonl(1.5)", hexBytes(rcg::nstonl(bytes16(0x00, 0x18))), "00 01 80 00"},
        {"nstonl(-0.5)", hexBytes(rcg::nstonl(bytes16(0xFF, 0xF8))), "FF FF 80 00"},
        {"nltons(1.085)", hexBytes(rcg::nltons(bytes32(0x00, 0x01, 0x15, 0xC3))), "00 11"},
        // values without an encoding saturate instead of wrapping or invoking undefined casts
        {"hdtonl(40000)", hexBytes(rcg::hdtonl(40000.0)), "7F FF FF FF"},
        {"hdtonl(-40000)", hexBytes(rcg::hdtonl(-40000.0)), "80 00 00 00"},
        {"hdtonl(-32768)", hexBytes(rcg::hdtonl(-32768.0)), "80 00 00 00"},
        {"hdtonl(inf)", hexBytes(rcg::hdtonl(HUGE_VAL)), "7F FF FF FF"},
        {"hdtonl(nan)", hexBytes(rcg::hdtonl(nan)), "00 00 00 00"},
        {"hftonl(1e10f)", hexBytes(rcg::hftonl(1e10f)), "7F FF FF FF"},
        {"hdtons(3000)", hexBytes(rcg::hdtons(3000.0)), "7F FF"},
        {"hdtons(-3000)", hexBytes(rcg::hdtons(-3000.0)), "80 00"},
        {"hftons(nan)", hexBytes(rcg::hftons(std::numeric_limits<float>::quiet_NaN())), "00 00"},
        {"nltons(30000)", hexBytes(rcg::nltons(rcg::hdtonl(30000.0))), "7F FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.bytes) << c.what;
    }
}

TEST(RcgValueTest, ReadsBigEndianFixedPointAndIntegers)
{
    EXPECT_EQ(rcg::nltohd(bytes32(0x00, 0x01, 0x15, 0xC3)), 1.0850067138671875);
    EXPECT_EQ(rcg::nltohd(bytes32(0xFF, 0x9C, 0x00, 0x00)), -100.0);
    EXPECT_EQ(rcg::nltohd(bytes32(0x80, 0x00, 0x00, 0x00)), -32768.0);
    EXPECT_EQ(rcg::nltohd(bytes32(0x00, 0x00, 0x00, 0x01)), 1.0 / 65536.0);
    EXPECT_EQ(rcg::nltohf(bytes32(0xFF, 0xFF, 0xC0, 0x00)), -0.25f);
    EXPECT_EQ(rcg::nstohd(bytes16(0xFF, 0xF8)), -0.5);
    EXPECT_EQ(rcg::nstohd(bytes16(0x80, 0x00)), -2048.0);
    EXPECT_EQ(rcg::nstohf(bytes16(0x00, 0x18)), 1.5f);

    EXPECT_EQ(rcg::nstohi(bytes16(0x01, 0x2C)), 300);
    EXPECT_EQ(rcg::nstohi(bytes16(0x11, 0x70)), 4464);
    EXPECT_EQ(rcg::nstohi(bytes16(0xFF, 0xFF)), -1);
    EXPECT_EQ(rcg::nstohi(bytes16(0x80, 0x00)), -32768);
    EXPECT_EQ(rcg::nstohi(bytes16(0x7F, 0xFF)), 32767);

    // any non-zero value is on, whichever byte holds it
    EXPECT_TRUE(rcg::nstohb(bytes16(0x01, 0x00)));
    EXPECT_TRUE(rcg::nstohb(bytes16(0x00, 0x01)));
    EXPECT_TRUE(rcg::nstohb(bytes16(0xFF, 0xFF)));
    EXPECT_FALSE(rcg::nstohb(bytes16(0x00, 0x00)));
}

TEST(RcgValueTest, RoundTripsWithinHalfAStep)
{
    const double values[] = {0.0,        1.085,    -1.085, 0.006,   -0.002,  14.02,
                             4000.0,     -180.0,   9.15,   0.94,    1e-6,    -10000.0,
                             32767.9999, -32767.5, 0.3,    2.0 / 3, -1.0 / 7};
    for (double v : values) {
        EXPECT_NEAR(rcg::nltohd(rcg::hdtonl(v)), v, 1.0 / 131072.0) << v;
        EXPECT_NEAR(rcg::nltohf(rcg::hftonl(static_cast<float>(v))), static_cast<float>(v),
                    std::fabs(v) * 1e-6 + 1.0 / 131072.0)
            << v;
    }
    for (double v : {0.0, 1.03125, -2047.9, 2047.9, 0.3}) {
        EXPECT_NEAR(rcg::nstohd(rcg::hdtons(v)), v, 1.0 / 32.0) << v;
    }
    for (int v : {0, 1, -1, 255, 256, -256, 32767, -32768, 12345}) {
        EXPECT_EQ(rcg::nstohi(rcg::hitons(v)), v) << v;
    }
    EXPECT_TRUE(rcg::nstohb(rcg::hbtons(true)));
    EXPECT_FALSE(rcg::nstohb(rcg::hbtons(false)));
}
