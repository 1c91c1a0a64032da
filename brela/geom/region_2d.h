/*
 * Lets shapes be measured and tested through a common base.
 */
#ifndef BRELA_GEOM_REGION_2D_H
#define BRELA_GEOM_REGION_2D_H

#include <brela/geom/vector_2d.h>

namespace brela {

//! A region of the field plane.
class Region2D
{
public:
    virtual ~Region2D() = default;

    virtual double area() const = 0;
    virtual bool contains(const Vector2D& point) const = 0;

protected:
    // Protected, so outside code cannot copy only the base part.
    Region2D() = default;
    Region2D(const Region2D&) = default;
    Region2D& operator=(const Region2D&) = default;
};

} // namespace brela

#endif
