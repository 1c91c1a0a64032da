#ifndef BRELA_UTIL_GAME_TIME_H
#define BRELA_UTIL_GAME_TIME_H

#include <ostream>

namespace brela {

/*!
  A point in simulated time: the server cycle and the number of further steps taken while
  that cycle stood still.
*/
class GameTime
{
private:
    long M_cycle;
    long M_stopped;

public:
    GameTime()
        : M_cycle(0)
        , M_stopped(0)
    {}

    GameTime(const long& c, const long& s)
        : M_cycle(c)
        , M_stopped(s)
    {}

    const GameTime& assign(const long& c, const long& s)
    {
        M_cycle = c;
        M_stopped = s;
        return *this;
    }

    long cycle() const { return M_cycle; }
    long stopped() const { return M_stopped; }
};

inline bool operator==(const GameTime& lhs, const GameTime& rhs)
{
    return lhs.cycle() == rhs.cycle() && lhs.stopped() == rhs.stopped();
}

inline bool operator!=(const GameTime& lhs, const GameTime& rhs)
{
    return !(lhs == rhs);
}

inline std::ostream& operator<<(std::ostream& os, const GameTime& t)
{
    return os << '[' << t.cycle() << ", " << t.stopped() << ']';
}

} // namespace brela

#endif
