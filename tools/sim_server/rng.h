#ifndef SIM_SERVER_RNG_H
#define SIM_SERVER_RNG_H

#include <cstdint>
#include <random>

namespace simserver {

/*!
  \brief the one random engine of the simulator.

  The conversion to a real number is done here rather than by a standard distribution, whose
  results may differ between standard libraries: the same seed must give the same match.
*/
class Rng
{
private:
    std::mt19937 M_engine;

public:
    explicit Rng(std::uint32_t seed)
        : M_engine(seed)
    {}

    //! a real number drawn uniformly from [min, max)
    double uniform(double min, double max)
    {
        const double unit = static_cast<double>(M_engine()) / 4294967296.0;
        return min + (max - min) * unit;
    }
};

} // namespace simserver

#endif
