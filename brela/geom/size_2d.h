#ifndef BRELA_GEOM_SIZE_2D_H
#define BRELA_GEOM_SIZE_2D_H

#include <cmath>

namespace brela {

//! Extents of a rectangle: length along x, width along y, both kept non-negative.
class Size2D
{
private:
    double M_length;
    double M_width;

public:
    Size2D(const double& length, const double& width)
        : M_length(std::fabs(length))
        , M_width(std::fabs(width))
    {}

    double length() const { return M_length; }
    double width() const { return M_width; }
};

} // namespace brela

#endif
