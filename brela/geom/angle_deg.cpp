/*
 * Wraps directions, compares them and bounds their sine and cosine. Turning order is read from the
 * plain difference of two stored degrees, which works only while both lie in [-180, 180]; wrap()
 * restores that range when the header's inline check finds a value outside it. isWithin() and
 * bisect() build on the left tests.
 */
#include <brela/geom/angle_deg.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace brela {

void AngleDeg::wrap()
{
    // fmod first so that huge values do not need many steps; NaN passes through unchanged.
    if (M_degree < -360.0 || 360.0 < M_degree) {
        M_degree = std::fmod(M_degree, 360.0);
    }
    // The value is now within 360 either way, so one correction is enough: 540 became 180 and
    // stays, 270 becomes -90.
    if (M_degree < -180.0) {
        M_degree += 360.0;
    }
    if (180.0 < M_degree) {
        M_degree -= 360.0;
    }
}

double AngleDeg::abs() const
{
    return std::fabs(M_degree);
}

double AngleDeg::cos() const
{
    return std::cos(M_degree * DEG2RAD);
}

double AngleDeg::sin() const
{
    return std::sin(M_degree * DEG2RAD);
}

double AngleDeg::cos_deg(const double& deg)
{
    return std::cos(deg2rad(deg));
}

double AngleDeg::sin_deg(const double& deg)
{
    return std::sin(deg2rad(deg));
}

double AngleDeg::atan2_deg(const double& y, const double& x)
{
    // With signed zeros std::atan2 can return pi, so the zero vector is handled apart.
    if (x == 0.0 && y == 0.0) {
        return 0.0;
    }
    return rad2deg(std::atan2(y, x));
}

bool AngleDeg::isLeftOf(const AngleDeg& angle) const
{
    const double diff = angle.degree() - M_degree;
    // A difference below -180 means the turn crosses the +-180 seam: from 170 to -170 it is -340,
    // a positive turn of 20.
    return (0.0 < diff && diff < 180.0) || diff < -180.0;
}

bool AngleDeg::isLeftEqualOf(const AngleDeg& angle) const
{
    const double diff = angle.degree() - M_degree;
    return (0.0 <= diff && diff < 180.0) || diff < -180.0;
}

bool AngleDeg::isWithin(const AngleDeg& left, const AngleDeg& right) const
{
    if (left.isLeftEqualOf(right)) {
        return left.isLeftEqualOf(*this) && this->isLeftEqualOf(right);
    }
    // The arc covers half a turn or more.
    return this->isLeftEqualOf(right) || left.isLeftEqualOf(*this);
}

namespace {

// Whether a lies strictly between lo and hi.
inline bool strictlyInside(const double lo, const double a, const double hi)
{
    return lo < a && a < hi;
}

} // namespace

void AngleDeg::sinMinMax(const double& angle_err, double* minsin, double* maxsin) const
{
    // Written as a negated range test so that a NaN error also counts as invalid.
    if (!(0.0 <= angle_err && angle_err <= 180.0)) {
        std::cerr << "AngleDeg::sinMinMax() invalid error range. " << angle_err << std::endl;
        *minsin = -1.0;
        *maxsin = 1.0;
        return;
    }

    const double mindir = M_degree - angle_err;
    const double maxdir = M_degree + angle_err;

    double lo = std::min(sin_deg(mindir), sin_deg(maxdir));
    double hi = std::max(sin_deg(mindir), sin_deg(maxdir));
    // The end values miss an extreme lying between them. The interval can run from -360 to 360, so
    // each extreme is tested at both its angles: 80 with error 20 spans 60 to 100, crosses 90 and
    // gets a maximum of 1.
    if (strictlyInside(mindir, -90.0, maxdir) || strictlyInside(mindir, 270.0, maxdir)) {
        lo = -1.0;
    }
    if (strictlyInside(mindir, 90.0, maxdir) || strictlyInside(mindir, -270.0, maxdir)) {
        hi = 1.0;
    }
    *minsin = lo;
    *maxsin = hi;
}

void AngleDeg::cosMinMax(const double& angle_err, double* mincos, double* maxcos) const
{
    if (!(0.0 <= angle_err && angle_err <= 180.0)) {
        std::cerr << "AngleDeg::cosMinMax() invalid error range. " << angle_err << std::endl;
        *mincos = -1.0;
        *maxcos = 1.0;
        return;
    }

    const double mindir = M_degree - angle_err;
    const double maxdir = M_degree + angle_err;

    double lo = std::min(cos_deg(mindir), cos_deg(maxdir));
    double hi = std::max(cos_deg(mindir), cos_deg(maxdir));
    if (strictlyInside(mindir, -180.0, maxdir) || strictlyInside(mindir, 180.0, maxdir)) {
        lo = -1.0;
    }
    // The maxima at +-360 cannot lie strictly inside an interval this narrow.
    if (strictlyInside(mindir, 0.0, maxdir)) {
        hi = 1.0;
    }
    *mincos = lo;
    *maxcos = hi;
}

AngleDeg AngleDeg::bisect(const AngleDeg& left, const AngleDeg& right)
{
    const AngleDeg rel = right - left;
    const double half_deg = rel.degree() * 0.5;
    const AngleDeg result = left + half_deg;
    // Half the wrapped difference bisects the shorter arc. When the positive sweep is the longer
    // one, its middle is opposite: from 90 to 0 gives 45, then 225, stored as -135.
    if (left.isLeftOf(right)) {
        return result;
    }
    return result + 180.0;
}

} // namespace brela
