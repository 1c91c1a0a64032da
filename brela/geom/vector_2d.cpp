#include <brela/geom/vector_2d.h>

#include <cmath>

namespace brela {

double Vector2D::r() const
{
    return std::sqrt(r2());
}

double Vector2D::absX() const
{
    return std::fabs(x);
}

double Vector2D::absY() const
{
    return std::fabs(y);
}

double Vector2D::dist(const Vector2D& p) const
{
    return std::sqrt(dist2(p));
}

const Vector2D& Vector2D::setLength(const double& len)
{
    const double mag = r();
    if (mag < EPSILON) {
        return *this;
    }
    return scale(len / mag);
}

const Vector2D& Vector2D::rotate(const double& deg)
{
    const double radius = r();
    const double dir = (th().degree() + deg) * AngleDeg::DEG2RAD;
    x = radius * std::cos(dir);
    y = radius * std::sin(dir);
    return *this;
}

} // namespace brela
