// Counts heap allocations in a benchmark binary by replacing the global allocation functions.
//
// Include this header in exactly one source file of a binary (each bench/*_bench.cpp is a binary
// of its own): replacement allocation functions may not be inline, so a second inclusion in the
// same binary would define them twice.

#ifndef BRELA_BENCH_ALLOC_COUNTER_H
#define BRELA_BENCH_ALLOC_COUNTER_H

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<std::size_t>& allocCounter()
{
    static std::atomic<std::size_t> s_count(0);
    return s_count;
}

inline std::size_t allocCount()
{
    return allocCounter().load(std::memory_order_relaxed);
}

/*!
  Reports the allocations made between its construction and its destruction as the counter
  "allocs/op", averaged over the benchmark's iterations. Construct it right before the timed loop,
  after any warm-up, so that only the steady state is counted.
*/
class AllocCounter
{
private:
    benchmark::State& M_state;
    std::size_t M_start;

public:
    explicit AllocCounter(benchmark::State& state)
        : M_state(state)
        , M_start(allocCount())
    {}

    ~AllocCounter()
    {
        M_state.counters["allocs/op"] = benchmark::Counter(
            static_cast<double>(allocCount() - M_start), benchmark::Counter::kAvgIterations);
    }

    AllocCounter(const AllocCounter&) = delete;
    AllocCounter& operator=(const AllocCounter&) = delete;
};

// Out of line, so that the compiler never sees a pairing of new with free(): it would warn.
[[gnu::noinline]] inline void* countedAlloc(std::size_t size)
{
    allocCounter().fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null; new must not
    return std::malloc(size == 0 ? 1 : size);
}

[[gnu::noinline]] inline void* countedAlignedAlloc(std::size_t size, std::size_t align)
{
    allocCounter().fetch_add(1, std::memory_order_relaxed);
    if (align < sizeof(void*)) {
        align = sizeof(void*);
    }
    void* p = nullptr;
    return ::posix_memalign(&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

[[gnu::noinline]] inline void release(void* p) noexcept
{
    std::free(p);
}

} // namespace bench

void* operator new(std::size_t size)
{
    void* p = bench::countedAlloc(size);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return bench::countedAlloc(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return bench::countedAlloc(size);
}

void* operator new(std::size_t size, std::align_val_t align)
{
    void* p = bench::countedAlignedAlloc(size, static_cast<std::size_t>(align));
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new[](std::size_t size, std::align_val_t align)
{
    return ::operator new(size, align);
}

void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return bench::countedAlignedAlloc(size, static_cast<std::size_t>(align));
}

void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return bench::countedAlignedAlloc(size, static_cast<std::size_t>(align));
}

void operator delete(void* p) noexcept
{
    bench::release(p);
}

void operator delete[](void* p) noexcept
{
    bench::release(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    bench::release(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    bench::release(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    bench::release(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    bench::release(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    bench::release(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    bench::release(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    bench::release(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    bench::release(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    bench::release(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    bench::release(p);
}

#endif
