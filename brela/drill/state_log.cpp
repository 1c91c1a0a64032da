/*
 * Writes fixed-size binary records into a file in NumPy's .npy format. write() fills the next
 * place in M_buffer, starting from a template of an empty record, and flush() appends the waiting
 * records and then rewrites the header in place with the new count. M_buffered counts the records
 * waiting, M_flushed those in the file. M_fd is below 0 before open(), after close() and after a
 * failure, and write(), flush() and close() then return false.
 */
#include <brela/drill/state_log.h>

#include <brela/coach/global_object.h>
#include <brela/coach/global_world_model.h>
#include <brela/trainer/trainer_command.h>
#include <brela/util/game_mode.h>
#include <brela/util/game_time.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>

namespace brela {

namespace {

// Offsets within a record, as the header's descr lays it out.
const std::size_t CYCLE_AT = 0;
const std::size_t STOPPED_AT = 4;
const std::size_t EPISODE_AT = 8;
const std::size_t MODE_AT = 12;
const std::size_t MODE_SIZE = 24;
// This comes to 36, and PLAYERS_AT to 36 + 32 = 68.
const std::size_t BALL_AT = MODE_AT + MODE_SIZE;
const std::size_t PLAYERS_AT = BALL_AT + 4 * 8;

// Tells the reader the packed layout, so a change here needs the same change in the offsets above
// and in putPlayer(). A player takes 1 + 1 + 6 * 8 = 50 bytes, and a record 68 + 22 * 50 = 1168.
const char DESCR[] =
    "[('cycle', '<i4'), ('stopped', '<i4'), ('episode', '<i4'), ('mode', '|S24'), "
    "('ball_pos', '<f8', (2,)), ('ball_vel', '<f8', (2,)), "
    "('players', [('side', '|i1'), ('unum', '|i1'), ('pos', '<f8', (2,)), ('vel', '<f8', (2,)), "
    "('body', '<f8'), ('neck', '<f8')], (22,))]";
const char DICT_HEAD[] = "{'descr': ";
const char DICT_SHAPE[] = ", 'fortran_order': False, 'shape': (";
const char DICT_TAIL[] = ",), }";

// The count has room for 20 digits in the fixed header, padding and line end included.
static_assert(10 + sizeof(DICT_HEAD) + sizeof(DESCR) + sizeof(DICT_SHAPE) + 20 +
                      sizeof(DICT_TAIL) <=
                  StateLog::HEADER_SIZE,
              "the header has no room for its count");
static_assert(StateLog::HEADER_SIZE % 64 == 0, "the records start at a multiple of 64 bytes");

// Does not check the room left in out; the assertion above does so at compile time.
void putText(char* out, std::size_t& at, const char* text, std::size_t size)
{
    std::memcpy(out + at, text, size);
    at += size;
}

// The whole header in place, without allocating: it is rewritten at every flush.
void renderHeader(char* out, long long count)
{
    // Before the text stand 6 bytes of magic, 2 of version and 2 for the text's length, low byte
    // first. The length takes in the padding and the line end.
    const std::size_t text_size = StateLog::HEADER_SIZE - 10;
    std::size_t at = 0;
    putText(out, at, "\x93NUMPY\x01\x00", 8);
    out[at++] = static_cast<char>(text_size & 0xff);
    out[at++] = static_cast<char>(text_size >> 8);
    putText(out, at, DICT_HEAD, sizeof(DICT_HEAD) - 1);
    putText(out, at, DESCR, sizeof(DESCR) - 1);
    putText(out, at, DICT_SHAPE, sizeof(DICT_SHAPE) - 1);
    char digits[24];
    // The digits are made last one first, from the end of the array downwards; do-while gives a
    // count of 0 its one digit.
    char* d = digits + sizeof(digits);
    unsigned long long n = count < 0 ? 0 : static_cast<unsigned long long>(count);
    do {
        *--d = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    putText(out, at, d, static_cast<std::size_t>(digits + sizeof(digits) - d));
    putText(out, at, DICT_TAIL, sizeof(DICT_TAIL) - 1);
    std::memset(out + at, ' ', StateLog::HEADER_SIZE - 1 - at);
    out[StateLog::HEADER_SIZE - 1] = '\n';
}

// The file is little-endian whatever the host; on a little-endian one a number is copied as it
// is (a byte loop is not merged into one store: the bytes may alias anything).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool LITTLE_ENDIAN_HOST = true;
#else
const bool LITTLE_ENDIAN_HOST = false;
#endif

void putU32(unsigned char* p, std::uint32_t v)
{
    if (LITTLE_ENDIAN_HOST) {
        std::memcpy(p, &v, sizeof(v));
        return;
    }
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

void putI32(unsigned char* p, long v)
{
    // taken modulo 2^32, as numpy will read it back; no cycle count comes near the limit
    putU32(p, static_cast<std::uint32_t>(v));
}

void putF64(unsigned char* p, double v)
{
    if (LITTLE_ENDIAN_HOST) {
        std::memcpy(p, &v, sizeof(v));
        return;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
}

// side is at 0, unum at 1, and six doubles follow from 2 in steps of 8, unaligned, hence the byte
// copies. The neck is stored relative to the body, as the face's direction minus the body's.
void putPlayer(unsigned char* p, const GlobalPlayerObject& player)
{
    p[0] = static_cast<unsigned char>(static_cast<signed char>(player.side()));
    p[1] = static_cast<unsigned char>(player.unum());
    putF64(p + 2, player.pos().x);
    putF64(p + 10, player.pos().y);
    putF64(p + 18, player.vel().x);
    putF64(p + 26, player.vel().y);
    putF64(p + 34, player.body().degree());
    putF64(p + 42, AngleDeg(player.face().degree() - player.body().degree()).degree());
}

} // namespace

// Definitions of the constants declared in the class; before C++17, binding one of them to a
// reference needs these to link.
constexpr int StateLog::PLAYER_SLOTS;
constexpr std::size_t StateLog::PLAYER_SIZE;
constexpr std::size_t StateLog::RECORD_SIZE;
constexpr std::size_t StateLog::HEADER_SIZE;
constexpr std::size_t StateLog::DEFAULT_BUFFER_RECORDS;

// A size of 0 is taken as 1, so that the buffer has a place for the record being written.
StateLog::StateLog(std::size_t buffer_records)
    : M_fd(-1)
    , M_buffer_records(buffer_records > 0 ? buffer_records : 1)
    , M_buffered(0)
    , M_flushed(0)
    , M_empty(RECORD_SIZE, 0)
{
    // In the template a player's side and unum stay 0 and the six numbers are NaN, so a player who
    // is absent cannot be mistaken for one standing at (0, 0).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < PLAYER_SLOTS; ++k) {
        unsigned char* const slot = M_empty.data() + PLAYERS_AT + k * PLAYER_SIZE;
        for (int i = 0; i < 6; ++i) {
            putF64(slot + 2 + 8 * i, nan);
        }
    }
}

StateLog::~StateLog()
{
    close();
}

std::string StateLog::header(long long count)
{
    char out[HEADER_SIZE];
    renderHeader(out, count);
    return std::string(out, HEADER_SIZE);
}

bool StateLog::open(const std::string& path)
{
    // Must come before M_path changes: it flushes what an earlier log still holds, and a failure
    // there has to name the old file.
    close();
    M_path = path;
    M_buffered = 0;
    M_flushed = 0;
    M_buffer.assign(M_buffer_records * RECORD_SIZE, 0);

    errno = 0;
    M_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (M_fd < 0) {
        fail("cannot open", errno);
        return false;
    }
    // Written at once, so that the file is a valid array of no records before the first flush. It
    // also leaves the file offset at HEADER_SIZE, where the records begin.
    renderHeader(M_header, 0);
    if (!writeAll(reinterpret_cast<const unsigned char*>(M_header), HEADER_SIZE)) {
        fail("failed to write", errno);
        return false;
    }
    return true;
}

bool StateLog::write(const GlobalWorldModel& world, const GameTime& now, int episode, PlayMode mode)
{
    return write(world, now, episode, playModeName(mode));
}

bool StateLog::write(const GlobalWorldModel& world, const GameTime& now, int episode,
                     const GameMode& mode)
{
    // PM_MAX means that no server mode matches, and the referee's own text is recorded instead.
    const PlayMode server_mode = mode.getServerPlayMode();
    return write(world, now, episode,
                 server_mode != PM_MAX ? playModeName(server_mode) : mode.refereeText());
}

bool StateLog::write(const GlobalWorldModel& world, const GameTime& now, int episode,
                     const char* name)
{
    if (M_fd < 0) {
        return false;
    }
    // There is room for this record: M_buffered goes back to 0 as soon as it reaches
    // M_buffer_records, whether the flush works or fails. The place may hold an older record,
    // which the template wipes.
    unsigned char* const rec = M_buffer.data() + M_buffered * RECORD_SIZE;
    std::memcpy(rec, M_empty.data(), RECORD_SIZE);
    putI32(rec + CYCLE_AT, now.cycle());
    putI32(rec + STOPPED_AT, now.stopped());
    putI32(rec + EPISODE_AT, episode);
    // A name of 24 bytes or more fills the field without a terminator; a shorter one is followed
    // by the template's zeros, and a null name leaves the field empty.
    if (name) {
        std::memcpy(rec + MODE_AT, name, ::strnlen(name, MODE_SIZE));
    }

    const GlobalBallObject& ball = world.ball();
    putF64(rec + BALL_AT, ball.pos().x);
    putF64(rec + BALL_AT + 8, ball.pos().y);
    putF64(rec + BALL_AT + 16, ball.vel().x);
    putF64(rec + BALL_AT + 24, ball.vel().y);

    for (const GlobalPlayerObject* p : world.playersLeft()) {
        // The place follows from side and number: left 1..11 go to 0..10 and right 1..11 to
        // 11..21, so right 3 is at 13. The check keeps a player without a valid number from being
        // written outside the places of his side.
        if (p->side() == LEFT && p->unum() >= 1 && p->unum() <= MAX_PLAYER) {
            putPlayer(rec + PLAYERS_AT + (p->unum() - 1) * PLAYER_SIZE, *p);
        }
    }
    for (const GlobalPlayerObject* p : world.playersRight()) {
        if (p->side() == RIGHT && p->unum() >= 1 && p->unum() <= MAX_PLAYER) {
            putPlayer(rec + PLAYERS_AT + (MAX_PLAYER + p->unum() - 1) * PLAYER_SIZE, *p);
        }
    }

    if (++M_buffered == M_buffer_records) {
        return flush();
    }
    return true;
}

bool StateLog::flush()
{
    if (M_fd < 0) {
        return false;
    }
    if (M_buffered == 0) {
        return true;
    }
    // the records first, then the count that takes them in: a run killed in between leaves a
    // count that is short, never one beyond the records
    if (!writeAll(M_buffer.data(), M_buffered * RECORD_SIZE)) {
        fail("failed to write", errno);
        return false;
    }
    // Raised only after the whole batch is written, as writeCount() puts this number into the
    // header.
    M_flushed += static_cast<long long>(M_buffered);
    M_buffered = 0;
    if (!writeCount()) {
        fail("failed to write", errno);
        return false;
    }
    return true;
}

bool StateLog::close()
{
    if (M_fd < 0) {
        return false;
    }
    const bool flushed = flush();
    // Asked again because a failed flush() has already closed the descriptor through fail().
    if (M_fd >= 0) {
        ::close(M_fd);
        M_fd = -1;
    }
    return flushed;
}

// write() may take fewer bytes than it is given, so the loop goes on from where it stopped, and a
// call interrupted by a signal is repeated. A return of 0 counts as failure, with errno left at 0.
bool StateLog::writeAll(const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        errno = 0;
        const ssize_t n = ::write(M_fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// pwrite() does not move the file offset, so the next batch still goes after the last record.
bool StateLog::writeCount()
{
    renderHeader(M_header, M_flushed);
    std::size_t done = 0;
    while (done < HEADER_SIZE) {
        errno = 0;
        const ssize_t n =
            ::pwrite(M_fd, M_header + done, HEADER_SIZE - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Closing the descriptor makes later calls return false without a second message. Records still
// waiting are dropped.
void StateLog::fail(const char* what, int err)
{
    std::cerr << "trainer: ***ERROR*** " << what << " the state log [" << M_path << "]";
    if (err != 0) {
        std::cerr << ": " << std::strerror(err);
    }
    std::cerr << std::endl;
    if (M_fd >= 0) {
        ::close(M_fd);
        M_fd = -1;
    }
    M_buffered = 0;
}

} // namespace brela
