/*
 * Builds the areas and facings a drill is made of, and turns an area into a concrete spot. The
 * factories set only the fields their kind uses; draw() and contains() then choose by kind which
 * fields to read. Since draw() takes its numbers from a shared random sequence, the count and
 * order of its calls are part of what a seed repeats.
 */
#include <brela/drill/drill.h>

#include <brela/geom/angle_deg.h>
#include <brela/util/random.h>

#include <algorithm>
#include <cmath>

namespace brela {

namespace {

// A draw from [min, max); a range without width draws nothing, so that a fixed value leaves
// the sequence of a seeded run alone.
double drawBetween(double min, double max)
{
    // Negated so that an inverted range and a NaN bound end here too, not in the generator.
    if (!(max > min)) {
        return min;
    }
    UniformReal rng(min, max);
    return rng();
}

} // namespace

Area Area::point(const Vector2D& spot)
{
    Area area;
    area.kind = POINT;
    area.center = spot;
    return area;
}

Area Area::rectangle(const Vector2D& min, const Vector2D& max)
{
    Area area;
    area.kind = RECTANGLE;
    // Sorted per axis, so any two opposite corners will do: (5, -2) and (1, 3) give min (1, -2)
    // and max (5, 3).
    area.min = Vector2D(std::min(min.x, max.x), std::min(min.y, max.y));
    area.max = Vector2D(std::max(min.x, max.x), std::max(min.y, max.y));
    return area;
}

Area Area::circle(const Vector2D& center, double radius)
{
    Area area;
    area.kind = CIRCLE;
    area.center = center;
    area.radius_min = 0.0;
    area.radius_max = radius;
    return area;
}

Area Area::ring(const Vector2D& center, double radius_min, double radius_max)
{
    Area area;
    area.kind = RING;
    area.center = center;
    area.radius_min = radius_min;
    area.radius_max = radius_max;
    return area;
}

Vector2D Area::draw() const
{
    switch (kind) {
    case POINT:
        return center;
    case RECTANGLE: {
        // Separate statements fix x before y; as constructor arguments the two draws would have no
        // specified order.
        const double x = drawBetween(min.x, max.x);
        const double y = drawBetween(min.y, max.y);
        return Vector2D(x, y);
    }
    case CIRCLE:
    case RING: {
        UniformReal unit(0.0, 1.0);
        const AngleDeg direction = unit() * 360.0;
        const double r_min = kind == CIRCLE ? 0.0 : radius_min;
        double radius = radius_max;
        if (radius_max > r_min) {
            // uniform over the area, not over the radius: the outer rings hold more of it
            const double r2_min = r_min * r_min;
            // For a ring from 3 to 5, a draw of 0.5 gives sqrt(9 + 0.5 * 16), about 4.12, slightly
            // outside the middle radius.
            radius = std::sqrt(r2_min + unit() * (radius_max * radius_max - r2_min));
        }
        return center + Vector2D::polar2vector(radius, direction);
    }
    }
    return center;
}

bool Area::contains(const Vector2D& point) const
{
    switch (kind) {
    case POINT:
        // Exact comparison holds for the spot draw() returns, which is center itself.
        return point.x == center.x && point.y == center.y;
    case RECTANGLE:
        return min.x <= point.x && point.x <= max.x && min.y <= point.y && point.y <= max.y;
    case CIRCLE:
    case RING: {
        const double dist = point.dist(center);
        const double r_min = kind == CIRCLE ? 0.0 : radius_min;
        return r_min <= dist && dist <= radius_max;
    }
    }
    return false;
}

Facing Facing::towardsAngle(double deg)
{
    Facing facing;
    facing.kind = ANGLE;
    facing.angle = deg;
    return facing;
}

Facing Facing::towardsPoint(const Vector2D& point)
{
    Facing facing;
    facing.kind = POINT;
    facing.point = point;
    return facing;
}

Facing Facing::towardsBall()
{
    Facing facing;
    facing.kind = BALL;
    return facing;
}

} // namespace brela
