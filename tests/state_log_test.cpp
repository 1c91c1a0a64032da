/*
 * Checks the state log by writing records through StateLog, reading the file back as raw bytes and
 * decoding fields at fixed offsets, so that the layout itself is tested rather than a matching
 * reader. Small helpers decode integers, doubles, player slots and mode names, and another checks
 * the NumPy header and its record count. The log buffers records and appends them when the buffer
 * is full or the log closes, so the tests look at the file both midway and at the end. Other cases
 * cover missing players, mode names and a write that fails.
 */
#include <brela/drill/state_log.h>

#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/util/game_mode.h>
#include <brela/util/game_time.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using brela::StateLog;

// Reads the file's numbers as numpy would: little-endian, at the descr's offsets.
std::int64_t readInt(const std::string& bytes, std::size_t at, int size)
{
    // Starts at the highest address, which holds the most significant byte in little-endian order,
    // and shifts each lower byte in below it.
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    // A one-byte 0xFF gives v = 255 with bit 7 set; filling the bits above with ones makes it -1,
    // as needed for the right side's marker. Eight-byte values are left out because they are
    // already full width and a shift by 64 would be undefined.
    if (size < 8 && (v >> (8 * size - 1)) & 1) {
        v |= ~0ULL << (8 * size); // sign extension
    }
    return static_cast<std::int64_t>(v);
}

double readDouble(const std::string& bytes, std::size_t at)
{
    // Going through the integer fixes the byte order independently of the host; memcpy then
    // reinterprets the bits without breaking aliasing rules.
    const std::uint64_t v = static_cast<std::uint64_t>(readInt(bytes, at, 8));
    double d = 0.0;
    std::memcpy(&d, &v, sizeof(d));
    return d;
}

// Offset of the player array in a record: three 4-byte integers, a 24-byte mode and four doubles,
// so 12 + 24 + 32 = 68.
const std::size_t PLAYERS_AT = 68;

// One decoded player entry. On disk it is packed into 1 + 1 + 6 * 8 = 50 bytes, which is why the
// doubles start at the unaligned offset 2.
struct Slot
{
    int side;
    int unum;
    double x, y, vx, vy, body, neck;
};

Slot slotOf(const std::string& bytes, std::size_t record, int k)
{
    const std::size_t at = StateLog::HEADER_SIZE + record * StateLog::RECORD_SIZE + PLAYERS_AT +
                           static_cast<std::size_t>(k) * StateLog::PLAYER_SIZE;
    return {static_cast<int>(readInt(bytes, at, 1)),
            static_cast<int>(readInt(bytes, at + 1, 1)),
            readDouble(bytes, at + 2),
            readDouble(bytes, at + 10),
            readDouble(bytes, at + 18),
            readDouble(bytes, at + 26),
            readDouble(bytes, at + 34),
            readDouble(bytes, at + 42)};
}

std::string modeOf(const std::string& bytes, std::size_t record)
{
    // The mode follows the three 4-byte integers, hence offset 12.
    const std::string field =
        bytes.substr(StateLog::HEADER_SIZE + record * StateLog::RECORD_SIZE + 12, 24);
    // A shorter name ends at its first zero byte. A name of 24 bytes has no terminator, so find
    // returns npos and substr keeps the whole field.
    return field.substr(0, field.find('\0'));
}

// The dict numpy's np.save writes for this dtype, and the count of records it announces.
const std::string DICT_BEGIN =
    "{'descr': [('cycle', '<i4'), ('stopped', '<i4'), ('episode', '<i4'), ('mode', '|S24'), "
    "('ball_pos', '<f8', (2,)), ('ball_vel', '<f8', (2,)), ('players', [('side', '|i1'), "
    "('unum', '|i1'), ('pos', '<f8', (2,)), ('vel', '<f8', (2,)), ('body', '<f8'), ('neck', "
    "'<f8')], (22,))], 'fortran_order': False, 'shape': (";

// Checks that the header is well formed and announces the given count. Its total size must be the
// same for every count, since the count is rewritten while the records behind it stay where they
// are.
void expectHeader(const std::string& bytes, long long count)
{
    ASSERT_GE(bytes.size(), StateLog::HEADER_SIZE);
    // The explicit length of 8 keeps the trailing zero byte, which would otherwise end the literal
    // early.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
    const std::size_t length = static_cast<std::size_t>(readInt(bytes, 8, 2));
    // The 10 bytes are the magic and version (8) plus the 2-byte length field; the dict text takes
    // the rest.
    EXPECT_EQ(10 + length, StateLog::HEADER_SIZE);
    EXPECT_EQ(StateLog::HEADER_SIZE % 64, 0u);
    const std::string dict = bytes.substr(10, length);
    const std::string head = DICT_BEGIN + std::to_string(count) + ",), }";
    EXPECT_EQ(dict.substr(0, head.size()), head);
    // The first character after the dict that is not a blank must be the closing newline, so the
    // padding holds nothing else.
    EXPECT_EQ(dict.find_first_not_of(' ', head.size()), length - 1) << "blanks up to the line end";
    EXPECT_EQ(dict.back(), '\n');
}

TEST(StateLogTest, RecordsOfACapturedMatch)
{
    brela::GlobalVisualSensor sensor;
    brela::GlobalWorldModel world;
    world.init(brela::NEUTRAL, 999);

    brela_test::TempDir dir;
    const std::string path = dir.file("states.npy");
    // A buffer of four records, so the seven writes below cause one flush and leave three for
    // close.
    StateLog log(4);
    ASSERT_TRUE(log.open(path));
    expectHeader(brela_test::readFile(path), 0);

    // the first view of each cycle from 28 to 33
    std::vector<std::string> views;
    long previous = -1;
    for (const std::string& m : brela_test::fixtureMessages("v13_match_start.log", "(see_global "))
    {
        long cycle = -1;
        // A cycle can appear in several views in a row; comparing with the previous one keeps just
        // the first.
        if (std::sscanf(m.c_str(), "(see_global %ld ", &cycle) == 1 && cycle >= 28 && cycle <= 33 &&
            cycle != previous)
        {
            views.push_back(m);
            previous = cycle;
        }
    }
    ASSERT_GE(views.size(), 6u);
    views.resize(6);
    // Declared outside the loop because the stopped-clock record after it reuses the last cycle,
    // 33.
    long cycle = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        std::sscanf(views[i].c_str(), "(see_global %ld ", &cycle);
        const brela::GameTime t(cycle, 0);
        sensor.parse(views[i].c_str(), 13.0, t);
        world.updateAfterSeeGlobal(sensor, t);
        // The first three records belong to episode 0 in play_on, the other three to episode 7
        // with a foul mode. The fourth write fills the buffer and triggers the flush checked
        // below.
        ASSERT_TRUE(log.write(world, t, i < 3 ? 0 : 7,
                              i < 3 ? brela::PM_PlayOn : brela::PM_Foul_MultipleAttacker_Right));
    }
    ASSERT_TRUE(log.write(world, brela::GameTime(cycle, 3), 7, brela::PM_Null));
    EXPECT_EQ(log.count(), 7);

    // four records flushed, their count in the header; three still buffered
    std::string bytes = brela_test::readFile(path);
    expectHeader(bytes, 4);
    EXPECT_EQ(bytes.size(), StateLog::HEADER_SIZE + 4 * StateLog::RECORD_SIZE);

    ASSERT_TRUE(log.close());
    EXPECT_FALSE(log.isOpen());
    bytes = brela_test::readFile(path);
    expectHeader(bytes, 7);
    ASSERT_EQ(bytes.size(), StateLog::HEADER_SIZE + 7 * StateLog::RECORD_SIZE);
    // 68 bytes before the players plus 22 slots of 50 bytes: 68 + 1100 = 1168.
    EXPECT_EQ(StateLog::RECORD_SIZE, 1168u);

    // the first record: cycle 28 of play_on, between episodes
    EXPECT_EQ(readInt(bytes, StateLog::HEADER_SIZE, 4), 28);
    EXPECT_EQ(readInt(bytes, StateLog::HEADER_SIZE + 8, 4), 0);
    EXPECT_EQ(modeOf(bytes, 0), "play_on");
    // the sixth: cycle 33 in episode 7, the longest mode name filling most of its field
    const std::size_t sixth = StateLog::HEADER_SIZE + 5 * StateLog::RECORD_SIZE;
    EXPECT_EQ(readInt(bytes, sixth, 4), 33);
    EXPECT_EQ(readInt(bytes, sixth + 4, 4), 0);
    EXPECT_EQ(readInt(bytes, sixth + 8, 4), 7);
    EXPECT_EQ(modeOf(bytes, 5), "foul_multiple_attack_r");
    // the last: the same cycle, three steps into a stopped clock, no mode name
    const std::size_t last = StateLog::HEADER_SIZE + 6 * StateLog::RECORD_SIZE;
    EXPECT_EQ(readInt(bytes, last, 4), 33);
    EXPECT_EQ(readInt(bytes, last + 4, 4), 3);
    EXPECT_EQ(modeOf(bytes, 6), "");

    // the ball and two players of the last view, as the world model holds them
    EXPECT_EQ(readDouble(bytes, last + 36), world.ball().pos().x);
    EXPECT_EQ(readDouble(bytes, last + 60), world.ball().vel().y);
    const brela::GlobalPlayerObject* right9 = nullptr;
    for (const brela::GlobalPlayerObject* p : world.playersRight()) {
        right9 = p->unum() == 9 ? p : right9;
    }
    ASSERT_NE(right9, nullptr);
    // Left players take slots 0 to 10 and right players 11 to 21, each at unum - 1, so right
    // number 9 is in slot 11 + 8 = 19.
    const Slot s = slotOf(bytes, 6, 11 + 8);
    EXPECT_EQ(s.side, -1);
    EXPECT_EQ(s.unum, 9);
    EXPECT_EQ(s.x, right9->pos().x);
    EXPECT_EQ(s.y, right9->pos().y);
    EXPECT_EQ(s.vx, right9->vel().x);
    EXPECT_EQ(s.vy, right9->vel().y);
    EXPECT_EQ(s.body, right9->body().degree());
    const Slot goalie = slotOf(bytes, 6, 0);
    EXPECT_EQ(goalie.side, 1);
    EXPECT_EQ(goalie.unum, 1);
    // All 22 players are in this view, so each slot's side and number follow from its index: slot
    // 19 gives side -1 and 19 % 11 + 1 = 9.
    for (int k = 0; k < StateLog::PLAYER_SLOTS; ++k) {
        const Slot p = slotOf(bytes, 6, k);
        EXPECT_EQ(p.side, k < 11 ? 1 : -1) << k;
        EXPECT_EQ(p.unum, k % 11 + 1) << k;
    }
}

// A view of three players: the other slots are empty, and neck is the face relative to the body.
TEST(StateLogTest, AbsentPlayersAndNeck)
{
    brela::GlobalVisualSensor sensor;
    brela::GlobalWorldModel world;
    world.init(brela::NEUTRAL, 999);
    const brela::GameTime t(5, 0);
    // Numbers 3 and 11 of one team and 1 of the other, so filled slots have empty ones between
    // them and a player's slot must come from its number, not its order in the message.
    sensor.parse("(see_global 5 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 1.5 -2 0.25 0) "
                 "((p \"A\" 3) -10 20 0.5 -0.5 170 30) ((p \"A\" 11) 1 2 0 0 -90 -45) "
                 "((p \"B\" 1 goalie) 50 0 0 0 180 0))",
                 13.0, t);
    world.updateAfterSeeGlobal(sensor, t);
    world.setTeamName(brela::LEFT, "A");
    world.setTeamName(brela::RIGHT, "B");

    brela_test::TempDir dir;
    const std::string path = dir.file("states.npy");
    {
        // No flush or close is called here; the single record reaches the file through the
        // destructor, so the scope has to end before the file is read.
        StateLog log;
        ASSERT_TRUE(log.open(path));
        ASSERT_TRUE(log.write(world, t, 1, brela::PM_KickIn_Left));
    } // closed by the destructor
    const std::string bytes = brela_test::readFile(path);
    expectHeader(bytes, 1);
    ASSERT_EQ(bytes.size(), StateLog::HEADER_SIZE + StateLog::RECORD_SIZE);
    EXPECT_EQ(modeOf(bytes, 0), "kick_in_l");

    const Slot a3 = slotOf(bytes, 0, 2);
    EXPECT_EQ(a3.side, 1);
    EXPECT_EQ(a3.unum, 3);
    EXPECT_EQ(a3.x, -10.0);
    EXPECT_EQ(a3.vy, -0.5);
    EXPECT_EQ(a3.body, 170.0);
    // Body 170 plus neck 30 is 200, which wraps to -160. Taking the body off again gives -330,
    // which must wrap back to 30; the comparison allows for rounding on the way.
    EXPECT_DOUBLE_EQ(a3.neck, 30.0); // across the turn of the circle: the face at -160
    EXPECT_DOUBLE_EQ(slotOf(bytes, 0, 10).neck, -45.0);
    EXPECT_EQ(slotOf(bytes, 0, 11).unum, 1);
    EXPECT_EQ(slotOf(bytes, 0, 11).side, -1);
    // A sample of empty slots on both sides, including the last one. Side 0 marks them as empty,
    // as real players have 1 or -1.
    for (const int k : {0, 1, 3, 9, 12, 21}) {
        const Slot p = slotOf(bytes, 0, k);
        EXPECT_EQ(p.side, 0) << k;
        EXPECT_EQ(p.unum, 0) << k;
        // NaN never compares equal to itself, so isnan is needed here.
        EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.vx) && std::isnan(p.vy) &&
                    std::isnan(p.body) && std::isnan(p.neck))
            << k;
    }
}

// The mode as the trainer heard it: a trainer's name where it has one, the referee's text for
// the modes a trainer cannot set (a goalkeeper's catch, extra time); a name longer than the
// field is cut, one of 24 bytes fills it.
TEST(StateLogTest, ModesAsHeardIncludingThoseATrainerCannotSet)
{
    brela::GlobalWorldModel world;
    world.init(brela::NEUTRAL, 999);
    brela_test::TempDir dir;
    const std::string path = dir.file("states.npy");
    // Paired by index with the names expected in the file: drop_ball is logged as play_on, and
    // goal_r_2 loses its score and becomes goal_r.
    const char* const heard[] = {"goalie_catch_ball_l", "time_extended", "drop_ball", "goal_r_2",
                                 "foul_charge_l"};
    const char* const named[] = {"goalie_catch_ball_l", "time_extended", "play_on", "goal_r",
                                 "foul_charge_l"};
    {
        StateLog log;
        ASSERT_TRUE(log.open(path));
        for (const char* text : heard) {
            // A new object for each text, so no mode carries over from the one before.
            brela::GameMode mode;
            ASSERT_TRUE(mode.update(text, brela::GameTime(3, 0)));
            ASSERT_TRUE(log.write(world, brela::GameTime(3, 0), 0, mode));
        }
        // 26 letters, cut after the x; the next write passes exactly those 24, so both records
        // must read the same.
        ASSERT_TRUE(log.write(world, brela::GameTime(3, 0), 0, "abcdefghijklmnopqrstuvwxyz"));
        ASSERT_TRUE(log.write(world, brela::GameTime(3, 0), 0, "abcdefghijklmnopqrstuvwx"));
        ASSERT_TRUE(log.close());
    }
    const std::string bytes = brela_test::readFile(path);
    expectHeader(bytes, 7);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(modeOf(bytes, i), named[i]) << heard[i];
    }
    EXPECT_EQ(modeOf(bytes, 5), "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(modeOf(bytes, 6), "abcdefghijklmnopqrstuvwx");
}

// Forces a real write error through the process's file size limit, then checks that the error is
// printed once and that later calls fail without another message.
TEST(StateLogTest, FailedWriteIsReportedOnceAndClosesTheLog)
{
    brela_test::TempDir dir;
    const std::string path = dir.file("states.npy");
    brela::GlobalWorldModel world;
    world.init(brela::NEUTRAL, 999);

    // the file may not grow beyond its header and two records: the first flush, of three,
    // fails part way
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ would end the test process. With the signal ignored, the write
    // fails with EFBIG instead, whose text is the "File too large" expected below.
    void (*const saved_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered; the hard limit stays as it was, so the saved value can be
    // restored without privileges.
    struct rlimit small = saved;
    small.rlim_cur = StateLog::HEADER_SIZE + 2 * StateLog::RECORD_SIZE;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    std::vector<std::string> err;
    {
        brela_test::StreamCapture capture;
        StateLog log(3);
        EXPECT_TRUE(log.open(path));
        // The first two writes succeed because they only fill the buffer; the third fills it, and
        // its flush hits the limit.
        EXPECT_TRUE(log.write(world, brela::GameTime(1, 0), 1, brela::PM_PlayOn));
        EXPECT_TRUE(log.write(world, brela::GameTime(2, 0), 1, brela::PM_PlayOn));
        EXPECT_FALSE(log.write(world, brela::GameTime(3, 0), 1, brela::PM_PlayOn));
        EXPECT_FALSE(log.isOpen());
        // The log is closed by now, so write, flush and close all report failure, and the single
        // expected message shows that they print nothing.
        EXPECT_FALSE(log.write(world, brela::GameTime(4, 0), 1, brela::PM_PlayOn));
        EXPECT_FALSE(log.flush());
        EXPECT_FALSE(log.close());
        err = capture.err();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the handler apply to the whole process, so both are put back before the checks
    // and before other tests write files.
    std::signal(SIGXFSZ, saved_handler);

    EXPECT_EQ(err, std::vector<std::string>{"trainer: ***ERROR*** failed to write the state log [" +
                                            path + "]: File too large"});
    // the header still says no record: the count comes after the records it takes in
    expectHeader(brela_test::readFile(path), 0);

    brela_test::StreamCapture capture;
    StateLog log;
    // Opening fails because the directory does not exist; this error too is reported as exactly
    // one line, with the path and the system's reason.
    EXPECT_FALSE(log.open("/nonexistent/states.npy"));
    EXPECT_EQ(capture.err(), std::vector<std::string>{"trainer: ***ERROR*** cannot open the state "
                                                      "log [/nonexistent/states.npy]: No such file "
                                                      "or directory"});
}

} // namespace
