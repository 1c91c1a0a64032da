// Drill files: what the reader refuses and where it says so, the forms it accepts, and the
// built-in drills of drills/.

#include "test_support.h"

#include <brela/drill/drill.h>
#include <brela/drill/drill_file.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

// Checks drill files from three sides: texts that must be refused with an exact message, texts
// that must read as the same drill built by hand in C++, and the built-in drills found in
// BRELA_DRILLS_DIR. Refusals are rows of one table run by one loop, while accepted texts go
// through readText and built-in files through readBuiltIn, and whole drills are compared field by
// field in expectSameDrill. Drill::check() and needsReferee() are also tried on drills built
// directly in C++, without the reader. The tests share only constant tables and helpers, and each
// starts from a Drill of its own.
std::string drillPath(const std::string& name)
{
    return std::string(BRELA_DRILLS_DIR) + "/" + name;
}

// Vector2D has no ==: equal coordinates, exactly, since the reader copies them.
testing::AssertionResult same(const Vector2D& a, const Vector2D& b)
{
    // Returning an AssertionResult puts both points into the failure message. A NaN coordinate
    // compares unequal even to itself, so it fails here too.
    if (a.x == b.x && a.y == b.y) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << a << " != " << b;
}

// Every field the reader sets, compared one by one, so that a mismatch names the field.
void expectSameArea(const Area& a, const Area& b, const std::string& what)
{
    // The fields are compared whatever the kind, including those the kind does not use. A point
    // must therefore also agree in its corners and radii, which means the reader has to leave them
    // as the Area factories do.
    SCOPED_TRACE(what);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_TRUE(same(a.center, b.center));
    EXPECT_TRUE(same(a.min, b.min));
    EXPECT_TRUE(same(a.max, b.max));
    EXPECT_EQ(a.radius_min, b.radius_min);
    EXPECT_EQ(a.radius_max, b.radius_max);
}

void expectSameFacing(const Facing& a, const Facing& b, const std::string& what)
{
    // As with areas, the angle and the point are both compared for each kind, so the reader must
    // leave the unused one at its default.
    SCOPED_TRACE(what);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_TRUE(same(a.point, b.point));
}

// A field added to Drill has to be added here as well, or a reader that gets it wrong would pass
// the tests that compare whole drills.
void expectSameDrill(const Drill& a, const Drill& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.recover, b.recover);
    EXPECT_EQ(a.place_ball, b.place_ball);
    expectSameArea(a.ball.area, b.ball.area, "ball");
    EXPECT_EQ(a.ball.at_player, b.ball.at_player);
    EXPECT_TRUE(same(a.ball.offset, b.ball.offset));
    EXPECT_TRUE(same(a.ball.velocity, b.ball.velocity));
    EXPECT_EQ(a.play_mode, b.play_mode);
    // An ASSERT, because the loop below indexes both vectors with one counter. It returns from
    // this function only: the calling test goes on, marked as failed.
    ASSERT_EQ(a.players.size(), b.players.size());
    for (std::size_t i = 0; i < a.players.size(); ++i) {
        const std::string what = "players[" + std::to_string(i) + "]";
        EXPECT_EQ(a.players[i].player, b.players[i].player) << what;
        EXPECT_EQ(a.players[i].goalie, b.players[i].goalie) << what;
        expectSameArea(a.players[i].area, b.players[i].area, what);
        expectSameFacing(a.players[i].facing, b.players[i].facing, what);
    }
    // The same guard for the parking list, whose entries are matched by position and not by side.
    ASSERT_EQ(a.parking.size(), b.parking.size());
    for (std::size_t i = 0; i < a.parking.size(); ++i) {
        const std::string what = "parking[" + std::to_string(i) + "]";
        EXPECT_EQ(a.parking[i].side, b.parking[i].side) << what;
        expectSameArea(a.parking[i].area, b.parking[i].area, what);
        expectSameFacing(a.parking[i].facing, b.parking[i].facing, what);
    }
    EXPECT_EQ(a.say, b.say);
    EXPECT_EQ(a.signals, b.signals);

    const Launch& la = a.launch;
    const Launch& lb = b.launch;
    EXPECT_EQ(la.enabled, lb.enabled);
    EXPECT_EQ(la.after_cycles, lb.after_cycles);
    EXPECT_EQ(la.at_player, lb.at_player);
    EXPECT_TRUE(same(la.target_point, lb.target_point));
    EXPECT_EQ(la.target_player, lb.target_player);
    EXPECT_EQ(la.speed_min, lb.speed_min);
    EXPECT_EQ(la.speed_max, lb.speed_max);
    EXPECT_EQ(la.deviation_min, lb.deviation_min);
    EXPECT_EQ(la.deviation_max, lb.deviation_max);
    EXPECT_EQ(la.restart_on_touch, lb.restart_on_touch);

    const EndConditions& ea = a.end;
    const EndConditions& eb = b.end;
    EXPECT_EQ(ea.goal, eb.goal);
    EXPECT_EQ(ea.captured, eb.captured);
    EXPECT_EQ(ea.captured_side, eb.captured_side);
    EXPECT_EQ(ea.captured_cycles, eb.captured_cycles);
    EXPECT_EQ(ea.reached, eb.reached);
    EXPECT_EQ(ea.reached_by, eb.reached_by);
    EXPECT_EQ(ea.untouched, eb.untouched);
    EXPECT_EQ(ea.out_of_bounds, eb.out_of_bounds);
    EXPECT_EQ(ea.out_of_region, eb.out_of_region);
    expectSameArea(ea.region, eb.region, "region");
    EXPECT_EQ(ea.time_limit, eb.time_limit);
    EXPECT_EQ(ea.stopped, eb.stopped);
    // Conditions are compared by number alone, not by name or function. The drills expected in
    // this program's file tests add none, so this checks that the reader adds none either.
    EXPECT_EQ(ea.custom.size(), eb.custom.size());
}

// The way in for texts that must be accepted. Since it returns a value, it can only use EXPECT:
// after a refusal the caller still gets a drill, and its own checks then fail as well. The error
// must also stay empty on success.
Drill readText(const std::string& text)
{
    Drill drill;
    std::string error;
    EXPECT_TRUE(readDrillText(text, "t.toml", drill, error)) << error;
    EXPECT_EQ(error, "");
    return drill;
}

// ---------------------------------------------------------------------------------------------
// Refusals: the text, where the error points, and what it says.

struct Refusal
{
    // A complete drill file as one string. It also serves as the trace of a failing case, so no
    // case needs a name.
    const char* text;
    // Lines and columns count from 1. A bad value is reported where the value starts: in "unum =
    // 12" that is column 8. An unknown key is reported at the key, and a missing one at the table
    // that should hold it, such as 2:1 for a player without a side.
    const char* error; //!< the whole line after "bad.toml:"
};

// A player, a launch and an end condition that the cases below break one at a time.
const Refusal REFUSALS[] = {
    // not TOML
    {"name = \"x\"\n[end\ngoal = true\n", "2:5: not TOML: "},
    {"name = \"x\"\nname = \"y\"\n", "2:8: not TOML: "},
    {"name = \"x\"\nend = \"\xff\"\n", "2:7: not TOML: "},
    // unknown keys, anywhere
    {"name = \"x\"\nbogus = 1\n[end]\ngoal = true\n", "2:1: bogus: unknown key"},
    {"name = \"x\"\n[end]\ngoal = true\nscored = true\n", "4:1: end.scored: unknown key"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [0, 0]\nface = 0\n"
     "speed = 1\n[end]\ngoal = true\n",
     "7:1: setup.players[0].speed: unknown key"},
    {"name = \"x\"\n[end]\ncaptured = { side = \"right\", steps = 3 }\n",
     "3:30: end.captured.steps: unknown key"},
    // a key that could break the line is written as an escape
    {"name = \"x\"\n\"bo\\ngus\" = 1\n", "2:1: bo\\ngus: unknown key"},
    // wrong types
    {"name = 3\n", "1:8: name: expected a string, found an integer"},
    {"name = \"x\"\n[setup]\nrecover = \"yes\"\n[end]\ngoal = true\n",
     "3:11: setup.recover: expected true or false, found a string"},
    {"name = \"x\"\nsetup = 1\n", "2:9: setup: expected a table, found an integer"},
    {"name = \"x\"\n[setup.players]\nside = \"left\"\n",
     "2:1: setup.players: expected an array of tables, found a table"},
    {"name = \"x\"\n[setup]\nplayers = [1]\n",
     "3:12: setup.players[0]: expected a table, found an integer"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1.0\nspot = [0, 0]\n",
     "4:8: setup.players[0].unum: expected an integer, found a floating-point number"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [0, \"0\"]\n",
     "5:12: setup.players[0].spot[1]: expected a number, found a string"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [0, 0, 0]\n",
     "5:8: setup.players[0].spot: expected a point [x, y], found 3 values"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [0, 0]\nface = "
     "\"north\"\n",
     "6:8: setup.players[0].face: \"north\" is not a facing: \"ball\", an angle or a point"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [nan, 0]\n",
     "5:9: setup.players[0].spot[0]: nan is not a finite number"},
    // finite but beyond any field: sums and squares of it would overflow into the commands
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [1e308, 0]\n[end]\n"
     "goal = true\n",
     "5:8: setup.players[0].spot: [1e+308, 0] is outside -1000..1000"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n"
     "circle = { center = [0, 0], radius = 1e200 }\n[end]\ngoal = true\n",
     "5:38: setup.players[0].circle.radius: 1e+200 is outside -1000..1000"},
    // names, sides, numbers
    {"[end]\ngoal = true\n", "1:1: name: a drill needs one"},
    {"name = \"half field\"\n[end]\ngoal = true\n",
     "1:8: name: only letters, digits, '_' and '-' can name a drill"},
    {"name = \"x\"\nstart = \"later\"\n",
     "2:9: start: \"later\" is not a way to start: \"at_once\" or \"after_end\""},
    {"name = \"x\"\nsignals = \"yes\"\n", "2:11: signals: expected true or false, found a string"},
    {"name = \"x\"\n[[setup.players]]\nside = \"middle\"\nunum = 1\nspot = [0, 0]\n",
     "3:8: setup.players[0].side: \"middle\" is not a side (left or right)"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 12\nspot = [0, 0]\n",
     "4:8: setup.players[0].unum: 12 is outside 1..11"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 0\nspot = [0, 0]\n",
     "4:8: setup.players[0].unum: 0 is outside 1..11"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 99999999999\nspot = [0, 0]\n",
     "4:8: setup.players[0].unum: 99999999999 is outside 1..11"},
    {"name = \"x\"\n[[setup.players]]\nunum = 1\nspot = [0, 0]\n",
     "2:1: setup.players[0]: side is required"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [0, 0]\n"
     "[[setup.players]]\nside = \"right\"\nunum = 1\nspot = [0, 0]\n[[setup.players]]\n"
     "side = \"left\"\nunum = 1\nspot = [1, 0]\n[end]\ngoal = true\n",
     "12:8: setup.players[2].unum: left 1 is listed twice (setup.players[0])"},
    {"name = \"x\"\n[[setup.players]]\nside = \"right\"\nunum = 1\ngoalie = true\nspot = [0, 0]\n"
     "[[setup.players]]\nside = \"right\"\nunum = 2\ngoalie = true\nspot = [0, 0]\n[end]\n"
     "goal = true\n",
     "10:10: setup.players[1].goalie: right has a goalkeeper already (setup.players[0])"},
    {"name = \"x\"\n[setup]\nplay_mode = \"goal_l_1\"\n",
     "3:13: setup.play_mode: \"goal_l_1\" is not a play mode a trainer can set"},
    {"name = \"x\"\n[setup]\nsay = \"go (now)\"\n[end]\ngoal = true\n",
     "3:7: setup.say: the say command cannot carry control characters, non-ASCII, parentheses or "
     "double quotes"},
    // spot forms
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n",
     "2:1: setup.players[0]: needs one spot form: spot, rectangle, circle or ring"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [0, 0]\n"
     "circle = { center = [0, 0], radius = 1 }\n",
     "6:1: setup.players[0]: circle and spot exclude each other: give one spot form"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n"
     "rectangle = { min = [10, 5], max = [5, 10] }\n",
     "5:13: setup.players[0].rectangle: an inverted range: max [5, 10] is below min [10, 5]"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nrectangle = { min = [0, 0] }\n",
     "5:13: setup.players[0].rectangle: max is required"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n"
     "circle = { center = [0, 0], radius = -2 }\n[end]\ngoal = true\n",
     "5:38: setup.players[0].circle.radius: -2 is not above 0"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n"
     "ring = { center = [0, 0], radius = [25, 20] }\n[end]\ngoal = true\n",
     "5:36: setup.players[0].ring.radius: an inverted range: 20 is below 25"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n"
     "ring = { center = [0, 0], radius = [20] }\n",
     "5:36: setup.players[0].ring.radius: expected a range [min, max], found 1 value"},
    {"name = \"x\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n"
     "ring = { center = [0, 0], radius = [-1, 2] }\n[end]\ngoal = true\n",
     "5:36: setup.players[0].ring.radius: the inner radius -1 is negative"},
    // the ball
    {"name = \"x\"\n[setup.ball]\nat_player = { side = \"left\", unum = 2 }\n[end]\ngoal = true\n",
     "3:13: setup.ball.at_player: left 2 is not a listed player (setup.players)"},
    {"name = \"x\"\n[setup.ball]\nspot = [0, 0]\nat_player = { side = \"left\", unum = 2 }\n",
     "4:13: setup.ball.at_player: the ball is at a player or at a spot form, not both"},
    {"name = \"x\"\n[setup.ball]\noffset = [0.5, 0]\n",
     "3:10: setup.ball.offset: an offset is from at_player's spot; there is no at_player"},
    // the launch
    {"name = \"x\"\n[launch]\nafter = 0\n", "3:9: launch.after: 0 is outside 1..1000"},
    {"name = \"x\"\n[launch]\nat_player = { side = \"right\", unum = 3 }\n[end]\ngoal = true\n",
     "3:13: launch.at_player: right 3 is not a listed player (setup.players)"},
    {"name = \"x\"\n[launch]\nat = [0, 0]\nat_player = { side = \"right\", unum = 3 }\n",
     "4:13: launch: at and at_player exclude each other: aim at one"},
    {"name = \"x\"\n[launch]\nspeed_min = 0\n[end]\ngoal = true\n",
     "3:13: launch.speed_min: 0 is not above 0"},
    {"name = \"x\"\n[launch]\nspeed_max = 0\n",
     "3:13: launch.speed_max: 0 is not above 0 (leave it out for the server's maximum)"},
    {"name = \"x\"\n[launch]\nspeed_min = 2.5\nspeed_max = 2\n[end]\ngoal = true\n",
     "4:13: launch.speed_max: an inverted range: 2 is below speed_min 2.5"},
    {"name = \"x\"\n[launch]\nspeed_min = 2.0000001\nspeed_max = 2\n[end]\ngoal = true\n",
     "4:13: launch.speed_max: an inverted range: 2 is below speed_min 2.0000001"},
    {"name = \"x\"\n[launch]\ndeviation = [1, 2, 3]\n",
     "3:13: launch.deviation: expected a range [min, max], found 3 values"},
    {"name = \"x\"\n[launch]\ndeviation = [50, -50]\n[end]\ngoal = true\n",
     "3:13: launch.deviation: an inverted range: -50 is below 50"},
    {"name = \"x\"\n[launch]\ndeviation = []\n",
     "3:13: launch.deviation: an empty range: expected [min, max]"},
    {"name = \"x\"\n[launch]\nspeed_min = inf\n",
     "3:13: launch.speed_min: inf is not a finite number"},
    // the end conditions
    {"name = \"x\"\n", "1:1: end: no end condition: an episode would never end"},
    {"name = \"x\"\n[end]\ngoal = false\n",
     "2:1: end: no end condition: an episode would never end"},
    {"name = \"x\"\n[end]\ncaptured = { cycles = 3 }\n", "3:12: end.captured: side is required"},
    {"name = \"x\"\n[end]\ncaptured = { side = \"right\", cycles = 0 }\n",
     "3:39: end.captured.cycles: 0 is outside 1..1000"},
    {"name = \"x\"\n[end]\nreached = { side = \"any\", unum = 3 }\n",
     "3:34: end.reached.unum: a number needs a side (left or right)"},
    {"name = \"x\"\n[end]\nout_of_region = {}\n",
     "3:17: end.out_of_region: needs a rectangle, a circle or a ring"},
    {"name = \"x\"\n[end]\nout_of_region = { spot = [0, 0] }\n",
     "3:19: end.out_of_region.spot: a region needs a rectangle, a circle or a ring"},
    {"name = \"x\"\n[end]\nout_of_time = 0\n", "3:15: end.out_of_time: 0 is outside 1..100000"},
    {"name = \"x\"\n[end]\nuntouched = 0\n", "3:13: end.untouched: 0 is outside 1..100000"},
    {"name = \"x\"\n[end]\nuntouched = 100001\n",
     "3:13: end.untouched: 100001 is outside 1..100000"},
    {"name = \"x\"\n[end]\nuntouched = true\n",
     "3:13: end.untouched: expected an integer, found a boolean"},
    {"name = \"x\"\n[end]\nout_of_time = 100001\n",
     "3:15: end.out_of_time: 100001 is outside 1..100000"},
    // parking
    {"name = \"x\"\n[[setup.park]]\nside = \"right\"\nspot = [0, 0]\n[[setup.park]]\n"
     "side = \"right\"\nspot = [1, 0]\n[end]\ngoal = true\n",
     "6:8: setup.park[1].side: right is parked twice"},
};

TEST(DrillFile, RefusesWithOneLineNamingFileLineColumnAndKey)
{
    for (const Refusal& r : REFUSALS) {
        SCOPED_TRACE(r.text);
        Drill drill;
        // A mark that a refused text must leave alone. Several cases break only after a valid name
        // or valid players have been read, so a reader that filled the caller's drill as it went
        // would be caught below.
        drill.name = "untouched";
        std::string error;
        EXPECT_FALSE(readDrillText(r.text, "bad.toml", drill, error));
        // A reason that starts with its line number follows the colon directly, so "2:1: bogus:
        // unknown key" is expected as "bad.toml:2:1: bogus: unknown key".
        const std::string expected =
            std::string("bad.toml:") + (std::isdigit(r.error[0]) ? "" : " ") + r.error;
        // The suffix "not TOML: " is 10 characters long, and the size test keeps the subtraction
        // from wrapping below zero. Entries ending in it are compared as a prefix, the others in
        // full.
        if (expected.size() >= 10 && expected.compare(expected.size() - 10, 10, "not TOML: ") == 0)
        {
            // the rest is the TOML library's own description
            EXPECT_TRUE(brela_test::startsWith(error, expected)) << error;
            // Something must follow the prefix, or the message would give a position without a
            // reason.
            EXPECT_GT(error.size(), expected.size());
            // The library's description must not break the rule of one line for each error.
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
        else {
            EXPECT_EQ(error, expected);
        }
        EXPECT_EQ(drill.name, "untouched");
        EXPECT_TRUE(drill.players.empty());
    }
}

TEST(DrillFile, NamesTheSystemsReasonForAFileItCannotRead)
{
    // The path is only named, not created, so the reader meets a file that does not exist.
    const std::string missing = brela_test::tempPath("missing.toml");
    Drill drill;
    std::string error;
    EXPECT_FALSE(readDrillFile(missing, drill, error));
    EXPECT_EQ(error, missing + ": cannot be read: No such file or directory");

    // A directory exists but holds no text to read, so it must give its own reason and not the one
    // for a missing file. The drill and the error string are reused, which also shows that the
    // second message replaces the first.
    EXPECT_FALSE(readDrillFile(BRELA_DRILLS_DIR, drill, error));
    EXPECT_EQ(error, std::string(BRELA_DRILLS_DIR) + ": cannot be read: Is a directory");
    EXPECT_EQ(drill.name, "");
}

TEST(DrillFile, RefusesAFileFarLargerThanADrill)
{
    const std::string path = brela_test::tempPath("large.toml");
    {
        // The inner block closes the stream, so all of its text is on disk before the reader opens
        // the file.
        std::ofstream out(path);
        out << "name = \"x\"\n";
        // Each line is 18 bytes, so the loop writes 70000 * 18 = 1260000 bytes, above the limit of
        // 1024 * 1024 = 1048576. Fewer than about 58300 lines would stay below it.
        for (int i = 0; i < 70000; ++i) {
            out << "# padding padding\n";
        }
    }
    Drill drill;
    std::string error;
    EXPECT_FALSE(readDrillFile(path, drill, error));
    EXPECT_EQ(error, path + ": cannot be read: larger than 1024 KiB: not a drill file");
    std::remove(path.c_str());
}

// The TOML library's whitespace test runs into undefined behaviour on some non-ASCII
// characters (U+019A here, found by the fuzz target); the sanitizer build stops on it.
TEST(DrillFile, CharactersTheTomlParserMishandlesAreRefusedOrSkippedAtTheirPlace)
{
    Drill drill;
    std::string error;
    // "name =" fills columns 1 to 6 and the ten digits 7 to 16, so the character stands at column
    // 17. Its two bytes are the last two escapes; the letter n after them is not a hex digit and
    // so ends the second one.
    EXPECT_FALSE(
        readDrillText("name =9999999999\xc6\x9and9999\n\n\ns5]\n", "t.toml", drill, error));
    EXPECT_TRUE(brela_test::startsWith(error, "t.toml:1:17: not TOML: ")) << error;
    EXPECT_FALSE(
        readDrillText("# \xc6\x9a\xc6\x9a\nname = \"x\" \xe3\x81\x80\n", "t.toml", drill, error));
    EXPECT_TRUE(brela_test::startsWith(error, "t.toml:2:12: not TOML: ")) << error;
    // Inside a string the character is valid TOML. The refusal therefore comes from the rule for
    // drill names and points at the start of the value, column 8.
    EXPECT_FALSE(readDrillText("name = \"\xc6\x9a\"\n", "t.toml", drill, error));
    EXPECT_EQ(error, "t.toml:1:8: name: only letters, digits, '_' and '-' can name a drill");

    // in comments they are words like any other
    readText("# \xc6\x9a \xe3\x81\x80 \xef\xbb\x90 \xc3\xa9 \xe3\x80\x80\nname = \"x\" # \xd0\x96\n"
             "[end]\ngoal = true\n");
}

// ---------------------------------------------------------------------------------------------
// Accepted forms: the file and the same drill built in C++.

TEST(DrillFile, LeftOutKeysTakeTheDefaultsOfTheCppDrill)
{
    // Only the two things a file cannot do without are set: a name and one end condition. The
    // other fields keep what the Drill constructor gives them, so a default changed in the reader
    // alone shows up here.
    Drill expected;
    expected.name = "minimal";
    expected.end.goal = true;
    expectSameDrill(readText("name = \"minimal\"\n[end]\ngoal = true\n"), expected);
}

TEST(DrillFile, EverySpotFacingAndTargetFormReadsAsItsCppObject)
{
    // One text that uses the four spot forms, the three ways to face and both left-out and given
    // options. Whole numbers and decimals are mixed on purpose within points, since both must read
    // as the same kind of number.
    const Drill drill = readText(R"(
name = "every-form_1"
start = "after_end"
signals = true

[setup]
recover = true
play_mode = "free_kick_l"
say = "go now"

[setup.ball]
at_player = { side = "right", unum = 4 }
offset = [0.5, -1]
velocity = [1, 0.25]

[[setup.players]]
side = "left"
unum = 1
spot = [-10, 5.5]

[[setup.players]]
side = "left"
unum = 11
rectangle = { min = [10, -20.0], max = [25.0, 20] }
face = "ball"

[[setup.players]]
side = "right"
unum = 1
goalie = true
circle = { center = [50, 0], radius = 2 }
face = -90

[[setup.players]]
side = "right"
unum = 4
ring = { center = [0, 0], radius = [5, 15.5] }
face = [52.5, 0]

[[setup.park]]
side = "right"
rectangle = { min = [-50, -30], max = [-45, 30] }
face = 45.5

[launch]
after = 7
at = [52.5, 7]
speed_min = 1.5
speed_max = 3
deviation = [-10, 20.5]
restart_on_touch = true

[end]
goal = true
captured = { side = "left" }
reached = { side = "right", unum = 4 }
untouched = 40
out_of_bounds = true
out_of_region = { ring = { center = [0, 0], radius = [0, 30] } }
out_of_time = 300
stopped = true
)");

    // The same drill set by hand, in the order of the text above. A key added to the text needs
    // its line here too.
    Drill expected;
    expected.name = "every-form_1";
    expected.start = Drill::Start::AFTER_END;
    expected.signals = true;
    expected.recover = true;
    expected.play_mode = PM_FreeKick_Left;
    expected.say = "go now";
    // The ball is tied to right 4, who is listed further down in the text, so the reference cannot
    // be resolved against only the players read so far.
    expected.ball.at_player = PlayerRef(RIGHT, 4);
    expected.ball.offset = Vector2D(0.5, -1.0);
    expected.ball.velocity = Vector2D(1.0, 0.25);

    // One object is reused for the four players. push_back stores a copy, but whatever is not set
    // again carries over to the next player, so the order of these lines matters.
    PlayerPlacement p;
    p.player = PlayerRef(LEFT, 1);
    p.area = Area::point(Vector2D(-10.0, 5.5));
    expected.players.push_back(p);
    p.player = PlayerRef(LEFT, 11);
    p.area = Area::rectangle(Vector2D(10.0, -20.0), Vector2D(25.0, 20.0));
    // The first player gave no face and was stored with the default. From here on each player sets
    // one, so nothing carries over.
    p.facing = Facing::towardsBall();
    expected.players.push_back(p);
    p.player = PlayerRef(RIGHT, 1);
    p.goalie = true;
    p.area = Area::circle(Vector2D(50.0, 0.0), 2.0);
    p.facing = Facing::towardsAngle(-90.0);
    expected.players.push_back(p);
    p.player = PlayerRef(RIGHT, 4);
    // Has to be cleared again, or right 4 would inherit the goalkeeper flag from right 1.
    p.goalie = false;
    p.area = Area::ring(Vector2D(0.0, 0.0), 5.0, 15.5);
    p.facing = Facing::towardsPoint(Vector2D(52.5, 0.0));
    expected.players.push_back(p);

    Parking park;
    park.side = RIGHT;
    park.area = Area::rectangle(Vector2D(-50.0, -30.0), Vector2D(-45.0, 30.0));
    park.facing = Facing::towardsAngle(45.5);
    expected.parking.push_back(park);

    // The file has no key for this: the presence of the [launch] table turns the launch on.
    expected.launch.enabled = true;
    expected.launch.after_cycles = 7;
    expected.launch.target_point = Vector2D(52.5, 7.0);
    expected.launch.speed_min = 1.5;
    expected.launch.speed_max = 3.0;
    expected.launch.deviation_min = -10.0;
    expected.launch.deviation_max = 20.5;
    expected.launch.restart_on_touch = true;

    expected.end.goal = true;
    expected.end.captured = true;
    // The text gives the side but no number of cycles, so captured_cycles keeps its default on
    // both sides of the comparison.
    expected.end.captured_side = LEFT;
    expected.end.reached = true;
    expected.end.reached_by = PlayerRef(RIGHT, 4);
    expected.end.untouched = 40;
    expected.end.out_of_bounds = true;
    expected.end.out_of_region = true;
    // An inner radius of 0 is allowed and makes the ring a full disc; the refusal table shows that
    // a negative one is not.
    expected.end.region = Area::ring(Vector2D(0.0, 0.0), 0.0, 30.0);
    expected.end.time_limit = 300;
    expected.end.stopped = true;

    expectSameDrill(drill, expected);
    // The reader and Drill::check() must agree: what a file may say has to be valid for a drill
    // built in C++ as well.
    EXPECT_EQ(drill.check(), "");
}

TEST(DrillFile, InlineArraysOfTablesAndTheModeNoneAreAccepted)
{
    // Players written as an inline array must read like [[setup.players]] blocks, and setup and
    // end may be inline tables.
    const Drill drill = readText(R"(
name = "inline"
setup = { play_mode = "none", players = [ { side = "left", unum = 2, spot = [1, 2] } ] }
end = { reached = {}, out_of_region = { circle = { center = [0, 0], radius = 20 } } }
)");
    // "none" is a value of its own in the file and reads as PM_Null, not as an unknown play mode.
    EXPECT_EQ(drill.play_mode, PM_Null);
    ASSERT_EQ(drill.players.size(), 1u);
    EXPECT_EQ(drill.players[0].player, PlayerRef(LEFT, 2));
    // An empty table is enough to turn the condition on. With neither side nor number given, a
    // touch by anyone counts.
    EXPECT_TRUE(drill.end.reached);
    EXPECT_TRUE(drill.end.reached_by.anyone());
    expectSameArea(drill.end.region, Area::circle(Vector2D(0.0, 0.0), 20.0), "region");
}

// ---------------------------------------------------------------------------------------------
// What Drill::check() refuses of a drill built in C++ that a file cannot even say.

TEST(DrillCheck, RefusesWhatOnlyCppCanBuild)
{
    // The smallest drill that passes check(). Since it is valid, the error in each case below can
    // come only from the one thing that case breaks.
    Drill base;
    base.name = "cpp";
    base.end.goal = true;
    ASSERT_EQ(base.check(), "");

    struct Case
    {
        // The full text check() returns. It names the field by its key path as the reader does,
        // but has no file, line or column to give.
        const char* error;
        // A plain function pointer is enough, since the lambdas below capture nothing. Each one
        // changes the copy it is given.
        void (*breakIt)(Drill&);
    };
    const Case cases[] = {
        {"setup.ball.rectangle: an inverted range: max [0, 0] is below min [1, 0]",
         [](Drill& d) {
             // Only min is moved: max stays at its default [0, 0], so its x of 0 lies below the 1
             // of min.
             d.ball.area.kind = Area::RECTANGLE;
             d.ball.area.min = Vector2D(1.0, 0.0);
         }},
        {"setup.park[0].side: 0 is not a side (left or right)",
         [](Drill& d) { d.parking.push_back(Parking()); }},
        {"launch.speed_max: -1 is negative",
         [](Drill& d) {
             // The launch is switched on first so that its values matter. The speed has to be
             // negative: 0 is accepted in C++, as the intercept drill below shows, while a file
             // may not write it.
             d.launch.enabled = true;
             d.launch.speed_max = -1.0;
         }},
        {"end.captured.side: captured needs the side that captures",
         [](Drill& d) { d.end.captured = true; }},
        {"end.out_of_region.spot: a region needs a rectangle, a circle or a ring",
         [](Drill& d) { d.end.out_of_region = true; }},
        {"end.untouched: -1 is outside 1..100000", [](Drill& d) { d.end.untouched = -1; }},
        {"end.custom[0].holds: a condition needs a function",
         [](Drill& d) {
             // A valid name with no function behind it, so the function is the only thing to
             // refuse.
             d.end.custom.push_back(CustomCondition{"mine", nullptr});
         }},
        {"end.custom[0].name: only letters, digits, '_' and '-' can name an outcome",
         [](Drill& d) {
             // The reverse of the case before: the function is there and the comma makes the name
             // invalid.
             d.end.custom.push_back(
                 CustomCondition{"a,b", [](const DrillContext&, PlayerRef&) { return false; }});
         }},
        {"setup.play_mode: 50 is not a play mode a trainer can set",
         [](Drill& d) { d.play_mode = PM_MAX; }},
        {"setup.players[0].face: nan is not a finite number",
         [](Drill& d) {
             // The player and the spot are left valid, so the facing is the first thing check()
             // can object to.
             PlayerPlacement p;
             p.player = PlayerRef(LEFT, 1);
             p.facing = Facing::towardsAngle(std::nan(""));
             d.players.push_back(p);
         }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case. If the changes piled up, the first broken field would go on
        // hiding the later ones, and the second custom condition would be custom[1] instead of
        // custom[0].
        Drill drill = base;
        c.breakIt(drill);
        EXPECT_EQ(drill.check(), c.error);
    }
}

// Each condition is switched on alone in an otherwise empty drill, so the answer of needsReferee()
// can come from that one condition.
TEST(DrillCheck, OnlyTheConditionsOnTheRefereesCallsNeedTheEar)
{
    struct Case
    {
        const char* condition;
        // Sets nothing but the switch. The drill need not be valid here: "captured" gets no side,
        // which check() would refuse, but check() is not called in this test.
        void (*enable)(EndConditions&);
        bool needs_referee;
    };
    const Case cases[] = {
        {"goal", [](EndConditions& e) { e.goal = true; }, true},
        {"captured", [](EndConditions& e) { e.captured = true; }, true},
        {"out_of_bounds", [](EndConditions& e) { e.out_of_bounds = true; }, true},
        {"stopped", [](EndConditions& e) { e.stopped = true; }, true},
        {"reached", [](EndConditions& e) { e.reached = true; }, false},
        {"out_of_region", [](EndConditions& e) { e.out_of_region = true; }, false},
        {"out_of_time", [](EndConditions& e) { e.time_limit = 10; }, false},
        {"untouched", [](EndConditions& e) { e.untouched = 10; }, false},
    };
    for (const Case& c : cases) {
        Drill drill;
        c.enable(drill.end);
        EXPECT_EQ(drill.needsReferee(), c.needs_referee) << c.condition;
    }
}

// ---------------------------------------------------------------------------------------------
// The built-in drills.

Drill readBuiltIn(const std::string& name)
{
    // Reads a drill from the source folder and runs check() on it as well, so the tests below can
    // start from a drill that is both readable and valid. After a failure it still returns the
    // drill, and the caller's checks fail in turn.
    Drill drill;
    std::string error;
    EXPECT_TRUE(readDrillFile(drillPath(name), drill, error)) << error;
    EXPECT_EQ(drill.check(), "") << name;
    return drill;
}

// The spots an area can give: its corners, or its centre and the four extremes of its radius.
std::vector<Vector2D> extremes(const Area& a)
{
    // Four points are enough for a round area: a disc lies inside an upright rectangle exactly
    // when its leftmost, rightmost, top and bottom points do. With centre (50, 0) and radius 2
    // these are (52, 0), (48, 0), (50, 2) and (50, -2). A ring uses its outer radius, as the inner
    // one cannot reach further.
    switch (a.kind) {
    case Area::POINT:
        return {a.center};
    case Area::RECTANGLE:
        return {a.min, a.max, Vector2D(a.min.x, a.max.y), Vector2D(a.max.x, a.min.y)};
    case Area::CIRCLE:
    case Area::RING:
        return {a.center + Vector2D(a.radius_max, 0.0), a.center - Vector2D(a.radius_max, 0.0),
                a.center + Vector2D(0.0, a.radius_max), a.center - Vector2D(0.0, a.radius_max)};
    }
    // Reached only for a kind outside the four cases. The loop over the result would then check
    // nothing.
    return {};
}

TEST(BuiltInDrills, AreTheInterceptDrillOfTheProgramAsAFile)
{
    // The drill set out by hand, so an edit to intercept.toml that changes how it plays has to be
    // repeated here.
    Drill expected;
    expected.name = "intercept";
    expected.start = Drill::Start::AFTER_END;
    expected.recover = true;
    expected.ball.area = Area::point(Vector2D(0.0, 0.0));
    expected.play_mode = PM_PlayOn;
    PlayerPlacement p;
    p.player = PlayerRef(LEFT, 1);
    // Equal radii are a valid range: the player's distance from the centre is fixed at 20 and only
    // the direction is left open.
    p.area = Area::ring(Vector2D(0.0, 0.0), 20.0, 20.0);
    p.facing = Facing::towardsPoint(Vector2D(0.0, 0.0));
    expected.players.push_back(p);
    expected.say = "move player";
    expected.launch.enabled = true;
    expected.launch.after_cycles = 4;
    expected.launch.at_player = true;
    expected.launch.target_player = PlayerRef(LEFT, 1);
    expected.launch.speed_min = 2.0;
    // 0 stands for the server's maximum. In the file this is said by leaving speed_max out, since
    // a written 0 is refused.
    expected.launch.speed_max = 0.0;
    expected.launch.deviation_min = -50.0;
    expected.launch.deviation_max = 50.0;
    expected.launch.restart_on_touch = true;
    // No player is named, so reached_by keeps its default.
    expected.end.reached = true;

    const Drill drill = readBuiltIn("intercept.toml");
    expectSameDrill(drill, expected);
    // the program's drill runs without the referee's calls, and so does this one
    EXPECT_FALSE(drill.needsReferee());
}

TEST(BuiltInDrills, PlaceTheirPlayersWhereTheirEndConditionsLeaveRoomToPlay)
{
    // What each file must contain. The players are compared in the order the file lists them, so
    // reordering the blocks of a drill file fails this test too.
    struct Expect
    {
        const char* file;
        std::vector<PlayerRef> players;
        // The outcomes must follow the order of the list of pairs further down, not the order in
        // the file.
        std::vector<Outcome> outcomes;
    };
    const Expect drills[] = {
        {"half_field_attack.toml",
         {{LEFT, 1}, {LEFT, 2}, {LEFT, 3}, {RIGHT, 1}, {RIGHT, 2}, {RIGHT, 3}},
         {Outcome::GOAL, Outcome::CAPTURED, Outcome::OUT_OF_BOUNDS, Outcome::OUT_OF_REGION,
          Outcome::OUT_OF_TIME, Outcome::STOPPED}},
        {"keepaway.toml",
         {{LEFT, 1}, {LEFT, 2}, {LEFT, 3}, {RIGHT, 1}, {RIGHT, 2}},
         {Outcome::CAPTURED, Outcome::OUT_OF_REGION, Outcome::STOPPED}},
        {"shot_on_goal.toml",
         {{LEFT, 1}, {RIGHT, 1}},
         {Outcome::GOAL, Outcome::CAPTURED, Outcome::OUT_OF_BOUNDS, Outcome::OUT_OF_TIME,
          Outcome::STOPPED}},
    };
    for (const Expect& x : drills) {
        SCOPED_TRACE(x.file);
        const Drill drill = readBuiltIn(x.file);
        // Each of the three drills can end by a capture, which is one of the conditions that need
        // the referee's calls.
        EXPECT_TRUE(drill.needsReferee());

        std::vector<PlayerRef> listed;
        for (const PlayerPlacement& p : drill.players) {
            listed.push_back(p.player);
            // the right side's goalkeeper, where a goal can end the episode, is its number 1
            EXPECT_EQ(p.goalie, drill.end.goal && p.player == PlayerRef(RIGHT, 1));
            for (const Vector2D& spot : extremes(p.area)) {
                // The origin is the centre of the pitch, which measures 105 by 68 metres, so the
                // limits are half of each. The test covers the edges of the area, so no spot drawn
                // from it can be off the pitch.
                EXPECT_LE(std::fabs(spot.x), 52.5) << p.player.unum;
                EXPECT_LE(std::fabs(spot.y), 34.0) << p.player.unum;
                // The ball is placed at a listed player, so the spots have to lie inside the
                // region the episode is confined to.
                if (drill.end.out_of_region) {
                    EXPECT_TRUE(drill.end.region.contains(spot)) << spot;
                }
            }
        }
        EXPECT_EQ(listed, x.players);

        // the ball starts at an attacker's (a keeper's) feet: left 1, within kickable reach
        EXPECT_EQ(drill.ball.at_player, PlayerRef(LEFT, 1));
        // r() is the length of the offset, so the limit holds in whatever direction the ball is
        // moved from the player.
        EXPECT_LT(drill.ball.offset.r(), 1.0);
        EXPECT_EQ(drill.end.captured_side, RIGHT);

        const EndConditions& e = drill.end;
        std::vector<Outcome> outcomes;
        // Pairs each switch with the outcome it can lead to. time_limit is a number whose 0 means
        // no limit, and the comparison makes it a bool, which also gives the pairs the single type
        // that a braced list needs.
        for (const auto& [on, outcome] :
             {std::make_pair(e.goal, Outcome::GOAL), std::make_pair(e.captured, Outcome::CAPTURED),
              std::make_pair(e.reached, Outcome::REACHED),
              std::make_pair(e.out_of_bounds, Outcome::OUT_OF_BOUNDS),
              std::make_pair(e.out_of_region, Outcome::OUT_OF_REGION),
              std::make_pair(e.time_limit > 0, Outcome::OUT_OF_TIME),
              std::make_pair(e.stopped, Outcome::STOPPED)})
        {
            if (on) {
                outcomes.push_back(outcome);
            }
        }
        // Compared as a whole, so a listed condition that a file turns on unexpectedly fails as
        // much as one that is missing.
        EXPECT_EQ(outcomes, x.outcomes);
    }
}

TEST(BuiltInDrills, HalfFieldAttackEndsWhenTheBallGoesBackOverTheHalfWayLine)
{
    // The half-way line is x = 0. Two points half a metre on either side of it show where the
    // region ends, and y = 20 shows that it does so away from the middle as well.
    const Drill drill = readBuiltIn("half_field_attack.toml");
    EXPECT_EQ(drill.end.time_limit, 200);
    EXPECT_TRUE(drill.end.region.contains(Vector2D(0.5, 20.0)));
    EXPECT_FALSE(drill.end.region.contains(Vector2D(-0.5, 20.0)));
}

TEST(BuiltInDrills, KeepawayPlaysInATwentyMetreSquare)
{
    const Drill drill = readBuiltIn("keepaway.toml");
    // Checked first, because min and max describe the region only if it is a rectangle; a circle
    // would leave them at values that mean nothing here.
    ASSERT_EQ(drill.end.region.kind, Area::RECTANGLE);
    EXPECT_EQ(drill.end.region.max.x - drill.end.region.min.x, 20.0);
    EXPECT_EQ(drill.end.region.max.y - drill.end.region.min.y, 20.0);
}

} // namespace
