#ifndef BRELA_GEOM_SECTOR_2D_H
#define BRELA_GEOM_SECTOR_2D_H

#include <brela/geom/angle_deg.h>
#include <brela/geom/region_2d.h>
#include <brela/geom/vector_2d.h>

namespace brela {

/*!
  The part of the ring between two radii about a centre that is swept from the left-start
  direction to the right-end direction, turning in the positive direction. Equal start and
  end directions mean the whole ring.
*/
class Sector2D : public Region2D
{
private:
    Vector2D M_center;
    double M_min_radius;
    double M_max_radius;
    AngleDeg M_angle_left_start;
    AngleDeg M_angle_right_end;

public:
    Sector2D(const Vector2D& center, const double& min_radius, const double& max_radius,
             const AngleDeg& left_start, const AngleDeg& right_end)
        : M_center(center)
        , M_min_radius(min_radius)
        , M_max_radius(max_radius)
        , M_angle_left_start(left_start)
        , M_angle_right_end(right_end)
    {}

    const Vector2D& center() const { return M_center; }
    double radiusMin() const { return M_min_radius; }
    double radiusMax() const { return M_max_radius; }
    const AngleDeg& angleLeftStart() const { return M_angle_left_start; }
    const AngleDeg& angleRightEnd() const { return M_angle_right_end; }

    //! Swept angle in degrees, in (0, 360].
    double spanDegree() const;

    double area() const override;
    //! Both radii and both end directions included.
    bool contains(const Vector2D& point) const override;
};

} // namespace brela

#endif
