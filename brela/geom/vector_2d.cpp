/*
 * Rescales or turns a vector in place, working from its current length.
 */
#include <brela/geom/vector_2d.h>

#include <cmath>

namespace brela {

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
    // Both are read before x changes, since each needs the old coordinates.
    const double radius = r();
    const double dir = (th().degree() + deg) * AngleDeg::DEG2RAD;
    x = radius * std::cos(dir);
    y = radius * std::sin(dir);
    return *this;
}

} // namespace brela
