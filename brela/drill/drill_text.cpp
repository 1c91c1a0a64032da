#include <brela/drill/drill_text.h>

#include <sstream>

namespace brela {

std::string numberText(double value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string pointText(const Vector2D& p)
{
    return '[' + numberText(p.x) + ", " + numberText(p.y) + ']';
}

} // namespace brela
