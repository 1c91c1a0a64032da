#include <brela/drill/drill_text.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brela {

std::string numberText(double value)
{
    // Six digits read best; more only where six would make two different numbers look equal
    // ("2 is below 2").
    char text[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof(text), "%.*g", digits, value);
        if (!std::isfinite(value) || std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string pointText(const Vector2D& p)
{
    return '[' + numberText(p.x) + ", " + numberText(p.y) + ']';
}

} // namespace brela
