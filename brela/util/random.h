// One process-wide random engine and short-lived uniform draws from it.

#ifndef BRELA_UTIL_RANDOM_H
#define BRELA_UTIL_RANDOM_H

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real.hpp>
#include <boost/random/variate_generator.hpp>

#include <cstdint>
#include <ctime>

namespace brela {

/*!
  The one generator of the process. Seeded on first use with the calendar time in whole
  seconds, so every draw of a run comes from a single sequence fixed by that seed; seed()
  fixes it instead, so that a run can be repeated.
*/
class RandomEngine
{
private:
    boost::mt19937 M_engine;

    RandomEngine()
        : M_engine(static_cast<std::uint32_t>(std::time(nullptr)))
    {}

public:
    RandomEngine(const RandomEngine&) = delete;
    RandomEngine& operator=(const RandomEngine&) = delete;

    static RandomEngine& instance()
    {
        static RandomEngine s_instance;
        return s_instance;
    }

    boost::mt19937& get() { return M_engine; }

    //! Restarts the sequence of draws from value.
    void seed(unsigned value) { M_engine.seed(static_cast<std::uint32_t>(value)); }
};

/*!
  Binds the shared engine, by reference, to one distribution; every call advances the
  shared engine.
*/
template<typename Distribution>
class UniformRNG
{
private:
    boost::variate_generator<boost::mt19937&, Distribution> M_gen;

public:
    using result_type = typename Distribution::result_type;

    explicit UniformRNG(const Distribution& dist)
        : M_gen(RandomEngine::instance().get(), dist)
    {}

    //! Draws from [min, max) when the distribution is a real one. The range must not be empty.
    UniformRNG(const result_type& min, const result_type& max)
        : M_gen(RandomEngine::instance().get(), Distribution(min, max))
    {}

    result_type operator()() { return M_gen(); }
};

using UniformReal = UniformRNG<boost::uniform_real<double>>;

} // namespace brela

#endif
