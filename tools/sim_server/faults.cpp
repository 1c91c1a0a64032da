/*
 * Applies the configured network faults to datagrams on their way to the trainer and decides which
 * incoming ones are lost. An outgoing message goes through send, which drops it, holds it back or
 * sends it once or twice, and may then add a garbage datagram built in M_garbage. Held bytes leave
 * after the next datagram that goes out, or on flush, unless forget discards them. Chances and
 * garbage contents draw on one generator, so adding or moving a draw changes the later outcomes
 * for the same seed.
 */
#include "faults.h"

#include <sys/socket.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace simserver {

namespace {

const long RANDOM_MAX_SIZE = 512;
const long RECEIVE_LIMIT = 8192;  // the trainer's receive buffer
const long OVERSIZED_MAX = 60000; // well below the largest datagram loopback carries
const char* const VIEW_HEAD = "(see_global ";
const char* const FALLBACK_VIEW = "(see_global 0 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0))";

// A seed of its own for the fault stream, so faults never shift the match's draws.
std::uint32_t faultSeed(std::uint32_t seed)
{
    return seed ^ 0x6a09e667u;
}

bool startsWith(const std::string& text, const char* head)
{
    // A text shorter than the head compares unequal, so it needs no length check.
    return text.compare(0, std::char_traits<char>::length(head), head) == 0;
}

} // namespace

bool FaultOptions::any() const
{
    // garbage_kinds and pause_seconds do not count: they only shape a fault that another field
    // turns on.
    return drop > 0.0 || duplicate > 0.0 || reorder > 0.0 || garbage > 0.0 || pause_at >= 0 ||
           restart_at >= 0 || !drop_first.empty();
}

bool parseGarbageKinds(const std::string& list, int* kinds)
{
    static const struct
    {
        const char* name;
        int bit;
    } S_kinds[] = {
        {"random", GARBAGE_RANDOM},
        {"truncated", GARBAGE_TRUNCATED},
        {"oversized", GARBAGE_OVERSIZED},
        {"corrupt-z", GARBAGE_CORRUPT_Z},
    };

    int bits = 0;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type comma = list.find(',', begin);
        // Without a further comma the count is huge and substr stops at the end of the list. An
        // empty name, as in "random,", matches no kind and fails the whole list.
        // "random,oversized" gives 1 | 4 = 5, and *kinds is written only on success.
        const std::string name = list.substr(begin, comma - begin);
        bool known = false;
        for (const auto& k : S_kinds) {
            if (name == k.name) {
                bits |= k.bit;
                known = true;
            }
        }
        if (!known) {
            return false;
        }
        if (comma == std::string::npos) {
            break;
        }
        begin = comma + 1;
    }
    *kinds = bits;
    return true;
}

Faults::Faults(const FaultOptions& opts, std::uint32_t seed)
    : M_opts(opts)
    , M_rng(faultSeed(seed))
    , M_corrupter(new brela::GZCompressor(6))
{
    M_held.reserve(RECEIVE_LIMIT);
    M_garbage.reserve(RECEIVE_LIMIT);
}

Faults::~Faults() = default;

bool Faults::chance(double rate)
{
    // no draw for a fault not asked for, so each rate keeps its own sequence of outcomes
    return rate > 0.0 && M_rng.uniform(0.0, 1.0) < rate;
}

long Faults::between(long min, long max)
{
    // Both ends are included: for 1 to 9 the draw spans 0 to 9 and its floor is added to 1. A draw
    // of exactly 9 would give 10, which the next line brings back to 9.
    const long value = min + static_cast<long>(std::floor(M_rng.uniform(0.0, max - min + 1.0)));
    return value > max ? max : value;
}

void Faults::sendRaw(int fd, const sockaddr_in& to, const std::string& bytes)
{
    // A full socket buffer drops the datagram, as the network may.
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void Faults::send(int fd, const sockaddr_in& to, const std::string& text, const std::string& wire)
{
    ++M_counts.out;
    // Remembered before any loss is decided, so a dropped view can still be the base of an
    // oversized one.
    if (M_opts.garbage > 0.0 && (M_opts.garbage_kinds & GARBAGE_OVERSIZED) &&
        startsWith(text, VIEW_HEAD))
    {
        M_last_view.assign(text);
    }

    const bool targeted = !M_first_dropped && !M_opts.drop_first.empty() &&
                          text.compare(0, M_opts.drop_first.size(), M_opts.drop_first) == 0;
    // Happens once per object and takes no draw for the drop rate.
    if (targeted) {
        M_first_dropped = true;
        ++M_counts.dropped;
    }
    else if (chance(M_opts.drop)) {
        ++M_counts.dropped;
    }
    else {
        const int copies = chance(M_opts.duplicate) ? 2 : 1;
        M_counts.duplicated += copies - 1;
        // Only one datagram is held at a time. With A held, B is sent at once and the flush below
        // sends A, so the trainer gets B, A. A held datagram keeps its number of copies.
        if (!M_holding && chance(M_opts.reorder)) {
            M_held.assign(wire);
            M_held_copies = copies;
            M_holding = true;
            ++M_counts.reordered;
        }
        else {
            for (int i = 0; i < copies; ++i) {
                sendRaw(fd, to, wire);
            }
            flush(fd, to);
        }
    }

    // Drawn whatever became of the message itself, so garbage can follow a lost datagram or
    // overtake a held one.
    if (chance(M_opts.garbage)) {
        makeGarbage(text, wire);
        sendRaw(fd, to, M_garbage);
        ++M_counts.garbage;
    }
}

void Faults::flush(int fd, const sockaddr_in& to)
{
    // Without a socket the held datagram is discarded, not kept for later.
    if (!M_holding || fd < 0) {
        M_holding = false;
        return;
    }
    M_holding = false;
    for (int i = 0; i < M_held_copies; ++i) {
        sendRaw(fd, to, M_held);
    }
}

void Faults::forget()
{
    M_holding = false;
}

bool Faults::dropIncoming()
{
    ++M_counts.in;
    if (chance(M_opts.drop)) {
        ++M_counts.dropped;
        return true;
    }
    return false;
}

void Faults::makeGarbage(const std::string& text, const std::string& wire)
{
    int kinds[4];
    int n = 0;
    for (const int bit : {GARBAGE_RANDOM, GARBAGE_TRUNCATED, GARBAGE_OVERSIZED, GARBAGE_CORRUPT_Z})
    {
        if (M_opts.garbage_kinds & bit) {
            kinds[n++] = bit;
        }
    }
    // With no kind bit set, garbage falls back to random bytes.
    const int kind = n > 0 ? kinds[between(0, n - 1)] : GARBAGE_RANDOM;

    M_garbage.clear();
    switch (kind) {
    // At least one byte is cut off: a wire of 100 bytes keeps its first 1 to 99.
    case GARBAGE_TRUNCATED:
        // wire holds at least the zero byte after a non-empty text
        M_garbage.assign(wire, 0, static_cast<std::size_t>(between(1, wire.size() - 1)));
        break;
    case GARBAGE_OVERSIZED:
        makeOversized();
        break;
    case GARBAGE_CORRUPT_Z: {
        M_corrupter->setLevel(static_cast<int>(between(1, 9)));
        M_plain.assign(text);
        M_plain.push_back('\0');
        M_corrupter->compress(M_plain.data(), static_cast<int>(M_plain.size()), M_garbage);
        if (M_garbage.size() < 2) {
            M_garbage.assign(1, '\x78');
        }
        else if (chance(0.5)) {
            // Cuts the compressed bytes short but leaves at least one, which is why sizes below 2
            // are handled above.
            M_garbage.resize(static_cast<std::size_t>(between(1, M_garbage.size() - 1)));
        }
        else {
            const long flips = between(1, 4);
            for (long i = 0; i < flips; ++i) {
                const long at = between(0, M_garbage.size() - 1);
                // The mask is never zero, so each flip changes the byte it hits.
                M_garbage[at] = static_cast<char>(M_garbage[at] ^ between(1, 255));
            }
        }
        break;
    }
    default: {
        const long size = between(1, RANDOM_MAX_SIZE);
        for (long i = 0; i < size; ++i) {
            M_garbage.push_back(static_cast<char>(between(0, 255)));
        }
        break;
    }
    }
}

// A global view padded past the trainer's receive buffer: exactly its size, one byte more,
// or anything up to the largest size drawn.
void Faults::makeOversized()
{
    long size = RECEIVE_LIMIT;
    switch (between(0, 2)) {
    case 0:
        break;
    case 1:
        size = RECEIVE_LIMIT + 1;
        break;
    default:
        // Sizes 8192 and 8193 have cases of their own, so this range starts at 8194.
        size = between(RECEIVE_LIMIT + 2, OVERSIZED_MAX);
        break;
    }

    if (M_last_view.empty()) {
        M_last_view.assign(FALLBACK_VIEW);
    }
    const std::string& view = M_last_view;
    M_garbage.assign(view, 0, view.size() - 1); // without its closing parenthesis

    // Either the view's own objects again and again, or blanks.
    const std::string::size_type objects = view.find(" (", std::strlen(VIEW_HEAD));
    const bool repeat = objects != std::string::npos && chance(0.5);
    // Stops one byte short to leave room for the closing parenthesis: 8191 bytes plus one make
    // 8192. The repeated part holds at least the blank found above, so each pass grows the text.
    while (static_cast<long>(M_garbage.size()) < size - 1) {
        if (repeat) {
            M_garbage.append(view, objects, view.size() - 1 - objects);
        }
        else {
            M_garbage.append(static_cast<std::size_t>(size - 1) - M_garbage.size(), ' ');
        }
    }
    // Trims the last repeat, perhaps in the middle of an object, or a view already longer than the
    // size drawn.
    M_garbage.resize(static_cast<std::size_t>(size - 1));
    M_garbage.push_back(')');
}

std::string Faults::summary() const
{
    std::ostringstream os;
    os << "sim_server: faults dropped=" << M_counts.dropped << " duplicated=" << M_counts.duplicated
       << " reordered=" << M_counts.reordered << " garbage=" << M_counts.garbage
       << " (in=" << M_counts.in << " out=" << M_counts.out << ")";
    return os.str();
}

} // namespace simserver
