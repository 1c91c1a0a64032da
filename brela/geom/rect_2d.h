#ifndef BRELA_GEOM_RECT_2D_H
#define BRELA_GEOM_RECT_2D_H

#include <brela/geom/region_2d.h>
#include <brela/geom/size_2d.h>
#include <brela/geom/vector_2d.h>

namespace brela {

/*!
  An axis-aligned rectangle. "Top" is the smaller y: it spans x from left to left + length
  and y from top to top + width.
*/
class Rect2D : public Region2D
{
private:
    Vector2D M_top_left;
    Size2D M_size;

public:
    Rect2D(const Vector2D& top_left, const Size2D& size)
        : M_top_left(top_left)
        , M_size(size)
    {}

    double left() const { return M_top_left.x; }
    double right() const { return M_top_left.x + M_size.length(); }
    double top() const { return M_top_left.y; }
    double bottom() const { return M_top_left.y + M_size.width(); }
    const Size2D& size() const { return M_size; }

    double area() const override;
    //! Edges included.
    bool contains(const Vector2D& point) const override;
};

} // namespace brela

#endif
