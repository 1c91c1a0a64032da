#ifndef BRELA_GEOM_VECTOR_2D_H
#define BRELA_GEOM_VECTOR_2D_H

#include <brela/geom/angle_deg.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace brela {

//! A point or a vector in the field plane (metres, or metres per cycle).
class Vector2D
{
public:
    static constexpr double EPSILON = 1.0e-6;
    //! Coordinate value that marks an unknown vector.
    static constexpr double ERROR_VALUE = std::numeric_limits<double>::max();
    //! The marker for a position or velocity that is not known.
    static const Vector2D INVALIDATED;

    double x;
    double y;

    constexpr Vector2D()
        : x(0.0)
        , y(0.0)
    {}

    constexpr Vector2D(const double& xx, const double& yy)
        : x(xx)
        , y(yy)
    {}

    const Vector2D& assign(const double& xx, const double& yy)
    {
        x = xx;
        y = yy;
        return *this;
    }

    //! A NaN coordinate still counts as valid; only ERROR_VALUE marks an unknown vector.
    bool valid() const { return x != ERROR_VALUE && y != ERROR_VALUE; }

    double r2() const { return x * x + y * y; }
    double r() const { return std::sqrt(r2()); }
    double absX() const { return std::fabs(x); }
    double absY() const { return std::fabs(y); }

    //! The direction; that of the zero vector is 0.
    AngleDeg th() const { return AngleDeg(AngleDeg::atan2_deg(y, x)); }

    double dist2(const Vector2D& p) const
    {
        const double dx = x - p.x;
        const double dy = y - p.y;
        return dx * dx + dy * dy;
    }
    double dist(const Vector2D& p) const { return std::sqrt(dist2(p)); }

    const Vector2D& scale(const double& scalar)
    {
        x *= scalar;
        y *= scalar;
        return *this;
    }

    const Vector2D& operator*=(const double& scalar) { return scale(scalar); }

    const Vector2D& operator+=(const Vector2D& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }

    const Vector2D& operator-=(const Vector2D& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }

    /*!
      Divides only by a divisor above EPSILON: zero, tiny and negative divisors leave the
      vector unchanged.
    */
    const Vector2D& operator/=(const double& scalar)
    {
        if (scalar > EPSILON) {
            x /= scalar;
            y /= scalar;
        }
        return *this;
    }

    //! Scales to length \p len (a negative length reverses); a vector shorter than EPSILON stays.
    const Vector2D& setLength(const double& len);

    //! Turns by \p deg degrees about the origin.
    const Vector2D& rotate(const double& deg);
    Vector2D rotatedVector(const AngleDeg& angle) const
    {
        return Vector2D(*this).rotate(angle.degree());
    }

    static Vector2D polar2vector(const double& mag, const AngleDeg& theta)
    {
        return Vector2D(mag * theta.cos(), mag * theta.sin());
    }

    std::ostream& print(std::ostream& os) const { return os << '(' << x << ", " << y << ')'; }
};

constexpr Vector2D Vector2D::INVALIDATED(Vector2D::ERROR_VALUE, Vector2D::ERROR_VALUE);

inline Vector2D operator+(const Vector2D& lhs, const Vector2D& rhs)
{
    return Vector2D(lhs) += rhs;
}

inline Vector2D operator-(const Vector2D& lhs, const Vector2D& rhs)
{
    return Vector2D(lhs) -= rhs;
}

inline Vector2D operator*(const Vector2D& lhs, const double& rhs)
{
    return Vector2D(lhs) *= rhs;
}

inline Vector2D operator/(const Vector2D& lhs, const double& rhs)
{
    return Vector2D(lhs) /= rhs;
}

inline std::ostream& operator<<(std::ostream& os, const Vector2D& v)
{
    return v.print(os);
}

} // namespace brela

#endif
