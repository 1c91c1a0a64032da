#include <brela/geom/sector_2d.h>

#include <cmath>

namespace brela {

namespace {

// How far \p to lies from \p from, turning in the positive direction, in [0, 360).
double positiveTurn(const double from, const double to)
{
    double d = std::fmod(to - from, 360.0);
    if (d < 0.0) {
        d += 360.0;
    }
    return d;
}

} // namespace

double Sector2D::spanDegree() const
{
    const double span = positiveTurn(M_angle_left_start.degree(), M_angle_right_end.degree());
    return span > 0.0 ? span : 360.0;
}

double Sector2D::area() const
{
    if (M_max_radius <= M_min_radius) {
        return 0.0;
    }
    const double ring = AngleDeg::PI * (M_max_radius * M_max_radius - M_min_radius * M_min_radius);
    return ring * spanDegree() / 360.0;
}

bool Sector2D::contains(const Vector2D& point) const
{
    const Vector2D rel = point - M_center;
    const double dist = rel.r();
    if (dist < M_min_radius || M_max_radius < dist) {
        return false;
    }
    // The centre itself has no direction; it belongs to a sector that reaches it.
    if (dist == 0.0) {
        return true;
    }
    return positiveTurn(M_angle_left_start.degree(), rel.th().degree()) <= spanDegree();
}

} // namespace brela
