// Conversions of single values between host form and the game-log record form.
//
// Record values are in network byte order; reals are fixed point (16-bit scaled by
// SHOWINFO_SCALE, 32-bit scaled by SHOWINFO_SCALE2), rounded to nearest with ties to even.

#ifndef BRELA_RCG_UTIL_H
#define BRELA_RCG_UTIL_H

#include <brela/rcg/types.h>

namespace brela {
namespace rcg {

//! network 16-bit integer -> integer (sign-extended)
int nstohi(Int16 val);
//! integer -> network 16-bit integer; only the low 16 bits are kept
Int16 hitons(int val);

//! network 16-bit value -> on/off; any non-zero value is on
bool nstohb(Int16 val);
//! on/off -> network 16-bit 1 or 0
Int16 hbtons(bool val);

//! network 16-bit fixed point -> real
double nstohd(Int16 val);
float nstohf(Int16 val);
//! real -> network 16-bit fixed point; saturates outside the representable range, NaN gives 0
Int16 hdtons(const double& val);
Int16 hftons(const float& val);

//! network 32-bit fixed point -> real
double nltohd(const Int32& val);
float nltohf(const Int32& val);
//! real -> network 32-bit fixed point; saturates outside the representable range, NaN gives 0
Int32 hdtonl(const double& val);
Int32 hftonl(const float& val);

//! 16-bit fixed point -> 32-bit fixed point, both in network order
Int32 nstonl(Int16 val);
//! 32-bit fixed point -> 16-bit fixed point, both in network order
Int16 nltons(const Int32& val);

} // namespace rcg
} // namespace brela

#endif
