#ifndef BRELA_GEOM_ANGLE_DEG_H
#define BRELA_GEOM_ANGLE_DEG_H

#include <ostream>

namespace brela {

/*!
  A direction in degrees, always kept in the closed range [-180, 180]. Both ends stay as they
  are: 180 does not become -180.
*/
class AngleDeg
{
public:
    //! Tolerance offered to users; nothing in this class compares with it.
    static constexpr double EPSILON = 1.0e-5;
    static constexpr double PI = 3.141592653589793;
    static constexpr double TWO_PI = 6.283185307179586;
    static constexpr double DEG2RAD = PI / 180.0;
    static constexpr double RAD2DEG = 180.0 / PI;

private:
    double M_degree;

public:
    AngleDeg()
        : M_degree(0.0)
    {}

    AngleDeg(const double& deg)
        : M_degree(deg)
    {
        normalize();
    }

    const AngleDeg& operator=(const double& deg)
    {
        M_degree = deg;
        return normalize();
    }

    double degree() const { return M_degree; }
    double abs() const;

    const AngleDeg& operator+=(const double& deg)
    {
        M_degree += deg;
        return normalize();
    }

    const AngleDeg& operator-=(const double& deg)
    {
        M_degree -= deg;
        return normalize();
    }

    const AngleDeg& operator-=(const AngleDeg& angle)
    {
        M_degree -= angle.M_degree;
        return normalize();
    }

    AngleDeg operator-() const { return AngleDeg(-M_degree); }

    double cos() const;
    double sin() const;

    static double deg2rad(const double& deg) { return deg * DEG2RAD; }
    static double rad2deg(const double& rad) { return rad * RAD2DEG; }
    // These three keep the names the rest of the library already calls them by.
    static double cos_deg(const double& deg); // NOLINT(readability-identifier-naming)
    static double sin_deg(const double& deg); // NOLINT(readability-identifier-naming)
    //! 0 when both arguments are exactly 0; not wrapped into an AngleDeg.
    static double atan2_deg(const double& y, // NOLINT(readability-identifier-naming)
                            const double& x);

    //! True when \p angle lies less than half a turn in the positive direction from this one.
    bool isLeftOf(const AngleDeg& angle) const;
    bool isLeftEqualOf(const AngleDeg& angle) const;
    //! True when this direction lies on the arc swept from \p left to \p right, ends included.
    bool isWithin(const AngleDeg& left, const AngleDeg& right) const;

    void sinMinMax(const double& angle_err, double* minsin, double* maxsin) const;
    void cosMinMax(const double& angle_err, double* mincos, double* maxcos) const;

    //! The middle of the arc swept from \p left to \p right.
    static AngleDeg bisect(const AngleDeg& left, const AngleDeg& right);

    std::ostream& print(std::ostream& os) const { return os << M_degree; }

private:
    // Inline for the common case, an angle already in range (NaN passes through unchanged).
    const AngleDeg& normalize()
    {
        if (M_degree < -180.0 || 180.0 < M_degree) {
            wrap();
        }
        return *this;
    }
    void wrap();
};

inline AngleDeg operator+(const AngleDeg& lhs, const double& rhs)
{
    return AngleDeg(lhs) += rhs;
}

inline AngleDeg operator-(const AngleDeg& lhs, const double& rhs)
{
    return AngleDeg(lhs) -= rhs;
}

inline AngleDeg operator-(const AngleDeg& lhs, const AngleDeg& rhs)
{
    return AngleDeg(lhs) -= rhs;
}

inline std::ostream& operator<<(std::ostream& os, const AngleDeg& a)
{
    return a.print(os);
}

} // namespace brela

#endif
