#include <brela/rcg/util.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace brela {
namespace rcg {

namespace {

// Byte order is spelled out instead of relying on htons/ntohl so the result does not depend on
// the host and the unsigned intermediates keep every shift well defined.

Int16 swap16(std::uint16_t host)
{
    unsigned char bytes[2] = {static_cast<unsigned char>(host >> 8),
                              static_cast<unsigned char>(host & 0xffu)};
    Int16 net = 0;
    std::memcpy(&net, bytes, sizeof(net));
    return net;
}

std::uint16_t unswap16(Int16 net)
{
    unsigned char bytes[2];
    std::memcpy(bytes, &net, sizeof(bytes));
    return static_cast<std::uint16_t>((static_cast<unsigned>(bytes[0]) << 8) | bytes[1]);
}

Int32 swap32(std::uint32_t host)
{
    unsigned char bytes[4] = {
        static_cast<unsigned char>(host >> 24), static_cast<unsigned char>((host >> 16) & 0xffu),
        static_cast<unsigned char>((host >> 8) & 0xffu), static_cast<unsigned char>(host & 0xffu)};
    Int32 net = 0;
    std::memcpy(&net, bytes, sizeof(net));
    return net;
}

std::uint32_t unswap32(Int32 net)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &net, sizeof(bytes));
    return (static_cast<std::uint32_t>(bytes[0]) << 24) |
           (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

// Converting an out-of-range floating value to an integer is undefined, and the record has no
// encoding for such values anyway: clamp to the nearest representable one.
template<typename Int, typename Real>
Int saturate(Real scaled)
{
    if (std::isnan(scaled)) {
        return 0;
    }
    // both bounds are powers of two, so exact in float and double
    constexpr Real lo = static_cast<Real>(std::numeric_limits<Int>::min());
    constexpr Real hi = -lo; // one past the maximum
    if (scaled < lo) {
        return std::numeric_limits<Int>::min();
    }
    if (scaled >= hi) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(scaled);
}

} // namespace

int nstohi(Int16 val)
{
    return static_cast<Int16>(unswap16(val));
}

Int16 hitons(int val)
{
    return swap16(static_cast<std::uint16_t>(val));
}

bool nstohb(Int16 val)
{
    return unswap16(val) != 0;
}

Int16 hbtons(bool val)
{
    return swap16(val ? 1 : 0);
}

double nstohd(Int16 val)
{
    return static_cast<double>(static_cast<Int16>(unswap16(val))) / SHOWINFO_SCALE;
}

float nstohf(Int16 val)
{
    return static_cast<float>(static_cast<Int16>(unswap16(val))) / SHOWINFO_SCALEF;
}

Int16 hdtons(const double& val)
{
    return swap16(static_cast<std::uint16_t>(saturate<Int16>(std::rint(val * SHOWINFO_SCALE))));
}

Int16 hftons(const float& val)
{
    return swap16(static_cast<std::uint16_t>(saturate<Int16>(std::rint(val * SHOWINFO_SCALEF))));
}

double nltohd(const Int32& val)
{
    return static_cast<double>(static_cast<Int32>(unswap32(val))) / SHOWINFO_SCALE2;
}

float nltohf(const Int32& val)
{
    return static_cast<float>(static_cast<Int32>(unswap32(val))) / SHOWINFO_SCALE2F;
}

Int32 hdtonl(const double& val)
{
    return swap32(static_cast<std::uint32_t>(saturate<Int32>(std::rint(val * SHOWINFO_SCALE2))));
}

Int32 hftonl(const float& val)
{
    return swap32(static_cast<std::uint32_t>(saturate<Int32>(std::rint(val * SHOWINFO_SCALE2F))));
}

Int32 nstonl(Int16 val)
{
    return hdtonl(nstohd(val));
}

Int16 nltons(const Int32& val)
{
    return hdtons(nltohd(val));
}

} // namespace rcg
} // namespace brela
