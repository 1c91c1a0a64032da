/*
 * Computes a rectangle's area and tests points against its edges; NaN coordinates count as
 * outside.
 */
#include <brela/geom/rect_2d.h>

namespace brela {

double Rect2D::area() const
{
    return M_size.length() * M_size.width();
}

bool Rect2D::contains(const Vector2D& point) const
{
    return left() <= point.x && point.x <= right() && top() <= point.y && point.y <= bottom();
}

} // namespace brela
