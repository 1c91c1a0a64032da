/*
 * Checks how values, parameter sets and player types are turned into the big-endian records of a
 * game log and back. The first tests fix the bytes of single values; the later ones build on them.
 * For the parameter sets, tables pair each record field with its offset, its encoding and the
 * accessor of its member, so generic code can fill a record, load it and compare both sides. The
 * parameter sets are process-wide singletons, so fixtures save them before a test and load them
 * again afterwards. Real server messages from a fixture log complete the made-up values.
 */
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/rcg/types.h>
#include <brela/rcg/util.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace brela;

namespace {

// The bytes of a record value as they lie in memory (and so in the file), e.g. "00 01 15 C3".
template<typename T>
std::string hexBytes(const T& val)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &val, sizeof(T));
    std::string out;
    // Room for a space, two hex digits and the terminating zero.
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof(buf), out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

// Builds a value from bytes in the order they have in the file, whatever the byte order of the
// host. The list must hold at least sizeof(T) bytes, because that many are copied from it.
template<typename T>
T fromBytes(std::initializer_list<unsigned char> bytes)
{
    T val;
    std::memcpy(&val, bytes.begin(), sizeof(T));
    return val;
}

// High byte first: bytes16(0x01, 0x2C) is the record form of 300.
rcg::Int16 bytes16(unsigned char hi, unsigned char lo)
{
    return fromBytes<rcg::Int16>({hi, lo});
}

// Most significant byte first: in fixed point, 00 01 is the whole part 1 and 15 C3 the fraction,
// counted in steps of 1/65536.
rcg::Int32 bytes32(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3)
{
    return fromBytes<rcg::Int32>({b0, b1, b2, b3});
}

} // namespace

TEST(RcgValueTest, WritesBigEndianFixedPointAndIntegers)
{
    struct Case
    {
        const char* what;
        // The conversion runs while the table is being built; the loop only compares the text, so
        // one wrong value does not hide the others.
        std::string got;
        const char* bytes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A 32-bit real counts steps of 1/65536: 1.085 is 71106.56 steps, rounded to 71107, or
    // 0x000115C3. A 16-bit real counts steps of 1/16, so 1.5 is 24, or 0x0018. Narrowing 1.085
    // with nltons gives 17.36 steps, hence 0x0011. Integers behave differently from reals when too
    // large: hitons(70000) keeps the low 16 bits, 70000 - 65536 = 4464, or 0x1170, while reals
    // stop at the nearest limit.
    const Case cases[] = {
        {"hdtonl(1.085)", hexBytes(rcg::hdtonl(1.085)), "00 01 15 C3"},
        {"hdtonl(-100)", hexBytes(rcg::hdtonl(-100.0)), "FF 9C 00 00"},
        {"hftonl(1.085f)", hexBytes(rcg::hftonl(1.085f)), "00 01 15 C3"},
        {"hftonl(-0.25f)", hexBytes(rcg::hftonl(-0.25f)), "FF FF C0 00"},
        // ties go to the even step, as rint does
        {"hdtonl(0.5 step)", hexBytes(rcg::hdtonl(0.5 / 65536.0)), "00 00 00 00"},
        {"hdtonl(1.5 steps)", hexBytes(rcg::hdtonl(1.5 / 65536.0)), "00 00 00 02"},
        {"hdtonl(2.5 steps)", hexBytes(rcg::hdtonl(2.5 / 65536.0)), "00 00 00 02"},
        {"hdtonl(-1.5 steps)", hexBytes(rcg::hdtonl(-1.5 / 65536.0)), "FF FF FF FE"},
        {"hdtons(1.5)", hexBytes(rcg::hdtons(1.5)), "00 18"},
        {"hdtons(-0.5)", hexBytes(rcg::hdtons(-0.5)), "FF F8"},
        {"hdtons(2.5 steps)", hexBytes(rcg::hdtons(2.5 / 16.0)), "00 02"},
        {"hftons(-3.0625f)", hexBytes(rcg::hftons(-3.0625f)), "FF CF"},
        {"hitons(300)", hexBytes(rcg::hitons(300)), "01 2C"},
        {"hitons(70000)", hexBytes(rcg::hitons(70000)), "11 70"},
        {"hitons(-2)", hexBytes(rcg::hitons(-2)), "FF FE"},
        {"hitons(-32768)", hexBytes(rcg::hitons(-32768)), "80 00"},
        {"hbtons(true)", hexBytes(rcg::hbtons(true)), "00 01"},
        {"hbtons(false)", hexBytes(rcg::hbtons(false)), "00 00"},
        {"nstonl(1.5)", hexBytes(rcg::nstonl(bytes16(0x00, 0x18))), "00 01 80 00"},
        {"nstonl(-0.5)", hexBytes(rcg::nstonl(bytes16(0xFF, 0xF8))), "FF FF 80 00"},
        {"nltons(1.085)", hexBytes(rcg::nltons(bytes32(0x00, 0x01, 0x15, 0xC3))), "00 11"},
        // values without an encoding saturate instead of wrapping or invoking undefined casts
        {"hdtonl(40000)", hexBytes(rcg::hdtonl(40000.0)), "7F FF FF FF"},
        {"hdtonl(-40000)", hexBytes(rcg::hdtonl(-40000.0)), "80 00 00 00"},
        {"hdtonl(-32768)", hexBytes(rcg::hdtonl(-32768.0)), "80 00 00 00"},
        {"hdtonl(inf)", hexBytes(rcg::hdtonl(HUGE_VAL)), "7F FF FF FF"},
        {"hdtonl(nan)", hexBytes(rcg::hdtonl(nan)), "00 00 00 00"},
        {"hftonl(1e10f)", hexBytes(rcg::hftonl(1e10f)), "7F FF FF FF"},
        {"hdtons(3000)", hexBytes(rcg::hdtons(3000.0)), "7F FF"},
        {"hdtons(-3000)", hexBytes(rcg::hdtons(-3000.0)), "80 00"},
        {"hftons(nan)", hexBytes(rcg::hftons(std::numeric_limits<float>::quiet_NaN())), "00 00"},
        {"nltons(30000)", hexBytes(rcg::nltons(rcg::hdtonl(30000.0))), "7F FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.bytes) << c.what;
    }
}

TEST(RcgValueTest, ReadsBigEndianFixedPointAndIntegers)
{
    // The exact value of 71107 / 65536, not 1.085: reading cannot undo the rounding done on
    // writing. The quotient has an exact double, so equality can be tested.
    EXPECT_EQ(rcg::nltohd(bytes32(0x00, 0x01, 0x15, 0xC3)), 1.0850067138671875);
    EXPECT_EQ(rcg::nltohd(bytes32(0xFF, 0x9C, 0x00, 0x00)), -100.0);
    EXPECT_EQ(rcg::nltohd(bytes32(0x80, 0x00, 0x00, 0x00)), -32768.0);
    EXPECT_EQ(rcg::nltohd(bytes32(0x00, 0x00, 0x00, 0x01)), 1.0 / 65536.0);
    EXPECT_EQ(rcg::nltohf(bytes32(0xFF, 0xFF, 0xC0, 0x00)), -0.25f);
    EXPECT_EQ(rcg::nstohd(bytes16(0xFF, 0xF8)), -0.5);
    // The lowest 16-bit real: -32768 steps of 1/16.
    EXPECT_EQ(rcg::nstohd(bytes16(0x80, 0x00)), -2048.0);
    EXPECT_EQ(rcg::nstohf(bytes16(0x00, 0x18)), 1.5f);

    EXPECT_EQ(rcg::nstohi(bytes16(0x01, 0x2C)), 300);
    // This is what hitons(70000) leaves in the record, so the lost high bits do not come back.
    EXPECT_EQ(rcg::nstohi(bytes16(0x11, 0x70)), 4464);
    EXPECT_EQ(rcg::nstohi(bytes16(0xFF, 0xFF)), -1);
    EXPECT_EQ(rcg::nstohi(bytes16(0x80, 0x00)), -32768);
    EXPECT_EQ(rcg::nstohi(bytes16(0x7F, 0xFF)), 32767);

    // any non-zero value is on, whichever byte holds it
    EXPECT_TRUE(rcg::nstohb(bytes16(0x01, 0x00)));
    EXPECT_TRUE(rcg::nstohb(bytes16(0x00, 0x01)));
    EXPECT_TRUE(rcg::nstohb(bytes16(0xFF, 0xFF)));
    EXPECT_FALSE(rcg::nstohb(bytes16(0x00, 0x00)));
}

// Rounding to the nearest step moves a value by at most half a step, which is 1/131072 for 32-bit
// reals and 1/32 for 16-bit ones. The values stay within the encodable range, since saturation
// would cause a larger error.
TEST(RcgValueTest, RoundTripsWithinHalfAStep)
{
    const double values[] = {0.0,        1.085,    -1.085, 0.006,   -0.002,  14.02,
                             4000.0,     -180.0,   9.15,   0.94,    1e-6,    -10000.0,
                             32767.9999, -32767.5, 0.3,    2.0 / 3, -1.0 / 7};
    for (double v : values) {
        EXPECT_NEAR(rcg::nltohd(rcg::hdtonl(v)), v, 1.0 / 131072.0) << v;
        // A float has 24 significant bits, so reading back rounds a second time by an amount that
        // grows with the value. The relative term in the tolerance allows for that.
        EXPECT_NEAR(rcg::nltohf(rcg::hftonl(static_cast<float>(v))), static_cast<float>(v),
                    std::fabs(v) * 1e-6 + 1.0 / 131072.0)
            << v;
    }
    // For example 0.3 is 4.8 steps of 1/16, is stored as 5 and reads back as 0.3125, off by
    // 0.0125.
    for (double v : {0.0, 1.03125, -2047.9, 2047.9, 0.3}) {
        EXPECT_NEAR(rcg::nstohd(rcg::hdtons(v)), v, 1.0 / 32.0) << v;
    }
    for (int v : {0, 1, -1, 255, 256, -256, 32767, -32768, 12345}) {
        EXPECT_EQ(rcg::nstohi(rcg::hitons(v)), v) << v;
    }
    EXPECT_TRUE(rcg::nstohb(rcg::hbtons(true)));
    EXPECT_FALSE(rcg::nstohb(rcg::hbtons(false)));
}

namespace {

// Tells putField and getField how a field's bytes are made and read, and widthOf how many there
// are. A new kind needs a case in both functions, a width, and a rule for test values in
// distinctValues.
enum Encoding
{
    REAL,  // 32-bit fixed point
    INT,   // 16-bit integer
    ONOFF, // 16-bit 1 or 0
    SEED,  // plain 32-bit integer
};

std::size_t widthOf(Encoding enc)
{
    return enc == REAL || enc == SEED ? 4 : 2;
}

// One record field and the accessor of the member it belongs to.
template<typename Param>
struct Row
{
    // Also serves as a key: the derived and range-tested fields are looked up by this text, so it
    // must be the record field's exact name.
    const char* name;
    std::size_t offset;
    Encoding enc;
    // Returns double for each kind of member. Integers of up to 32 bits and on/off values fit a
    // double exactly, so one signature serves all rows without loss.
    double (*get)(const Param&);
};

// Writes one value into a record at a byte offset, without going through the member's type. That
// lets a loop over rows fill any record. The bytes are copied with memcpy, so the offset needs no
// particular alignment.
template<typename Record>
void putField(Record& rec, std::size_t offset, Encoding enc, double val)
{
    unsigned char* at = reinterpret_cast<unsigned char*>(&rec) + offset;
    switch (enc) {
    case REAL: {
        const rcg::Int32 n = rcg::hdtonl(val);
        std::memcpy(at, &n, sizeof(n));
        break;
    }
    case INT: {
        const rcg::Int16 n = rcg::hitons(static_cast<int>(val));
        std::memcpy(at, &n, sizeof(n));
        break;
    }
    case ONOFF: {
        const rcg::Int16 n = rcg::hbtons(val != 0.0);
        std::memcpy(at, &n, sizeof(n));
        break;
    }
    case SEED: {
        // Goes through a 64-bit integer because casting a negative double straight to an unsigned
        // type is undefined. From there the value wraps modulo 2^32: -2 becomes FF FF FF FE.
        const std::uint32_t u = static_cast<std::uint32_t>(static_cast<std::int64_t>(val));
        at[0] = static_cast<unsigned char>(u >> 24);
        at[1] = static_cast<unsigned char>(u >> 16);
        at[2] = static_cast<unsigned char>(u >> 8);
        at[3] = static_cast<unsigned char>(u);
        break;
    }
    }
}

// The inverse of putField. Together they let a test compare a record with its expected values
// without calling the conversion of the whole record.
template<typename Record>
double getField(const Record& rec, std::size_t offset, Encoding enc)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(&rec) + offset;
    rcg::Int32 n32;
    rcg::Int16 n16;
    switch (enc) {
    case REAL:
        std::memcpy(&n32, at, sizeof(n32));
        return rcg::nltohd(n32);
    case INT:
        std::memcpy(&n16, at, sizeof(n16));
        return rcg::nstohi(n16);
    case ONOFF:
        std::memcpy(&n16, at, sizeof(n16));
        // Any non-zero value counts as on and comes back as exactly 1.0, so it can be compared
        // with an accessor's bool turned into a double.
        return rcg::nstohb(n16) ? 1.0 : 0.0;
    case SEED:
        // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit. The final cast brings back the sign, so FF FF
        // FF FE reads as -2.
        return static_cast<std::int32_t>((std::uint32_t(at[0]) << 24) |
                                         (std::uint32_t(at[1]) << 16) |
                                         (std::uint32_t(at[2]) << 8) | std::uint32_t(at[3]));
    }
    // Reached only if enc holds none of the enumerators.
    return 0.0;
}

using brela_test::fixtureMessage;
using brela_test::fixtureMessages;

// Sets padding and reserved bytes along with the fields. Tests use 0 for records they will read,
// and 0xAB for records to be written, so that a byte left alone can be told from one written as
// zero.
template<typename Record>
Record filledWith(unsigned char byte)
{
    Record rec;
    std::memset(&rec, byte, sizeof(rec));
    return rec;
}

// Bytes of a record that no row covers: padding and reserved fields.
template<typename Record, typename Param, std::size_t N>
std::vector<std::size_t> uncoveredBytes(const Row<Param> (&rows)[N])
{
    // Marks the bytes that each row occupies, then lists the rest in ascending order. Record has
    // to be named by the caller, as it cannot be deduced from the rows.
    std::vector<bool> covered(sizeof(Record), false);
    for (const Row<Param>& r : rows) {
        for (std::size_t b = 0; b < widthOf(r.enc); ++b) {
            covered[r.offset + b] = true;
        }
    }
    std::vector<std::size_t> out;
    for (std::size_t b = 0; b < covered.size(); ++b) {
        if (!covered[b]) {
            out.push_back(b);
        }
    }
    return out;
}

// clang-format off
#define SERVER_ROW(field, enc, accessor)                                                         \
    {#field, offsetof(rcg::server_params_t, field), enc,                                         \
     [](const ServerParam& p) { return static_cast<double>(p.accessor()); }}
// Takes the field and the accessor separately because their names can differ, as with
// substitute_max and subsMax. The lambda captures nothing, which is what lets it convert to the
// plain function pointer in Row.
#define PLAYER_PARAM_ROW(field, enc, accessor)                                                   \
    {#field, offsetof(rcg::player_params_t, field), enc,                                         \
     [](const PlayerParam& p) { return static_cast<double>(p.accessor()); }}
// clang-format on

const Row<ServerParam> SERVER_ROWS[] = {
    SERVER_ROW(goal_width, REAL, goalWidth),
    SERVER_ROW(inertia_moment, REAL, defaultInertiaMoment),
    SERVER_ROW(player_size, REAL, defaultPlayerSize),
    SERVER_ROW(player_decay, REAL, defaultPlayerDecay),
    SERVER_ROW(player_rand, REAL, playerRand),
    SERVER_ROW(player_weight, REAL, playerWeight),
    SERVER_ROW(player_speed_max, REAL, defaultPlayerSpeedMax),
    SERVER_ROW(player_accel_max, REAL, playerAccelMax),
    SERVER_ROW(stamina_max, REAL, staminaMax),
    SERVER_ROW(stamina_inc, REAL, defaultStaminaIncMax),
    SERVER_ROW(recover_init, REAL, recoverInit),
    SERVER_ROW(recover_dec_thr, REAL, recoverDecThr),
    SERVER_ROW(recover_min, REAL, recoverMin),
    SERVER_ROW(recover_dec, REAL, recoverDec),
    SERVER_ROW(effort_init, REAL, effortInit),
    SERVER_ROW(effort_dec_thr, REAL, effortDecThr),
    SERVER_ROW(effort_min, REAL, defaultEffortMin),
    SERVER_ROW(effort_dec, REAL, effortDec),
    SERVER_ROW(effort_inc_thr, REAL, effortIncThr),
    SERVER_ROW(effort_inc, REAL, effortInc),
    SERVER_ROW(kick_rand, REAL, defaultKickRand),
    SERVER_ROW(team_actuator_noise, ONOFF, teamActuatorNoise),
    SERVER_ROW(player_rand_factor_l, REAL, playerRandFactorLeft),
    SERVER_ROW(player_rand_factor_r, REAL, playerRandFactorRight),
    SERVER_ROW(kick_rand_factor_l, REAL, kickRandFactorLeft),
    SERVER_ROW(kick_rand_factor_r, REAL, kickRandFactorRight),
    SERVER_ROW(ball_size, REAL, ballSize),
    SERVER_ROW(ball_decay, REAL, ballDecay),
    SERVER_ROW(ball_rand, REAL, ballRand),
    SERVER_ROW(ball_weight, REAL, ballWeight),
    SERVER_ROW(ball_speed_max, REAL, ballSpeedMax),
    SERVER_ROW(ball_accel_max, REAL, ballAccelMax),
    SERVER_ROW(dash_power_rate, REAL, defaultDashPowerRate),
    SERVER_ROW(kick_power_rate, REAL, kickPowerRate),
    SERVER_ROW(kickable_margin, REAL, defaultKickableMargin),
    SERVER_ROW(control_radius, REAL, controlRadius),
    SERVER_ROW(control_radius_width, REAL, controlRadiusWidth),
    SERVER_ROW(max_power, REAL, maxPower),
    SERVER_ROW(min_power, REAL, minPower),
    SERVER_ROW(max_moment, REAL, maxMoment),
    SERVER_ROW(min_moment, REAL, minMoment),
    SERVER_ROW(max_neck_moment, REAL, maxNeckMoment),
    SERVER_ROW(min_neck_moment, REAL, minNeckMoment),
    SERVER_ROW(max_neck_angle, REAL, maxNeckAngle),
    SERVER_ROW(min_neck_angle, REAL, minNeckAngle),
    SERVER_ROW(visible_angle, REAL, visibleAngle),
    SERVER_ROW(visible_distance, REAL, visibleDistance),
    SERVER_ROW(wind_dir, REAL, windDir),
    SERVER_ROW(wind_force, REAL, windForce),
    SERVER_ROW(wind_ang, REAL, windAngle),
    SERVER_ROW(wind_rand, REAL, windRand),
    SERVER_ROW(kickable_area, REAL, defaultKickableArea),
    SERVER_ROW(catch_area_l, REAL, catchAreaLength),
    SERVER_ROW(catch_area_w, REAL, catchAreaWidth),
    SERVER_ROW(catch_probability, REAL, catchProbability),
    SERVER_ROW(goalie_max_moves, INT, goalieMaxMoves),
    SERVER_ROW(corner_kick_margin, REAL, cornerKickMargin),
    SERVER_ROW(offside_active_area, REAL, offsideActiveAreaSize),
    SERVER_ROW(wind_none, ONOFF, windNone),
    SERVER_ROW(use_wind_random, ONOFF, useWindRandom),
    SERVER_ROW(coach_say_count_max, INT, coachSayCountMax),
    SERVER_ROW(coach_say_msg_size, INT, coachSayMsgSize),
    SERVER_ROW(clang_win_size, INT, clangWinSize),
    SERVER_ROW(clang_define_win, INT, clangDefineWin),
    SERVER_ROW(clang_meta_win, INT, clangMetaWin),
    SERVER_ROW(clang_advice_win, INT, clangAdviceWin),
    SERVER_ROW(clang_info_win, INT, clangInfoWin),
    SERVER_ROW(clang_mess_delay, INT, clangMessDelay),
    SERVER_ROW(clang_mess_per_cycle, INT, clangMessPerCycle),
    SERVER_ROW(half_time, INT, halfTime),
    SERVER_ROW(simulator_step, INT, simulatorStep),
    SERVER_ROW(send_step, INT, sendStep),
    SERVER_ROW(recv_step, INT, recvStep),
    SERVER_ROW(sense_body_step, INT, senseBodyStep),
    SERVER_ROW(lcm_step, INT, lcmStep),
    SERVER_ROW(player_say_msg_size, INT, playerSayMsgSize),
    SERVER_ROW(player_hear_max, INT, playerHearMax),
    SERVER_ROW(player_hear_inc, INT, playerHearInc),
    SERVER_ROW(player_hear_decay, INT, playerHearDecay),
    SERVER_ROW(catch_ban_cycle, INT, catchBanCycle),
    SERVER_ROW(slow_down_factor, INT, slowDownFactor),
    SERVER_ROW(use_offside, ONOFF, useOffside),
    SERVER_ROW(kickoff_offside, ONOFF, kickoffOffside),
    SERVER_ROW(offside_kick_margin, REAL, offsideKickMargin),
    SERVER_ROW(audio_cut_dist, REAL, audioCutDist),
    SERVER_ROW(dist_quantize_step, REAL, distQuantizeStep),
    SERVER_ROW(landmark_dist_quantize_step, REAL, landmarkDistQuantizeStep),
    SERVER_ROW(dir_quantize_step, REAL, dirQuantizeStep),
    SERVER_ROW(dist_quantize_step_l, REAL, distQuantizeSteqLeft),
    SERVER_ROW(dist_quantize_step_r, REAL, distQuantizeStepRight),
    SERVER_ROW(landmark_dist_quantize_step_l, REAL, landmarkDistQuantizeStepLeft),
    SERVER_ROW(landmark_dist_quantize_step_r, REAL, landmarkDistQuantizeStepRight),
    SERVER_ROW(dir_quantize_step_l, REAL, dirQuantizeStepLeft),
    SERVER_ROW(dir_quantize_step_r, REAL, dirQuantizeStepRight),
    SERVER_ROW(coach_mode, ONOFF, coachMode),
    SERVER_ROW(coach_with_referee_mode, ONOFF, coachWithRefereeMode),
    SERVER_ROW(use_old_coach_hear, ONOFF, useOldCoachHear),
    SERVER_ROW(online_coach_look_step, INT, coachSendVIStep),
    SERVER_ROW(slowness_on_top_for_left_team, REAL, slownessOnTopForLeft),
    SERVER_ROW(slowness_on_top_for_right_team, REAL, slownessOnTopForRight),
    SERVER_ROW(ka_length, REAL, keepawayLength),
    SERVER_ROW(ka_width, REAL, keepawayWidth),
    SERVER_ROW(ball_stuck_area, REAL, ballStuckArea),
    SERVER_ROW(max_tackle_power, REAL, maxTacklePower),
    SERVER_ROW(max_back_tackle_power, REAL, maxBackTacklePower),
    SERVER_ROW(tackle_dist, REAL, tackleDist),
    SERVER_ROW(tackle_back_dist, REAL, tackleBackDist),
    SERVER_ROW(tackle_width, REAL, tackleWidth),
    SERVER_ROW(start_goal_l, INT, startGoalLeft),
    SERVER_ROW(start_goal_r, INT, stargGoalRight),
    SERVER_ROW(fullstate_l, ONOFF, fullstateLeft),
    SERVER_ROW(fullstate_r, ONOFF, fullstateRight),
    SERVER_ROW(drop_ball_time, INT, dropBallTime),
    SERVER_ROW(synch_mode, ONOFF, synchMode),
    SERVER_ROW(synch_offset, INT, synchOffset),
    SERVER_ROW(synch_micro_sleep, INT, synchMicroSleep),
    SERVER_ROW(point_to_ban, INT, pointToBan),
    SERVER_ROW(point_to_duration, INT, pointToDuration),
};
// A row's position matters: distinctValues derives the test value from the index, and the tests
// keep parsed values in a parallel vector. A field left out of the table shows up in the count of
// uncovered bytes.
const Row<PlayerParam> PLAYER_PARAM_ROWS[] = {
    PLAYER_PARAM_ROW(player_types, INT, playerTypes),
    PLAYER_PARAM_ROW(substitute_max, INT, subsMax),
    PLAYER_PARAM_ROW(pt_max, INT, ptMax),
    PLAYER_PARAM_ROW(player_speed_max_delta_min, REAL, playerSpeedMaxDeltaMin),
    PLAYER_PARAM_ROW(player_speed_max_delta_max, REAL, playerSpeedMaxDeltaMax),
    PLAYER_PARAM_ROW(stamina_inc_max_delta_factor, REAL, staminaIncMaxDeltaFactor),
    PLAYER_PARAM_ROW(player_decay_delta_min, REAL, playerDecayDeltaMin),
    PLAYER_PARAM_ROW(player_decay_delta_max, REAL, playerDecayDeltaMax),
    PLAYER_PARAM_ROW(inertia_moment_delta_factor, REAL, inertiaMomentDeltaFactor),
    PLAYER_PARAM_ROW(dash_power_rate_delta_min, REAL, dashPowerRateDeltaMin),
    PLAYER_PARAM_ROW(dash_power_rate_delta_max, REAL, dashPowerRateDeltaMax),
    PLAYER_PARAM_ROW(player_size_delta_factor, REAL, playerSizeDeltaFactor),
    PLAYER_PARAM_ROW(kickable_margin_delta_min, REAL, kickableMarginDeltaMin),
    PLAYER_PARAM_ROW(kickable_margin_delta_max, REAL, kickableMarginDeltaMax),
    PLAYER_PARAM_ROW(kick_rand_delta_factor, REAL, kickRandDeltaFactor),
    PLAYER_PARAM_ROW(extra_stamina_delta_min, REAL, extraStaminaDeltaMin),
    PLAYER_PARAM_ROW(extra_stamina_delta_max, REAL, extraStaminaDeltaMax),
    PLAYER_PARAM_ROW(effort_max_delta_factor, REAL, effortMaxDeltaFactor),
    PLAYER_PARAM_ROW(effort_min_delta_factor, REAL, effortMinDeltaFactor),
    PLAYER_PARAM_ROW(random_seed, SEED, randomSeed),
    PLAYER_PARAM_ROW(new_dash_power_rate_delta_min, REAL, newDashPowerRateDeltaMin),
    PLAYER_PARAM_ROW(new_dash_power_rate_delta_max, REAL, newDashPowerRateDeltaMax),
    PLAYER_PARAM_ROW(new_stamina_inc_max_delta_factor, REAL, newStaminaIncMaxDeltaFactor),
    PLAYER_PARAM_ROW(allow_mult_default_type, ONOFF, allowMultDefaultType),
};

// Names the fields that are written to a record but recomputed from other members on reading, so a
// value put there by a test is not expected back.
bool isDerivedServerField(const std::string& name)
{
    return name == "kickable_area" || name == "control_radius_width";
}

// Distinct values for every row, so a field read into or written from the wrong member shows.
// Reals are multiples of 1/64 (exact in the record); the range-tested fields get odd multiples
// of 1/128 inside their windows, which no other row uses. On/off rows take one bit of their
// ordinal per pass, so four passes tell all of them apart.
template<typename Param, std::size_t N>
std::vector<double> distinctValues(const Row<Param> (&rows)[N], int pass)
{
    static const std::map<std::string, double> S_WINDOWED = {
        {"ball_stuck_area", 500.0078125},       {"max_tackle_power", 150.0078125},
        {"max_back_tackle_power", 120.0078125}, {"tackle_dist", 2.5078125},
        {"tackle_back_dist", 0.5078125},        {"tackle_width", 1.5078125}};
    // Indexed by pass, so pass must be 0 to 3. The seeds include a negative number and both limits
    // of a 32-bit integer, none of which would survive being treated as 16.16 fixed point.
    static const double S_SEEDS[] = {305419896.0, -2.0, -2147483648.0, 2147483647.0};
    std::vector<double> values;
    int on_off_ordinal = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const auto w = S_WINDOWED.find(rows[i].name);
        switch (rows[i].enc) {
        case REAL:
            // Row 3 in pass 1 gets 0.046875 + 0.25 + 1 = 1.296875, or 83/64. Such values need no
            // rounding in the record, so the tests can ask for equality. A windowed field keeps
            // the same value in each pass.
            values.push_back(w != S_WINDOWED.end() ? w->second : i / 64.0 + 0.25 + pass);
            break;
        case INT:
            // Row 5 in pass 2 gets 1000 + 5 + 14 = 1019, well inside 16 bits. The shift by 7 makes
            // a value left over from an earlier pass differ from the new one.
            values.push_back(static_cast<double>(1000 + static_cast<int>(i) + 7 * pass));
            break;
        case ONOFF:
            // The row with ordinal 5, binary 0101, is on, off, on, off over passes 0 to 3. Four
            // bits can tell at most 16 on/off rows apart.
            values.push_back(static_cast<double>((on_off_ordinal++ >> pass) & 1));
            break;
        case SEED:
            values.push_back(S_SEEDS[pass]);
            break;
        }
    }
    return values;
}

// The parameter sets are process-wide: each test puts back what it found, so later tests see
// (nearly, after rounding to the record) the defaults again.
class RcgServerParamTest : public testing::Test
{
protected:
    // The saved copy is itself a record, so what TearDown loads has been through the same rounding
    // and the same range tests as any other record.
    void SetUp() override { ServerParam::i().convertTo(M_saved); }
    void TearDown() override { ServerParam::instance().convertFrom(M_saved); }
    // Filled by convertTo in SetUp; it must not be read before that.
    rcg::server_params_t M_saved;
};

class RcgPlayerParamTest : public testing::Test
{
protected:
    void SetUp() override { PlayerParam::i().convertTo(M_saved); }
    void TearDown() override { PlayerParam::instance().convertFrom(M_saved); }
    rcg::player_params_t M_saved;
};

} // namespace

TEST_F(RcgServerParamTest, RealServerSetSurvivesARecordExceptItsZeroBackTacklePower)
{
    ServerParam& sp = ServerParam::instance();
    // Captures standard error so that any complaint from the parser about a real server message
    // fails the test.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(sp.parse(fixtureMessage("v13_match_start.log", "(server_param ").c_str(), 13.0));
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "");
    // A snapshot of the values before they pass through the record. The set is overwritten twice
    // below, so they could not be read later.
    std::vector<double> parsed;
    for (const auto& r : SERVER_ROWS) {
        parsed.push_back(r.get(sp));
    }
    rcg::server_params_t rec = filledWith<rcg::server_params_t>(0);
    sp.convertTo(rec);

    // read it over a different set, as a log reader would
    rcg::server_params_t other = filledWith<rcg::server_params_t>(0);
    // Loading different values first matters: a field that convertFrom fails to take would
    // otherwise still hold the parsed value, and the comparison would pass.
    const std::vector<double> values = distinctValues(SERVER_ROWS, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        putField(other, SERVER_ROWS[i].offset, SERVER_ROWS[i].enc, values[i]);
    }
    sp.convertFrom(other);
    sp.convertFrom(rec);

    for (std::size_t i = 0; i < std::size(SERVER_ROWS); ++i) {
        const auto& r = SERVER_ROWS[i];
        const std::string name = r.name;
        if (name == "max_back_tackle_power") {
            // the server sends 0, outside the window, so the earlier value stays
            EXPECT_EQ(parsed[i], 0.0);
            EXPECT_EQ(r.get(sp), values[i]);
        }
        else if (r.enc == REAL) {
            // derived fields are recomputed from three rounded values
            const double tolerance = isDerivedServerField(name) ? 3.0 / 131072.0 : 1.0 / 131072.0;
            EXPECT_NEAR(r.get(sp), parsed[i], tolerance) << name;
        }
        else {
            // Integers and on/off values are stored without rounding and so must come back
            // exactly.
            EXPECT_EQ(r.get(sp), parsed[i]) << name;
        }
    }
}

TEST_F(RcgServerParamTest, EveryFieldMapsToItsMemberBothWays)
{
    ServerParam& sp = ServerParam::instance();
    // These three have no field in the record. They are read before the first pass and compared
    // after the last to show that loading a record leaves them as they were.
    const int player_port = sp.playerPort();
    const double tackle_exponent = sp.tackleExponent();
    const double max_dash_power = sp.maxDashPower();

    // Four passes are needed for the on/off rows to differ from one another; they also go through
    // the four seeds of distinctValues.
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const std::vector<double> values = distinctValues(SERVER_ROWS, pass);
        rcg::server_params_t rec = filledWith<rcg::server_params_t>(0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            putField(rec, SERVER_ROWS[i].offset, SERVER_ROWS[i].enc, values[i]);
        }
        sp.convertFrom(rec);

        // the record's own derived fields are ignored in favour of recomputed ones
        const double kickable_area =
            sp.defaultKickableMargin() + sp.ballSize() + sp.defaultPlayerSize();
        // Computed in the test from members that were just loaded, because the record's own value
        // for this field was an arbitrary one from distinctValues.
        const double control_radius_width = sp.controlRadius() - sp.defaultPlayerSize();
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto& r = SERVER_ROWS[i];
            const double expected = std::string(r.name) == "kickable_area" ? kickable_area
                                    : std::string(r.name) == "control_radius_width"
                                        ? control_radius_width
                                        : values[i];
            EXPECT_EQ(r.get(sp), expected) << r.name;
        }
        // The catchable area is the distance from the middle of one end of the catch rectangle to
        // a far corner: its length and half its width are the two legs. It has no row of its own,
        // so it is checked separately.
        const double w = sp.catchAreaWidth() * 0.5;
        EXPECT_DOUBLE_EQ(sp.catchableArea(),
                         std::sqrt(sp.catchAreaLength() * sp.catchAreaLength() + w * w));

        // writing gives back the same bytes; padding is left alone
        rcg::server_params_t out = filledWith<rcg::server_params_t>(0xAB);
        sp.convertTo(out);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto& r = SERVER_ROWS[i];
            const double written = getField(out, r.offset, r.enc);
            // A derived field is written from the recomputed member, so it differs from the value
            // that was put in; the other fields must return the input exactly.
            EXPECT_EQ(written, isDerivedServerField(r.name) ? r.get(sp) : values[i]) << r.name;
        }
        for (std::size_t b : uncoveredBytes<rcg::server_params_t>(SERVER_ROWS)) {
            EXPECT_EQ(reinterpret_cast<const unsigned char*>(&out)[b], 0xAB) << "byte " << b;
        }
    }
    // Three gaps of two bytes. Each starts at an offset that leaves 2 when divided by 4, where
    // 16-bit fields end and the next 4-byte field has to be aligned. A record field without a row
    // would add its bytes to this list.
    EXPECT_EQ(uncoveredBytes<rcg::server_params_t>(SERVER_ROWS),
              (std::vector<std::size_t>{86, 87, 222, 223, 282, 283}));

    // members without a record field are untouched
    EXPECT_EQ(sp.playerPort(), player_port);
    EXPECT_EQ(sp.tackleExponent(), tackle_exponent);
    EXPECT_EQ(sp.maxDashPower(), max_dash_power);
}

TEST_F(RcgServerParamTest, RangeTestedFieldsAreTakenOnlyInsideTheirWindows)
{
    struct Case
    {
        const char* field;
        double value;
        bool taken;
    };
    // The ends of the windows differ from field to field. Zero is taken for tackle_dist and
    // tackle_back_dist but refused for tackle_width and both tackle powers; the upper limits 3, 1,
    // 2 and 200 are themselves refused. For ball_stuck_area both -1000 and 1000 are refused, with
    // -999.5 just inside.
    const Case cases[] = {
        {"tackle_dist", 3.0, false},
        {"tackle_dist", 0.0, true},
        {"tackle_dist", 2.99, true},
        {"tackle_dist", -0.5, false},
        {"tackle_back_dist", 0.0, true},
        {"tackle_back_dist", 1.0, false},
        {"tackle_back_dist", 0.99, true},
        {"tackle_width", 0.0, false},
        {"tackle_width", 1.99, true},
        {"tackle_width", 2.0, false},
        {"max_tackle_power", 0.0, false},
        {"max_tackle_power", 199.5, true},
        {"max_tackle_power", 200.0, false},
        {"max_tackle_power", -50.0, false},
        {"max_back_tackle_power", 0.0, false},
        {"max_back_tackle_power", 0.25, true},
        {"max_back_tackle_power", 250.0, false},
        {"ball_stuck_area", -999.5, true},
        {"ball_stuck_area", 1000.0, false},
        {"ball_stuck_area", -1000.0, false},
        {"ball_stuck_area", 0.0, true},
    };
    // a value each window accepts, different from every case value
    const std::map<std::string, double> start = {
        {"tackle_dist", 1.25},      {"tackle_back_dist", 0.375},     {"tackle_width", 0.75},
        {"max_tackle_power", 33.5}, {"max_back_tackle_power", 44.5}, {"ball_stuck_area", 7.5}};

    ServerParam& sp = ServerParam::instance();
    for (const Case& c : cases) {
        // Finds the row by the text of its name, since c.field and the name in the table are
        // separate pointers. The assertion after it must come before the row is used, as a
        // misspelt field would give the end of the table.
        const auto row =
            std::find_if(std::begin(SERVER_ROWS), std::end(SERVER_ROWS),
                         [&](const auto& r) { return c.field == std::string(r.name); });
        ASSERT_NE(row, std::end(SERVER_ROWS)) << c.field;
        rcg::server_params_t rec = filledWith<rcg::server_params_t>(0);
        // Starts from the current set, so the other fields are loaded again with values the set
        // already holds and only the tested one changes.
        sp.convertTo(rec);
        putField(rec, row->offset, REAL, start.at(c.field));
        sp.convertFrom(rec);
        // Confirms that the known start value was taken. Without this, a refused case value could
        // not be told from a field that is never read.
        ASSERT_EQ(row->get(sp), start.at(c.field)) << c.field;

        putField(rec, row->offset, REAL, c.value);
        sp.convertFrom(rec);
        // A value that is taken comes back rounded to the record's step: 2.99 is stored as 195953
        // steps and reads as about 2.9900055. A refused one leaves the start value in place, not
        // zero or the nearest limit.
        EXPECT_EQ(row->get(sp), c.taken ? rcg::nltohd(rcg::hdtonl(c.value)) : start.at(c.field))
            << c.field << " = " << c.value;
    }
}

TEST_F(RcgPlayerParamTest, EveryFieldMapsToItsMemberBothWays)
{
    PlayerParam& pp = PlayerParam::instance();
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const std::vector<double> values = distinctValues(PLAYER_PARAM_ROWS, pass);
        // Read again in each pass, before the record is loaded, because convertFrom is expected to
        // leave this member alone.
        const bool allow_mult = pp.allowMultDefaultType();
        rcg::player_params_t rec = filledWith<rcg::player_params_t>(0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            putField(rec, PLAYER_PARAM_ROWS[i].offset, PLAYER_PARAM_ROWS[i].enc, values[i]);
        }
        // Replaces the value from distinctValues with the opposite of the current one. If
        // convertFrom did read the field, the member would flip and the check below would fail; an
        // equal value would prove nothing.
        putField(rec, offsetof(rcg::player_params_t, allow_mult_default_type), ONOFF, !allow_mult);
        pp.convertFrom(rec);

        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto& r = PLAYER_PARAM_ROWS[i];
            const bool unread = std::string(r.name) == "allow_mult_default_type";
            EXPECT_EQ(r.get(pp), unread ? allow_mult : values[i]) << r.name;
        }

        // every field is written, allow_mult_default_type included; reserved fields are not
        rcg::player_params_t out = filledWith<rcg::player_params_t>(0xAB);
        pp.convertTo(out);
        for (const auto& r : PLAYER_PARAM_ROWS) {
            // Compares with the member and not with the input, because for allow_mult_default_type
            // the two differ.
            EXPECT_EQ(getField(out, r.offset, r.enc), r.get(pp)) << r.name;
        }
        for (std::size_t b : uncoveredBytes<rcg::player_params_t>(PLAYER_PARAM_ROWS)) {
            EXPECT_EQ(reinterpret_cast<const unsigned char*>(&out)[b], 0xAB) << "byte " << b;
        }
    }
    // the padding after pt_max, six reserved longs and nine reserved shorts
    EXPECT_EQ(uncoveredBytes<rcg::player_params_t>(PLAYER_PARAM_ROWS).size(), 2u + 6 * 4 + 9 * 2);

    // the seed is a plain big-endian integer, not fixed point
    rcg::player_params_t rec = filledWith<rcg::player_params_t>(0);
    // All four bytes differ, so a wrong byte order shows. Read as fixed point, the same bytes
    // would give about 4660.34.
    const unsigned char seed[4] = {0x12, 0x34, 0x56, 0x78};
    std::memcpy(&rec.random_seed, seed, sizeof(seed));
    pp.convertFrom(rec);
    EXPECT_EQ(pp.randomSeed(), 0x12345678);
}

TEST_F(RcgPlayerParamTest, RealServerSetSurvivesARecord)
{
    PlayerParam& pp = PlayerParam::instance();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(pp.parse(fixtureMessage("v13_match_start.log", "(player_param ").c_str(), 13.0));
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<double> parsed;
    for (const auto& r : PLAYER_PARAM_ROWS) {
        parsed.push_back(r.get(pp));
    }
    rcg::player_params_t rec = filledWith<rcg::player_params_t>(0);
    pp.convertTo(rec);
    EXPECT_EQ(hexBytes(rec.random_seed), "6B 20 A2 F0"); // 1797300976

    rcg::player_params_t other = filledWith<rcg::player_params_t>(0);
    // Pass 1 supplies a set to load first, so each field that is read has to be replaced by the
    // real record.
    const std::vector<double> values = distinctValues(PLAYER_PARAM_ROWS, 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        putField(other, PLAYER_PARAM_ROWS[i].offset, PLAYER_PARAM_ROWS[i].enc, values[i]);
    }
    pp.convertFrom(other);
    pp.convertFrom(rec);
    for (std::size_t i = 0; i < std::size(PLAYER_PARAM_ROWS); ++i) {
        const auto& r = PLAYER_PARAM_ROWS[i];
        if (r.enc == REAL) {
            EXPECT_NEAR(r.get(pp), parsed[i], 1.0 / 131072.0) << r.name;
        }
        else {
            EXPECT_EQ(r.get(pp), parsed[i]) << r.name; // allow_mult_default_type: never read
        }
    }
}

TEST(RcgPlayerTypeTest, RecordGivesTheAttributesAndTheDerivedValues)
{
    const ServerParam& sp = ServerParam::i();
    // attribute order of the record, all exact in fixed point
    const double attrs[11] = {1.0546875, 45.5,   0.4375, 6.25,   0.0068359375, 0.3125,
                              0.8125,    0.0625, 50.5,   0.9375, 0.5625};
    rcg::player_type_t rec = filledWith<rcg::player_type_t>(0);
    rec.id = rcg::hitons(5);
    // The order here must match attrs, the got array and the constructor arguments of twin,
    // because the loops join them by index alone.
    rcg::Int32* fields[11] = {&rec.player_speed_max, &rec.stamina_inc_max, &rec.player_decay,
                              &rec.inertia_moment,   &rec.dash_power_rate, &rec.player_size,
                              &rec.kickable_margin,  &rec.kick_rand,       &rec.extra_stamina,
                              &rec.effort_max,       &rec.effort_min};
    for (int k = 0; k < 11; ++k) {
        *fields[k] = rcg::hdtonl(attrs[k]);
    }

    // Building a type from a record with these attributes must print nothing.
    testing::internal::CaptureStderr();
    const PlayerType t(sp, rec);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const double got[11] = {t.playerSpeedMax(), t.staminaIncMax(), t.playerDecay(),
                            t.inertiaMoment(),  t.dashPowerRate(), t.playerSize(),
                            t.kickableMargin(), t.kickRand(),      t.extraStamina(),
                            t.effortMax(),      t.effortMin()};
    EXPECT_EQ(t.id(), 5);
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(got[k], attrs[k]) << "attribute " << k;
    }

    // derived exactly as for a type built from the same values
    const PlayerType twin(sp, 5, attrs[0], attrs[1], attrs[2], attrs[3], attrs[4], attrs[5],
                          attrs[6], attrs[7], attrs[8], attrs[9], attrs[10]);
    // The brackets matter: floating-point sums depend on the order of addition, and this check
    // asks for exact equality.
    EXPECT_EQ(t.kickableArea(), sp.ballSize() + (attrs[5] + attrs[6]));
    EXPECT_EQ(t.realSpeedMax(), twin.realSpeedMax());
    EXPECT_EQ(t.playerSpeedMax2(), twin.playerSpeedMax2());
    EXPECT_EQ(t.realSpeedMax2(), twin.realSpeedMax2());
    EXPECT_EQ(t.cyclesToReachMaxSpeed(), twin.cyclesToReachMaxSpeed());
    // Checked first, as two empty tables would also compare equal on the next line.
    EXPECT_FALSE(t.dashDistanceTable().empty());
    EXPECT_TRUE(t.dashDistanceTable() == twin.dashDistanceTable());

    // writing gives back the same bytes and leaves padding and reserved fields alone
    rcg::player_type_t out = filledWith<rcg::player_type_t>(0xAB);
    t.convertTo(out);
    const auto* in_bytes = reinterpret_cast<const unsigned char*>(&rec);
    const auto* out_bytes = reinterpret_cast<const unsigned char*>(&out);
    for (std::size_t b = 0; b < sizeof(out); ++b) {
        // Bytes 0 and 1 hold the id, 2 and 3 are padding, and the attributes run from byte 4 up to
        // sparelong1. All the rest must keep the 0xAB fill.
        const bool written = b < 2 || (b >= 4 && b < offsetof(rcg::player_type_t, sparelong1));
        EXPECT_EQ(out_bytes[b], written ? in_bytes[b] : 0xAB) << "byte " << b;
    }
}

TEST(RcgPlayerTypeTest, RealServerTypesSurviveARecord)
{
    const ServerParam& sp = ServerParam::i();
    // Half a step of the 32-bit fixed point, the largest error that one rounding can cause.
    const double half = 1.0 / 131072.0;
    const std::vector<std::string> msgs = fixtureMessages("v13_match_start.log", "(player_type ");
    EXPECT_EQ(msgs.size(), 18u);
    for (const std::string& msg : msgs) {
        // Sends each type from the server's text through a record and back, using the same server
        // parameters both times, so any difference comes from the record.
        const PlayerType sent(sp, msg.c_str(), 13.0);
        rcg::player_type_t rec = filledWith<rcg::player_type_t>(0);
        sent.convertTo(rec);
        const PlayerType back(sp, rec);

        EXPECT_EQ(back.id(), sent.id()) << msg;
        EXPECT_NEAR(back.playerSpeedMax(), sent.playerSpeedMax(), half) << msg;
        EXPECT_NEAR(back.staminaIncMax(), sent.staminaIncMax(), half) << msg;
        EXPECT_NEAR(back.playerDecay(), sent.playerDecay(), half) << msg;
        EXPECT_NEAR(back.inertiaMoment(), sent.inertiaMoment(), half) << msg;
        EXPECT_NEAR(back.dashPowerRate(), sent.dashPowerRate(), half) << msg;
        EXPECT_NEAR(back.playerSize(), sent.playerSize(), half) << msg;
        EXPECT_NEAR(back.kickableMargin(), sent.kickableMargin(), half) << msg;
        EXPECT_NEAR(back.kickRand(), sent.kickRand(), half) << msg;
        EXPECT_NEAR(back.extraStamina(), sent.extraStamina(), half) << msg;
        EXPECT_NEAR(back.effortMax(), sent.effortMax(), half) << msg;
        EXPECT_NEAR(back.effortMin(), sent.effortMin(), half) << msg;
        // The area adds the player size and the kickable margin, each rounded once, to the same
        // ball size, so two half steps can add up.
        EXPECT_NEAR(back.kickableArea(), sent.kickableArea(), 2 * half) << msg;
    }
}

TEST(RcgPlayerTypeTest, IdIsTakenUnchecked)
{
    const ServerParam& sp = ServerParam::i();
    rcg::player_type_t rec = filledWith<rcg::player_type_t>(0);
    // Takes the attributes from a default type, so the record is an ordinary one and nothing but
    // the id varies in the loop.
    PlayerType(sp).convertTo(rec);

    // Whatever id the record holds is kept, negative ones included, and nothing is printed. Code
    // that uses the id as an index has to check its range first.
    for (int id : {99, -3, -1}) {
        rec.id = rcg::hitons(id);
        testing::internal::CaptureStderr();
        const PlayerType t(sp, rec);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << id;
        EXPECT_EQ(t.id(), id);
    }
}
