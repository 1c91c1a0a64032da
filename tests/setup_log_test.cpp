/*
 * Checks that drill set-ups written to a log, one JSON object per line, read back with the same
 * bits, and that unusable logs and episode lists are refused with an exact message. sampleRecord
 * supplies the set-ups, SetupLog formats or writes them, readSetupLog or parseSetupLog turns the
 * text back into records, and expectSame compares the two sides. The refusal cases are made by
 * editing the text of one formatted sample, so they depend on both the sample's values and the
 * writer's layout. Failed parses are also checked for leaving the caller's data untouched.
 */
#include <brela/drill/setup_log.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using brela::SetupLaunch;
using brela::SetupPlayer;
using brela::SetupRecord;

std::uint64_t bits(double d)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &d, sizeof(b));
    return b;
}

SetupRecord sampleRecord(int episode)
{
    SetupRecord r;
    r.drill = "shot_on_goal";
    r.seed = 42u;
    r.episode = episode;
    r.ball_pos = brela::Vector2D(36.125, -0.1);
    r.ball_vel = brela::Vector2D(0.0, -0.0);
    SetupPlayer p;
    p.side = brela::LEFT;
    p.unum = 9;
    // One third has no finite binary or decimal form, so it comes back unchanged only if enough
    // digits are written.
    p.pos = brela::Vector2D(30.0, 1.0 / 3.0);
    p.body = 180.0;
    r.players.push_back(p);
    // The same object is changed and pushed a second time, so a field not assigned again keeps the
    // first player's value. That is why body has to be reset explicitly to give a player without
    // one.
    p.side = brela::RIGHT;
    p.unum = 1;
    // Both coordinates test the accepted range -1000..1000: the first lies just inside the lower
    // bound and the second exactly on the upper one.
    p.pos = brela::Vector2D(-999.9999999999999, 1000.0);
    p.body.reset();
    p.parked = true;
    r.players.push_back(p);
    SetupLaunch launch;
    launch.target = brela::Vector2D(52.5, 7.01);
    launch.speed = 2.7000000000000002;
    // The log writes this value in its shortest form, -5e-324, which is the text the missing
    // deviation case removes.
    launch.deviation = -4.9e-324; // the smallest subnormal
    r.launch = launch;
    return r;
}

// A failed ASSERT returns from this function only, so the caller's loop still goes on to the next
// record. The SCOPED_TRACE in that loop tells which record a failure belongs to.
void expectSame(const SetupRecord& a, const SetupRecord& b)
{
    EXPECT_EQ(a.drill, b.drill);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.episode, b.episode);
    EXPECT_EQ(bits(a.ball_pos.x), bits(b.ball_pos.x));
    EXPECT_EQ(bits(a.ball_pos.y), bits(b.ball_pos.y));
    EXPECT_EQ(bits(a.ball_vel.x), bits(b.ball_vel.x));
    EXPECT_EQ(bits(a.ball_vel.y), bits(b.ball_vel.y));
    // Must stop here on a mismatch, since the loop indexes both vectors by the size of the first.
    ASSERT_EQ(a.players.size(), b.players.size());
    for (std::size_t i = 0; i < a.players.size(); ++i) {
        EXPECT_EQ(a.players[i].side, b.players[i].side);
        EXPECT_EQ(a.players[i].unum, b.players[i].unum);
        EXPECT_EQ(bits(a.players[i].pos.x), bits(b.players[i].pos.x));
        EXPECT_EQ(bits(a.players[i].pos.y), bits(b.players[i].pos.y));
        // Presence is asserted before the values are compared, because b's body is dereferenced
        // whenever a's is set.
        ASSERT_EQ(a.players[i].body.has_value(), b.players[i].body.has_value());
        if (a.players[i].body) {
            EXPECT_EQ(bits(*a.players[i].body), bits(*b.players[i].body));
        }
        EXPECT_EQ(a.players[i].parked, b.players[i].parked);
    }
    ASSERT_EQ(a.launch.has_value(), b.launch.has_value());
    if (a.launch) {
        EXPECT_EQ(bits(a.launch->target.x), bits(b.launch->target.x));
        EXPECT_EQ(bits(a.launch->target.y), bits(b.launch->target.y));
        EXPECT_EQ(bits(a.launch->speed), bits(b.launch->speed));
        EXPECT_EQ(bits(a.launch->deviation), bits(b.launch->deviation));
    }
}

// Compares the whole line, so key order, the absence of spaces and the number forms are all fixed:
// whole doubles keep a trailing .0, one third takes sixteen digits, and an absent launch is
// written as null. The record is cut to one player to keep the expected text short.
TEST(SetupLogTest, LineHasTheSharedLayout)
{
    SetupRecord r = sampleRecord(3);
    r.players.resize(1);
    r.launch.reset();
    r.ball_vel = brela::Vector2D(0.5, 0.0);
    std::string line;
    brela::SetupLog::format(r, line);
    EXPECT_EQ(line, "{\"drill\":\"shot_on_goal\",\"seed\":42,\"episode\":3,"
                    "\"ball\":{\"pos\":[36.125,-0.1],\"vel\":[0.5,0.0]},"
                    "\"players\":[{\"side\":\"l\",\"unum\":9,\"pos\":[30.0,0.3333333333333333],"
                    "\"body\":180.0,\"parked\":false}],\"launch\":null}");
}

TEST(SetupLogTest, WrittenRecordsReadBackBitForBit)
{
    brela_test::TempDir dir;
    const std::string path = dir.file("setups.jsonl");

    // Episodes 1, 2 and 7 are followed by 10 to 209 from the loop below. They must go up, or the
    // reader would refuse the file, but gaps are allowed.
    std::vector<SetupRecord> written = {sampleRecord(1), sampleRecord(2), sampleRecord(7)};
    // The second record covers the empty forms: no seed, no launch and an empty list of players.
    written[1].seed.reset();
    written[1].launch.reset();
    written[1].players.clear();
    // numbers drawn over the whole range, as a set-up draws them
    std::mt19937_64 engine(5);
    std::uniform_real_distribution<double> spot(-1000.0, 1000.0);
    for (int i = 0; i < 200; ++i) {
        SetupPlayer p;
        p.side = i % 2 ? brela::LEFT : brela::RIGHT;
        // Cycles through the valid uniform numbers: i = 10 gives 11 and i = 11 gives 1 again.
        p.unum = 1 + i % 11;
        // The factor 1e-9 brings in values of about a millionth or less, beside the large ones.
        // The order in which the two arguments are drawn is up to the compiler, which does no harm
        // because the comparison uses the stored record and not a fixed expected value.
        p.pos = brela::Vector2D(spot(engine), spot(engine) * 1e-9);
        p.body = spot(engine) / 7.0;
        SetupRecord r = sampleRecord(10 + i);
        r.players = {p};
        r.ball_pos = brela::Vector2D(spot(engine), spot(engine) / 3.0);
        written.push_back(r);
    }

    {
        brela::SetupLog log;
        ASSERT_TRUE(log.open(path));
        for (const SetupRecord& r : written) {
            ASSERT_TRUE(log.write(r));
        }
        // every line is on disk as soon as it is written, before the log is closed
        EXPECT_EQ(brela_test::splitLines(brela_test::readFile(path)).size(), written.size());
    }

    std::vector<SetupRecord> read;
    std::string error;
    ASSERT_TRUE(brela::readSetupLog(path, read, error)) << error;
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(written[i], read[i]);
    }

    // each record's line in the file, blank lines counted
    std::string text = brela_test::readFile(path);
    text.insert(0, "\n");
    text.insert(text.find('\n', 1) + 1, "  \n\n");
    std::vector<long> lines;
    ASSERT_TRUE(brela::parseSetupLog(text, "f", read, error, &lines)) << error;
    ASSERT_EQ(lines.size(), written.size());
    EXPECT_EQ(lines[0], 2);
    EXPECT_EQ(lines[1], 5);
    EXPECT_EQ(lines.back(), static_cast<long>(written.size()) + 3);

    // opening again starts the file over
    brela::SetupLog log;
    ASSERT_TRUE(log.open(path));
    ASSERT_TRUE(log.write(sampleRecord(1)));
    // The vector still holds the 203 records parsed above, so a size of 1 shows both that the file
    // was started over and that reading replaces the contents instead of appending.
    ASSERT_TRUE(brela::readSetupLog(path, read, error)) << error;
    EXPECT_EQ(read.size(), 1u);
}

// Each case changes one good line and expects the complete message. Some cases also fix which
// complaint wins: a renamed key is reported as unknown and not as missing, and an unknown key is
// reported ahead of a launch of the wrong type.
TEST(SetupLogTest, UnusableFilesAreRefusedWithTheirPlace)
{
    std::string good;
    brela::SetupLog::format(sampleRecord(1), good);
    // replaces the first occurrence of what in the good line
    const auto edit = [&good](const std::string& what, const std::string& with) {
        std::string line = good;
        const std::size_t at = line.find(what);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // If the text is not found the good line comes back unchanged.
        EXPECT_NE(at, std::string::npos) << what;
        return at == std::string::npos ? line : line.replace(at, what.size(), with);
    };
    // Needed for the case where the episodes go down: placed first, it makes the good line with
    // episode 1 come too late.
    const std::string second = edit("\"episode\":1", "\"episode\":2");

    const struct
    {
        std::string text;
        // Holds the name passed to the parser, the line, and then either a column for broken
        // syntax or the path of the offending key. For example, the cut-off second line has 13
        // characters, so its unexpected end is reported at 2:14.
        std::string error;
    } cases[] = {
        {"", "f.jsonl: holds no set-up"},
        {"\n  \n", "f.jsonl: holds no set-up"},
        {good + "\n{\"drill\":\"x\",", "f.jsonl:2:14: not JSON: syntax error while parsing "
                                       "object key - unexpected end of input; expected string "
                                       "literal"},
        {"[1,2]", "f.jsonl:1: not a JSON object"},
        {edit("\"seed\":42,", ""), "f.jsonl:1: seed: missing"},
        {edit("\"drill\":\"shot_on_goal\"", "\"drill\":3"), "f.jsonl:1: drill: not a text"},
        {edit("\"seed\":42", "\"seed\":-1"),
         "f.jsonl:1: seed: not a whole number 0..4294967295 or null"},
        {edit("\"seed\":42", "\"seed\":4294967296"),
         "f.jsonl:1: seed: not a whole number 0..4294967295 or null"},
        {edit("\"episode\":1", "\"episode\":0"),
         "f.jsonl:1: episode: 0 is not an episode number (1..2147483647)"},
        {edit("\"episode\":1", "\"episode\":1.5"), "f.jsonl:1: episode: not a whole number"},
        {edit("\"episode\":1", "\"episode\":\"1\""), "f.jsonl:1: episode: not a whole number"},
        {good + "\n\n" + good, "f.jsonl:3: episode: 1 does not come after episode 1 of line 1 "
                               "(episodes go up)"},
        {second + "\n" + good,
         "f.jsonl:2: episode: 1 does not come after episode 2 of line 1 (episodes go up)"},
        {edit("\"ball\":{\"pos\":[36.125,-0.1]", "\"ball\":{\"pos\":[36.125]"),
         "f.jsonl:1: ball.pos: not a point [x, y]"},
        {edit("\"vel\":[0.0,-0.0]", "\"vel\":[1e3,-1000.5]"),
         "f.jsonl:1: ball.vel[1]: -1000.5 is beyond -1000..1000"},
        {edit("\"vel\":[0.0,-0.0]", "\"vel\":[null,0]"), "f.jsonl:1: ball.vel[0]: not a number"},
        {edit("\"vel\":[0.0,-0.0]", "\"vel\":[1e400,0]"),
         "f.jsonl:1: not JSON: number overflow parsing '1e400'"},
        {edit("\"ball\":{", "\"ball\":{\"spin\":1,"), "f.jsonl:1: ball.spin: unknown key"},
        {edit("\"drill\"", "\"dril\""), "f.jsonl:1: dril: unknown key"},
        {edit("\"players\":[", "\"players\":{"), "f.jsonl:1:104: not JSON: syntax error while "
                                                 "parsing object key - unexpected '{'; expected "
                                                 "string literal"},
        {edit("\"players\":[", "\"players\":[3,"), "f.jsonl:1: players[0]: not an object"},
        {edit("\"side\":\"l\"", "\"side\":\"left\""),
         "f.jsonl:1: players[0].side: not \"l\" or \"r\""},
        {edit("\"unum\":9", "\"unum\":12"),
         "f.jsonl:1: players[0].unum: 12 is not a uniform number (1..11)"},
        {edit("\"unum\":9", "\"unum\":0"),
         "f.jsonl:1: players[0].unum: 0 is not a uniform number (1..11)"},
        {edit("\"unum\":9", "\"unum\":9.0"),
         "f.jsonl:1: players[0].unum: 9.0 is not a uniform number (1..11)"},
        {edit("\"unum\":9,", ""), "f.jsonl:1: players[0].unum: missing"},
        {edit("\"body\":180.0", "\"body\":\"north\""),
         "f.jsonl:1: players[0].body: not a number or null"},
        {edit("\"body\":180.0", "\"body\":1080"),
         "f.jsonl:1: players[0].body: 1080 is beyond -1000..1000"},
        {edit("\"parked\":false", "\"parked\":0"),
         "f.jsonl:1: players[0].parked: not true or false"},
        {edit("\"side\":\"r\",\"unum\":1", "\"side\":\"l\",\"unum\":9"),
         "f.jsonl:1: players[1]: l 9 is listed twice"},
        {edit(",\"launch\":{", ",\"launch\":7,\"x\":{"), "f.jsonl:1: x: unknown key"},
        {edit("\"launch\":{", "\"launch\":[],\"y\":{"), "f.jsonl:1: y: unknown key"},
        {edit("\"speed\":", "\"pace\":"), "f.jsonl:1: launch.pace: unknown key"},
        {edit(",\"deviation\":-5e-324", ""), "f.jsonl:1: launch.deviation: missing"},
        {edit("\"drill\":\"shot_on_goal\"", "\"drill\":\"\\u00ff\xff\""),
         "f.jsonl:1:17: not JSON: syntax error while parsing value - invalid string: ill-formed "
         "UTF-8 byte; last read: '\"\\u00ff?'"},
    };
    for (const auto& c : cases) {
        // Episode 99 occurs in none of the cases, so finding it afterwards shows that the parser
        // did not clear or fill the vector before failing.
        std::vector<SetupRecord> records = {sampleRecord(99)};
        std::string error;
        EXPECT_FALSE(brela::parseSetupLog(c.text, "f.jsonl", records, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].episode, 99) << "a refused file leaves the records alone";
    }

    std::vector<SetupRecord> records;
    std::string error;
    EXPECT_FALSE(brela::readSetupLog("/nonexistent/setups.jsonl", records, error));
    EXPECT_EQ(error, "/nonexistent/setups.jsonl: cannot be read: No such file or directory");
}

// Hand-written text, so it covers forms the writer does not produce: integers where doubles are
// expected and a line ending in CR LF. The position -1000, 1000 and the uniform number 11 show
// that the limits themselves are accepted.
TEST(SetupLogTest, NullsAndIntegersAreValidNumbers)
{
    const std::string line =
        "{\"drill\":\"d\",\"seed\":null,\"episode\":4,\"ball\":{\"pos\":[1,-2],\"vel\":[0,0]},"
        "\"players\":[{\"side\":\"r\",\"unum\":11,\"pos\":[-1000,1000],\"body\":null,"
        "\"parked\":true}],\"launch\":{\"target\":[3,4],\"speed\":2,\"deviation\":0}}";
    std::vector<SetupRecord> records;
    std::string error;
    ASSERT_TRUE(brela::parseSetupLog(line + "\r\n", "f", records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    const SetupRecord& r = records[0];
    EXPECT_FALSE(r.seed.has_value());
    EXPECT_EQ(r.episode, 4);
    EXPECT_EQ(r.ball_pos.y, -2.0);
    ASSERT_EQ(r.players.size(), 1u);
    EXPECT_EQ(r.players[0].side, brela::RIGHT);
    EXPECT_EQ(r.players[0].unum, 11);
    EXPECT_FALSE(r.players[0].body.has_value());
    EXPECT_TRUE(r.players[0].parked);
    ASSERT_TRUE(r.launch.has_value());
    EXPECT_EQ(r.launch->speed, 2.0);
}

TEST(SetupLogTest, FailedWriteIsReportedOnceAndClosesTheLog)
{
    brela::SetupLog log;
    {
        brela_test::StreamCapture capture;
        // On Linux this device opens normally but fails every write with "No space left on
        // device", so the failure comes from write and not from open.
        ASSERT_TRUE(log.open("/dev/full"));
        EXPECT_FALSE(log.write(sampleRecord(1)));
        EXPECT_FALSE(log.isOpen());
        // The failed write has already closed the log, so this one returns false as well. The
        // exact comparison below proves that it adds no second message.
        EXPECT_FALSE(log.write(sampleRecord(2)));
        EXPECT_EQ(capture.err(), std::vector<std::string>{"trainer: ***ERROR*** failed to write "
                                                          "the set-up log [/dev/full]: No space "
                                                          "left on device"});
    }
    brela_test::StreamCapture capture;
    // The same log object is used again after its failure. This time opening itself fails, because
    // the directory does not exist.
    EXPECT_FALSE(log.open("/nonexistent/setups.jsonl"));
    EXPECT_EQ(capture.err(), std::vector<std::string>{"trainer: ***ERROR*** cannot open the set-up "
                                                      "log [/nonexistent/setups.jsonl]: No such "
                                                      "file or directory"});
}

TEST(SetupLogTest, EpisodeListParsesAscendingRanges)
{
    brela::EpisodeList list;
    std::string error;
    ASSERT_TRUE(list.parse("3,10-12,14-14,2147483647", "--replay-episodes", error)) << error;
    // A single number becomes a range with equal ends, so 3 and 14-14 are stored in the same way.
    // The refusal loop below uses this list again to check that nothing changed.
    const std::vector<brela::EpisodeList::Range> expected = {
        {3, 3}, {10, 12}, {14, 14}, {2147483647, 2147483647}};
    EXPECT_EQ(list.ranges(), expected);
    EXPECT_EQ(list.last(), 2147483647);
    for (const int in : {3, 10, 11, 12, 14, 2147483647}) {
        EXPECT_TRUE(list.contains(in)) << in;
    }
    // Covers the neighbours of the range ends, such as 9 and 13 around 10-12, and also zero and a
    // negative number, which contains answers with false.
    for (const int out : {1, 2, 4, 9, 13, 15, 2147483646, 0, -1}) {
        EXPECT_FALSE(list.contains(out)) << out;
    }

    // The message quotes the option name and the whole argument, then the item at fault. Ranges
    // may not share an end, so 1-5,5-7 is refused, and a number too long even for 64 bits gets the
    // same "beyond the largest" message as 2147483648.
    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "--replay-episodes '': an empty item"},
        {"3,,4", "--replay-episodes '3,,4': an empty item"},
        {"3,", "--replay-episodes '3,': an empty item"},
        {"0", "--replay-episodes '0': episodes are numbered from 1"},
        {"-3", "--replay-episodes '-3': '-3' is not an episode number or a range N-M"},
        {"3-", "--replay-episodes '3-': '3-' is not an episode number or a range N-M"},
        {"3-x,5", "--replay-episodes '3-x,5': '3-x' is not an episode number or a range N-M"},
        {"3 ,4", "--replay-episodes '3 ,4': '3 ' is not an episode number or a range N-M"},
        {"1-2-3", "--replay-episodes '1-2-3': '1-2-3' is not an episode number or a range N-M"},
        {"+3", "--replay-episodes '+3': '+3' is not an episode number or a range N-M"},
        {"12-10", "--replay-episodes '12-10': the range 12-10 goes down"},
        {"3,2", "--replay-episodes '3,2': 2 does not come after 3 (episodes go up, none twice)"},
        {"3,3", "--replay-episodes '3,3': 3 does not come after 3 (episodes go up, none twice)"},
        {"1-5,5-7",
         "--replay-episodes '1-5,5-7': 5 does not come after 5 (episodes go up, none twice)"},
        {"2147483648", "--replay-episodes '2147483648': 2147483648 is beyond the largest "
                       "episode number, 2147483647"},
        {"1-99999999999999999999999", "--replay-episodes '1-99999999999999999999999': "
                                      "99999999999999999999999 is beyond the largest episode "
                                      "number, 2147483647"},
    };
    for (const auto& b : bad) {
        // Each bad text is parsed into a fresh copy that already holds the four good ranges, so a
        // partial change would be seen and could not carry over to the next case.
        brela::EpisodeList kept = list;
        EXPECT_FALSE(kept.parse(b.text, "--replay-episodes", error)) << b.text;
        EXPECT_EQ(error, b.error);
        EXPECT_EQ(kept.ranges(), expected) << "a refused list leaves the list as it was";
    }
}

} // namespace
