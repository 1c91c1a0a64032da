/*
 * Exercises the coach's parser for the server's global view: text goes into
 * GlobalVisualSensor::parse with a protocol version and a time, and the ball, players, team names
 * and standard error are compared with expected values. Captured sessions cover the real forms,
 * built messages cover marks, sides and version limits, and truncated or randomly damaged ones
 * check that a parse still ends with at most one report. Parsing goes through parseCapturing, and
 * expectPlayers compares players with rows of Expected. Where one sensor parses several messages
 * their order matters, because team names and storage carry over while players are replaced.
 */
#include <brela/coach/global_visual_sensor.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

std::vector<std::string> seeGlobalMessages(const std::string& file)
{
    return brela_test::fixtureMessages(file, "(see_global ");
}

using brela_test::fixtureLine;

// Error lines carry the reporting source line, which is no concern of the tests.
std::string withoutLineNumber(const std::string& line)
{
    return brela_test::maskLineNumbers(line, "global_visual_sensor ", "");
}

// Parses and returns what went to standard error.
std::string parseCapturing(GlobalVisualSensor& sensor, const std::string& msg,
                           double version = 13.0, const GameTime& t = GameTime(1, 0))
{
    // The capture has to start before the parse and be collected after it. GoogleTest allows one
    // capture of standard error at a time, so keeping the pair together here lets tests call this
    // in loops.
    testing::internal::CaptureStderr();
    sensor.parse(msg.c_str(), version, t);
    return testing::internal::GetCapturedStderr();
}

// One row per player, in message order. face is the absolute direction, body plus neck, and not
// the neck angle that the message carries. The expected type needs no field, since it follows from
// goalie.
struct Expected
{
    SideID side;
    int unum;
    bool goalie;
    double x, y, vx, vy, body, face;
    int pointto_cycle;
    double pointto_angle;
    bool kicked;
    int tackle_cycle;
};

void expectPlayers(const std::vector<GlobalPlayerObject>& players,
                   const std::vector<Expected>& want)
{
    // A fatal check, because the loop indexes players by the size of want and would read past the
    // end of a shorter list.
    ASSERT_EQ(want.size(), players.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const GlobalPlayerObject& p = players[i];
        const Expected& w = want[i];
        SCOPED_TRACE("player entry " + std::to_string(i));
        EXPECT_EQ(w.side, p.side());
        EXPECT_EQ(w.unum, p.unum());
        EXPECT_EQ(w.goalie, p.goalie());
        // A goalie has the default type 0, while a field player's type stays unknown, -1, because
        // the message does not carry it.
        EXPECT_EQ(w.goalie ? 0 : -1, p.type());
        // Exact comparison of doubles works because the expected literals are the same decimal
        // texts as in the message, so both conversions should give the same bits. A parser that
        // rounded differently in the last place would fail here.
        EXPECT_EQ(w.x, p.pos().x);
        EXPECT_EQ(w.y, p.pos().y);
        EXPECT_EQ(w.vx, p.vel().x);
        EXPECT_EQ(w.vy, p.vel().y);
        EXPECT_EQ(w.body, p.body().degree());
        EXPECT_EQ(w.face, p.face().degree());
        EXPECT_EQ(w.pointto_cycle, p.pointtoCycle());
        // Without an arm mark the direction has no meaning, so it is compared only when the player
        // points.
        if (w.pointto_cycle > 0) {
            EXPECT_EQ(w.pointto_angle, p.pointtoAngle().degree());
        }
        EXPECT_EQ(w.kicked, p.kicked());
        EXPECT_EQ(w.tackle_cycle, p.tackleCycle());
    }
}

// The opening of a message up to the ball entry. Tests append the ball, the players and the
// parenthesis that closes the whole message.
const char* const HEAD = "(see_global 5 ((g r) 52.5 0) ((g l) -52.5 0) ";
// The same opening in the form used below version 7, with a different message word and goal names
// written out. The entries that follow it must use the older form too.
const char* const HEAD6 = "(see 5 ((goal r) 52.5 0) ((goal l) -52.5 0) ";

} // namespace

TEST(GlobalVisualSensor, StartsEmpty)
{
    GlobalVisualSensor s;
    EXPECT_EQ(GameTime(-1, 0), s.time());
    EXPECT_TRUE(s.teamNameLeft().empty());
    EXPECT_TRUE(s.teamNameRight().empty());
    EXPECT_EQ(0.0, s.ball().pos().x);
    EXPECT_EQ(0.0, s.ball().vel().y);
    EXPECT_TRUE(s.players().empty());
    // Room for two full teams of 11 is there from the start, so that filling in a complete message
    // need not move the players in memory.
    EXPECT_GE(s.players().capacity(), 22u);
}

TEST(GlobalVisualSensor, EveryCapturedMessageParsesCleanly)
{
    // The head selects the wanted messages from each log and differs for version 6, whose messages
    // begin with another word. The version must match the log, because it alone tells the parser
    // which form to read.
    const struct
    {
        const char* file;
        const char* head;
        double version;
        bool goalies; // whether the captured teams registered a goalkeeper
    } cases[] = {
        {"v13_match_start.log", "(see_global ", 13.0, true},
        {"v13_synch_start.log", "(see_global ", 13.0, true},
        {"v8_session.log", "(see_global ", 8.0, true},
        {"v7_session.log", "(see_global ", 7.0, true},
        {"v6_session.log", "(see ", 6.0, false},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> msgs = brela_test::fixtureMessages(c.file, c.head);
        ASSERT_FALSE(msgs.empty()) << c.file;
        // One sensor reads the whole log, so players left over from an earlier message would push
        // the count past 22.
        GlobalVisualSensor s;
        for (std::size_t m = 0; m < msgs.size(); ++m) {
            SCOPED_TRACE(std::string(c.file) + " message " + std::to_string(m));
            EXPECT_EQ("", parseCapturing(s, msgs[m], c.version));
            ASSERT_EQ(22u, s.players().size());
            for (std::size_t i = 0; i < 22; ++i) {
                const GlobalPlayerObject& p = s.players()[i];
                // Entries 0 to 10 are the left team and 11 to 21 the right, each in order of
                // uniform number: entry 13 is right player 13 % 11 + 1 = 3.
                EXPECT_EQ(i < 11 ? LEFT : RIGHT, p.side());
                EXPECT_EQ(static_cast<int>(i % 11) + 1, p.unum());
                // The comparison binds tighter than the conjunction: in logs with goalkeepers,
                // entries 0 and 11, the number 1 of each team, must be goalies and all others must
                // not.
                EXPECT_EQ(c.goalies && i % 11 == 0, p.goalie());
                EXPECT_TRUE(p.pos().valid());
            }
            EXPECT_EQ("LeftTeam", s.teamNameLeft());
            EXPECT_EQ("RightTeam", s.teamNameRight());
        }
    }
}

TEST(GlobalVisualSensor, CapturedMessageWithKickAndPointingMarks)
{
    const std::string msg = fixtureLine("v13_match_start.log", 53);
    // Guards the choice of fixture line: if the log shifts, the test stops here with a clear cause
    // instead of failing on scores of numbers below.
    ASSERT_EQ(0u, msg.find("(see_global 14 "));
    GlobalVisualSensor s;
    EXPECT_EQ("", parseCapturing(s, msg, 13.0, GameTime(14, 0)));

    EXPECT_EQ(GameTime(14, 0), s.time());
    EXPECT_EQ(1.7912, s.ball().pos().x);
    EXPECT_EQ(0.939413, s.ball().pos().y);
    EXPECT_EQ(1.68373, s.ball().vel().x);
    EXPECT_EQ(0.883049, s.ball().vel().y);

    // Left 7 points in direction 0. Its arm count of 1 is all that tells it from the players that
    // do not point, so the count and not the angle has to signal pointing. Left 10 carries the
    // kick mark.
    expectPlayers(s.players(), {
                                   {LEFT, 1, true, -49, 0, 0, 0, 0, 0, 0, 0, false, 0},
                                   {LEFT, 2, false, -35, -20, 0, 0, 28, 28, 0, 0, false, 0},
                                   {LEFT, 3, false, -36, -7, 0, 0, 0, 0, 0, 0, false, 0},
                                   {LEFT, 4, false, -36, 7, 0, 0, 0, 0, 0, 0, false, 0},
                                   {LEFT, 5, false, -35, 20, 0, 0, -29, -29, 0, 0, false, 0},
                                   {LEFT, 6, false, -22, -14, 0, 0, 34, 34, 1, 33, false, 0},
                                   {LEFT, 7, false, -24, 0, 0, 0, 0, 0, 1, 0, false, 0},
                                   {LEFT, 8, false, -22, 14, 0, 0, -31, -31, 0, 0, false, 0},
                                   {LEFT, 9, false, -10, -18, 0, 0, 56, 56, 0, 0, false, 0},
                                   {LEFT, 10, false, -0.572064, -0.319683, 0.0974136, 0.0029795, 0,
                                    0, 0, 0, true, 0},
                                   {LEFT, 11, false, -10, 18, 0, 0, -60, -60, 0, 0, false, 0},
                                   {RIGHT, 1, true, 49, 0, 0, 0, 180, 180, 0, 0, false, 0},
                                   {RIGHT, 2, false, 35, 20, 0, 0, -145, -145, 0, 0, false, 0},
                                   {RIGHT, 3, false, 36, 7, 0, 0, -160, -160, 0, 0, false, 0},
                                   {RIGHT, 4, false, 36, -7, 0, 0, -177, -177, 0, 0, false, 0},
                                   {RIGHT, 5, false, 35, -20, 0, 0, 153, 153, 0, 0, false, 0},
                                   {RIGHT, 6, false, 22, 14, 0, 0, -145, -145, 0, 0, false, 0},
                                   {RIGHT, 7, false, 24, 0, 0, 0, -167, -167, 0, 0, false, 0},
                                   {RIGHT, 8, false, 22, -14, 0, 0, 141, 141, 0, 0, false, 0},
                                   {RIGHT, 9, false, 10, 18, 0, 0, -118, -118, 0, 0, false, 0},
                                   {RIGHT, 10, false, 10.5, 0, 0, 0, -176, -176, 0, 0, false, 0},
                                   {RIGHT, 11, false, 10, -18, 0, 0, 127, 127, 0, 0, false, 0},
                               });
}

TEST(GlobalVisualSensor, CapturedMessageWithTackleAndPointingMarks)
{
    const std::string msg = fixtureLine("v13_match_start.log", 80);
    ASSERT_EQ(0u, msg.find("(see_global 39 "));
    GlobalVisualSensor s;
    // The default time is passed although the message says cycle 39. That does no harm here,
    // because the sensor takes its time from the caller and this test does not look at it.
    EXPECT_EQ("", parseCapturing(s, msg));

    EXPECT_EQ(12.3468, s.ball().pos().x);
    EXPECT_EQ(11.1852, s.ball().pos().y);
    EXPECT_EQ(-1.1067, s.ball().vel().x);
    // In the table below, right 6 carries an arm direction and a tackle mark together, so both
    // must be picked up from one entry. Values such as 5.53088e-07 also take the number reading
    // through small exponents.
    EXPECT_EQ(-0.104366, s.ball().vel().y);

    // clang-format off
    expectPlayers(s.players(), {
        {LEFT, 1, true, -49, 0, 0, 0, 0, 0, 0, 0, false, 0},
        {LEFT, 2, false, -31.8862, -19.8972, 0.00130823, -0.000249928, 23, 23, 0, 0, false, 0},
        {LEFT, 3, false, -33.0389, -7.05247, 0.000698422, -1.98804e-06, 20, 20, 0, 0, false, 0},
        {LEFT, 4, false, -33.2107, 6.90234, 3.30913e-05, 5.50728e-06, 0, 0, 0, 0, false, 0},
        {LEFT, 5, false, -32.0066, 20.2484, 0.000271773, -1.23915e-05, 1, 1, 0, 0, false, 0},
        {LEFT, 6, false, -18.9451, -14.0364, 0.00126264, -0.00043072, 36, 36, 0, 0, false, 0},
        {LEFT, 7, false, -20.895, 0.116577, 0.0010362, 5.59034e-05, 0, 0, 0, 0, false, 0},
        {LEFT, 8, false, -19.1052, 14.0651, 0.000150602, 2.43216e-05, 2, 2, 1, -4, false, 0},
        {LEFT, 9, false, -7.02421, -18.0101, 0.000196065, 2.37555e-05, 44, 44, 0, 0, false, 0},
        {LEFT, 10, false, 14.253, 8.46025, 0.00414225, 0.002243, 125, 125, 0, 0, false, 0},
        {LEFT, 11, false, -7.01964, 18.074, 7.57252e-05, -4.75456e-06, -1, -1, 0, 0, false, 0},
        {RIGHT, 1, true, 49, 0, 0, 0, 160, 160, 0, 0, false, 0},
        {RIGHT, 2, false, 38.191, 19.7361, 0.00152456, -0.000248133, -143, -143, 0, 0, false, 0},
        {RIGHT, 3, false, 39.0952, 7.37385, 0.000657636, -1.38464e-05, 160, 160, 0, 0, false, 0},
        {RIGHT, 4, false, 38.9159, -7.08554, 9.85514e-05, -3.69511e-06, 138, 138, 0, 0, false, 0},
        {RIGHT, 5, false, 38.0044, -20.1567, 0.000534305, -2.84549e-05, 115, 115, 0, 0, false, 0},
        {RIGHT, 6, false, 21.7439, 12.188, -0.00132415, -0.000735384, -142, -142, 1, -174, false, 1},
        {RIGHT, 7, false, 27.0775, -0.301034, 0.000242696, 2.9347e-05, 121, 121, 1, 117, false, 0},
        {RIGHT, 8, false, 24.8341, -13.9278, 7.45932e-05, 5.53088e-07, 97, 97, 0, 0, false, 0},
        {RIGHT, 9, false, 13.0941, 17.3548, 0.0154078, -0.254372, -88, -88, 0, 0, false, 0},
        {RIGHT, 10, false, 14.0706, 2.98968, 0.0138121, -0.0527905, -94, -94, 0, 0, false, 0},
        {RIGHT, 11, false, 12.9333, -17.8062, 0.000136863, -2.50817e-05, 73, 73, 0, 0, false, 0},
    });
    // clang-format on
}

TEST(GlobalVisualSensor, CapturedOlderProtocolMessages)
{
    // The same sensor reads a version 7 message and then a version 8 one, which works because the
    // version is an argument of each parse and not a setting of the sensor.
    GlobalVisualSensor s;
    const std::string v7 = fixtureLine("v7_session.log", 118);
    ASSERT_EQ(0u, v7.find("(see_global 63 "));
    EXPECT_EQ("", parseCapturing(s, v7, 7.0, GameTime(63, 0)));
    EXPECT_EQ(-25.817, s.ball().pos().x);
    EXPECT_EQ(7.66202, s.ball().pos().y);
    EXPECT_EQ(-1.23783, s.ball().vel().x);
    EXPECT_EQ(-1.01314, s.ball().vel().y);
    ASSERT_EQ(22u, s.players().size());
    const GlobalPlayerObject& goalie = s.players()[0];
    EXPECT_TRUE(goalie.goalie());
    EXPECT_EQ(-11.0481, goalie.pos().x);
    EXPECT_EQ(6.99275, goalie.pos().y);
    EXPECT_EQ(-0.243036, goalie.vel().x);
    EXPECT_EQ(-0.0814849, goalie.vel().y);
    EXPECT_EQ(-165.0, goalie.body().degree());
    EXPECT_EQ(-6.72268e-12, s.players()[1].vel().x);
    // The lower end of the angle range comes through as -180 and is not turned into the equal
    // direction 180.
    EXPECT_EQ(-180.0, s.players()[5].body().degree());

    const std::string v8 = fixtureLine("v8_session.log", 150);
    ASSERT_EQ(0u, v8.find("(see_global 62 "));
    EXPECT_EQ("", parseCapturing(s, v8, 8.0, GameTime(62, 0)));
    EXPECT_EQ(GameTime(62, 0), s.time());
    EXPECT_EQ(-29.3046, s.ball().pos().x);
    EXPECT_EQ(-0.220105, s.ball().vel().y);
    ASSERT_EQ(22u, s.players().size());
    EXPECT_EQ(-27.9785, s.players()[0].pos().x);
    EXPECT_EQ(-163.0, s.players()[0].body().degree());
    EXPECT_EQ(-0.0735375, s.players()[2].vel().x);
    EXPECT_EQ(-97.0, s.players()[2].body().degree());
}

// Below version 7 the real server puts each player's angles before its velocity.
TEST(GlobalVisualSensor, CapturedVersion6Message)
{
    const std::string msg = fixtureLine("v6_session.log", 62);
    ASSERT_EQ(0u, msg.find("(see 30 ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) "));
    GlobalVisualSensor s;
    EXPECT_EQ("", parseCapturing(s, msg, 6.0, GameTime(30, 0)));

    EXPECT_EQ(GameTime(30, 0), s.time());
    EXPECT_EQ(14.5301, s.ball().pos().x);
    EXPECT_EQ(0.83572, s.ball().pos().y);
    EXPECT_EQ(1.25236, s.ball().vel().x);
    EXPECT_EQ(0.0833028, s.ball().vel().y);
    EXPECT_EQ("LeftTeam", s.teamNameLeft());
    EXPECT_EQ("RightTeam", s.teamNameRight());

    ASSERT_EQ(22u, s.players().size());
    // clang-format off
    const Expected want[] = {
        {LEFT, 1, false, 8.076, 13.5348, -0.245338, -0.0338133, -174, -174, 0, 0, false, 0},
        {LEFT, 2, false, -34.2191, -19.9922, 0.145071, -0.00182883, -1, -1, 0, 0, false, 0},
        {LEFT, 10, false, 5.26144, 1.08667, 0.295541, 0.0784501, 12, 12, 0, 0, false, 0},
        {RIGHT, 1, false, 49, 0, 0, 0, -176, -176, 0, 0, false, 0},
        {RIGHT, 2, false, 35.7541, 20.1255, 0.144998, 0.0260477, 11, 11, 0, 0, false, 0},
        {RIGHT, 10, false, 7.4464, -0.215078, 0.301171, 0.0503642, 7, 7, 0, 0, false, 0},
    };
    // clang-format on
    for (const Expected& w : want) {
        // Finds the entry from side and number: right 10 is at 11 + 9 = 20. This relies on the
        // message listing both teams completely and in order.
        const std::size_t at = (w.side == LEFT ? 0 : 11) + static_cast<std::size_t>(w.unum - 1);
        expectPlayers({s.players()[at]}, {w});
    }

    // The capture's teams had no goalkeeper and never turned a neck: the same message with both.
    std::string marked = msg;
    for (const char* name : {"(player LeftTeam 1)", "(player RightTeam 1)"}) {
        const std::string::size_type at = marked.find(name);
        ASSERT_NE(std::string::npos, at);
        // The name is found with its closing parenthesis, so the last character is stepped back
        // over and the mark lands inside: the entry becomes (player LeftTeam 1 goalie).
        marked.insert(at + std::strlen(name) - 1, " goalie");
    }
    // These are x, y, body and neck of left 10. The trailing blank ends the neck number, so a
    // longer number beginning with 0 could not match.
    const std::string turned = "5.26144 1.08667 12 0 ";
    const std::string::size_type at = marked.find(turned);
    ASSERT_NE(std::string::npos, at);
    // Only the neck changes. The expected face is then 12 - 40.5 = -28.5, while the velocity must
    // still come from the two numbers after it. Read in the newer order, 12 and -40.5 would end up
    // as the velocity.
    marked.replace(at, turned.size(), "5.26144 1.08667 12 -40.5 ");

    EXPECT_EQ("", parseCapturing(s, marked, 6.0, GameTime(30, 1)));
    ASSERT_EQ(22u, s.players().size());
    expectPlayers(
        {s.players()[0], s.players()[9], s.players()[11]},
        {
            {LEFT, 1, true, 8.076, 13.5348, -0.245338, -0.0338133, -174, -174, 0, 0, false, 0},
            {LEFT, 10, false, 5.26144, 1.08667, 0.295541, 0.0784501, 12, -28.5, 0, 0, false, 0},
            {RIGHT, 1, true, 49, 0, 0, 0, -176, -176, 0, 0, false, 0},
        });
    // Covers the entries not compared in full above, so a goalie mark that spilled over to a
    // following player would be noticed.
    for (std::size_t i = 0; i < 22; ++i) {
        EXPECT_EQ(i % 11 == 0, s.players()[i].goalie()) << i;
    }
}

TEST(GlobalVisualSensor, MarksAfterTheNumbers)
{
    struct Case
    {
        const char* marks;
        int pointto_cycle;
        double pointto_angle;
        bool kicked;
        int tackle_cycle;
    };
    // Marks may come in any order. A number is an arm direction, normalised like other angles, so
    // 190 gives -170. A word counts by its first letter, k for a kick and t for a tackle. A word
    // that is neither still counts as pointing, in direction 0, as y shows, and letters stuck to a
    // number are dropped, so 12.5x points at 12.5.
    const Case cases[] = {
        {"", 0, 0, false, 0},
        {" 45 k", 1, 45, true, 0},
        {" k 45", 1, 45, true, 0},
        {" t", 0, 0, false, 1},
        {" -174 t", 1, -174, false, 1},
        {" y", 1, 0, false, 0},
        {" 190", 1, -170, false, 0},
        {" 12.5x", 1, 12.5, false, 0},
        {" kick tackle", 0, 0, true, 1},
        {" k t 30", 1, 30, true, 1},
        {" 45 ", 1, 45, false, 0}, // a blank before the parenthesis is no mark
        {"  \t k", 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("marks [") + c.marks + "]");
        // The second player stands behind the marks under test. If reading them stopped too early
        // or ran past the closing parenthesis, this entry would be lost or wrong.
        const std::string msg = std::string(HEAD) +
                                "((b) 0 0 0 0) ((p \"A\" 3) 1 2 0.1 0.2 30 -10" + c.marks +
                                ") ((p \"A\" 4) 5 6 0 0 0 0))";
        GlobalVisualSensor s;
        EXPECT_EQ("", parseCapturing(s, msg));
        // The face of the first player is 30 - 10 = 20 in all cases; the marks must not disturb
        // the six numbers before them.
        expectPlayers(s.players(), {
                                       {LEFT, 3, false, 1, 2, 0.1, 0.2, 30, 20, c.pointto_cycle,
                                        c.pointto_angle, c.kicked, c.tackle_cycle},
                                       {LEFT, 4, false, 5, 6, 0, 0, 0, 0, 0, 0, false, 0},
                                   });
    }
}

TEST(GlobalVisualSensor, GoalieMarkIsAnyWordBeginningWithG)
{
    // Only the first letter of the word after the number decides. Another word, such as x, is
    // passed over without a report and leaves a field player of unknown type.
    const struct
    {
        const char* word;
        bool goalie;
    } cases[] = {{" goalie", true}, {" g", true}, {" gk", true}, {"", false}, {" x", false}};
    for (const auto& c : cases) {
        GlobalVisualSensor s;
        const std::string msg =
            std::string(HEAD) + "((b) 0 0 0 0) ((p \"A\" 1" + c.word + ") 1 2 0 0 0 0))";
        EXPECT_EQ("", parseCapturing(s, msg)) << c.word;
        ASSERT_EQ(1u, s.players().size()) << c.word;
        EXPECT_EQ(c.goalie, s.players()[0].goalie()) << c.word;
        EXPECT_EQ(c.goalie ? 0 : -1, s.players()[0].type()) << c.word;
    }
}

TEST(GlobalVisualSensor, SidesFollowTheOrderOfAppearance)
{
    GlobalVisualSensor s;
    // only the right team is connected: it is seen first, so it is taken as the left one
    EXPECT_EQ("",
              parseCapturing(s, std::string(HEAD) + "((b) 0 0 0 0) ((p \"Late\" 2) 1 1 0 0 0 0) "
                                                    "((p \"Late\" 5) 2 2 0 0 0 0))"));
    ASSERT_EQ(2u, s.players().size());
    EXPECT_EQ(LEFT, s.players()[0].side());
    EXPECT_EQ(LEFT, s.players()[1].side());
    // The name is stored for the left side and outlives this message, which is what the second
    // half of the test builds on.
    EXPECT_EQ("Late", s.teamNameLeft());
    EXPECT_EQ("", s.teamNameRight());

    // interleaved teams keep the side their name was first given; the stored name stays
    EXPECT_EQ("",
              parseCapturing(s, std::string(HEAD) + "((b) 0 0 0 0) ((p \"Other\" 1) 1 1 0 0 0 0) "
                                                    "((p \"Late\" 1) 2 2 0 0 0 0) "
                                                    "((p \"Other\" 2) 3 3 0 0 0 0))"));
    ASSERT_EQ(3u, s.players().size());
    EXPECT_EQ(LEFT, s.players()[0].side());
    EXPECT_EQ(RIGHT, s.players()[1].side());
    EXPECT_EQ(LEFT, s.players()[2].side());
    // Both names are now Late. The first message stored it on the left, and Other does not
    // displace it although its players are counted as left in this message. The right name was
    // still unset, so the second team of this message fills it. A player's side is thus decided
    // per message, while in this form a stored name is kept.
    EXPECT_EQ("Late", s.teamNameLeft());
    EXPECT_EQ("Late", s.teamNameRight());
}

TEST(GlobalVisualSensor, EmptyQuotedNameIsNeverStored)
{
    GlobalVisualSensor s;
    EXPECT_EQ("", parseCapturing(s, std::string(HEAD) + "((b) 0 0 0 0) ((p \"\" 1) 1 1 0 0 0 0) "
                                                        "((p \"B\" 1) 2 2 0 0 0 0))"));
    ASSERT_EQ(2u, s.players().size());
    // The first team holds the left side within the message even though no name is stored for it,
    // so B counts as the second team and goes to the right.
    EXPECT_EQ(LEFT, s.players()[0].side());
    EXPECT_EQ(RIGHT, s.players()[1].side());
    EXPECT_EQ("", s.teamNameLeft());
    EXPECT_EQ("B", s.teamNameRight());
}

TEST(GlobalVisualSensor, OlderFormHasBareNamesAndNoMarks)
{
    // anything after a player's six numbers is no mark in this form
    const std::string msg = std::string(HEAD6) +
                            "((ball) 1.5 -2 0.25 -0.5) ((player Home 1 goalie) -50 0 10 20 0.1 0) "
                            "((player Away 7) 5 6 -90 -120 0.1 0.2 45 k))";
    GlobalVisualSensor s;
    // Any version below 7 selects this form, so 6.9 reads the same way as 6.0.
    EXPECT_EQ("", parseCapturing(s, msg, 6.9, GameTime(3, 2)));
    // The time is the one handed in, with its stopped count, and not the cycle 5 written in the
    // message.
    EXPECT_EQ(GameTime(3, 2), s.time());
    EXPECT_EQ(1.5, s.ball().pos().x);
    EXPECT_EQ(-2.0, s.ball().pos().y);
    EXPECT_EQ(0.25, s.ball().vel().x);
    EXPECT_EQ(-0.5, s.ball().vel().y);
    // Angles come before velocity here: 10 and 20 give body 10 and face 30, and 0.1 and 0 are the
    // velocity. For Away, -90 - 120 = -210 is normalised to 150.
    expectPlayers(s.players(), {
                                   {LEFT, 1, true, -50, 0, 0.1, 0, 10, 30, 0, 0, false, 0},
                                   {RIGHT, 7, false, 5, 6, 0.1, 0.2, -90, 150, 0, 0, false, 0},
                               });
    EXPECT_EQ("Home", s.teamNameLeft());
    EXPECT_EQ("Away", s.teamNameRight());

    // names follow the latest message that lists a team
    EXPECT_EQ("",
              parseCapturing(
                  s, std::string(HEAD6) + "((ball) 0 0 0 0) ((player Guest 2) 1 1 0 0 0 0))", 6.0));
    // Unlike the newer form, where the first stored name stays, Guest replaces Home. Away remains
    // because this message lists no second team.
    EXPECT_EQ("Guest", s.teamNameLeft());
    EXPECT_EQ("Away", s.teamNameRight());
}

TEST(GlobalVisualSensor, VersionSelectsTheForm)
{
    const std::string v7 = std::string(HEAD) + "((b) 1 2 3 4) ((p \"A\" 1) 1 1 0 0 0 0))";
    const std::string v6 = std::string(HEAD6) + "((ball) 1 2 3 4) ((player A 1) 1 1 0 0 0 0))";
    // The sensor switches form between two parses, so nothing about the form may be remembered
    // from the previous message.
    GlobalVisualSensor s;
    EXPECT_EQ("", parseCapturing(s, v7, 7.0));
    EXPECT_EQ(1u, s.players().size());
    EXPECT_EQ("", parseCapturing(s, v6, 6.9));
    EXPECT_EQ(1u, s.players().size());

    // A message in the wrong form for its version is refused at the ball entry, in both
    // directions. The parser goes by the version given and does not try the other form.
    GlobalVisualSensor t;
    EXPECT_EQ("global_visual_sensor ***ERROR*** invalide message(2)  ((b) 1 2 3 4) ((p \"A\" 1) 1 "
              "1 0 0 0 0))]\n",
              withoutLineNumber(parseCapturing(t, v7, 6.9)));
    EXPECT_EQ("global_visual_sensor ***ERROR*** invalide message(2)  ((ball) 1 2 3 4) ((player A "
              "1) 1 1 0 0 0 0))]\n",
              withoutLineNumber(parseCapturing(t, v6, 7.0)));
}

TEST(GlobalVisualSensor, ErrorsKeepWhatWasReadBefore)
{
    struct Case
    {
        const char* body; // after the head
        const char* error;
        std::size_t players;
        bool ball_read;
    };
    // The number in the report tells which step failed: 2 for the ball entry, 3 for a player's
    // name and number, 4 for a third team, and 5 for a player's six numbers. The first error ends
    // the parse, so in the case with team C the sound entry of A 2 behind it is not read and two
    // players remain.
    const Case cases[] = {
        {"((p \"A\" 1) 1 1 0 0 0 0))",
         "***ERROR*** invalide message(2)  ((p \"A\" 1) 1 1 0 0 0 0))]", 0, false},
        {"((b) 7 8 9)", "***ERROR*** invalide message(2)  ((b) 7 8 9)]", 0, false},
        {"((b) 7 8 9 10) ((p \"A\" 1) 1 1 0 0 0 0) ((p \"A\" x) 2 2 0 0 0 0))",
         "***ERROR*** invalide message(3) [((p \"A\" x) 2 2 0 0 0 0))]", 1, true},
        {"((b) 7 8 9 10) ((p \"A\" 1) 1 1 0 0 0 0) ((p \"B\" 1) 2 2 0 0 0 0) "
         "((p \"C\" 1) 3 3 0 0 0 0) ((p \"A\" 2) 4 4 0 0 0 0))",
         "***ERROR*** invalide message(4) [((p \"C\" 1) 3 3 0 0 0 0) ((p \"A\" 2) 4 4 0 0 0 0))]",
         2, true},
        {"((b) 7 8 9 10) ((p \"A\" 1) 1 1 0 0 0 0) ((p \"B\" 2) 2 2 0 0 zero 0))",
         "***ERROR*** invalide message(5) [ 2 2 0 0 zero 0))]", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        GlobalVisualSensor s;
        // Gives the sensor a known ball, two names and two players first, so that what a failing
        // parse replaces and what it leaves alone can be told apart.
        EXPECT_EQ("", parseCapturing(s, std::string(HEAD) +
                                            "((b) -1 -2 -3 -4) ((p \"Old\" 9) 0 0 0 0 0 0) "
                                            "((p \"Older\" 9) 0 0 0 0 0 0))"));
        const std::string err =
            withoutLineNumber(parseCapturing(s, std::string(HEAD) + c.body, 13.0, GameTime(8, 0)));
        EXPECT_EQ(std::string("global_visual_sensor ") + c.error + "\n", err);
        // The new time is taken even when the message fails, so a current time does not prove that
        // the ball and the players are current.
        EXPECT_EQ(GameTime(8, 0), s.time());
        // The old players are gone in every case, even when the ball entry could not be read; the
        // list holds just those completed before the error.
        EXPECT_EQ(c.players, s.players().size());
        // names once stored stay; so does the ball when its entry is unreadable
        EXPECT_EQ("Old", s.teamNameLeft());
        EXPECT_EQ("Older", s.teamNameRight());
        // The ball is taken whole or not at all: with 7 8 9 and no fourth number, the old position
        // -1 stays and not 7.
        EXPECT_EQ(c.ball_read ? 7.0 : -1.0, s.ball().pos().x);
        EXPECT_EQ(c.ball_read ? 10.0 : -4.0, s.ball().vel().y);
    }

    // names read before an error are still stored
    GlobalVisualSensor fresh;
    // B's entry is two numbers short, so B gets no player, but its name and number were read
    // before that and the name is kept.
    EXPECT_NE("",
              parseCapturing(fresh, std::string(HEAD) + "((b) 0 0 0 0) ((p \"A\" 1) 1 1 0 0 0 0) "
                                                        "((p \"B\" 2) 2 2 0 0))"));
    EXPECT_EQ(1u, fresh.players().size());
    EXPECT_EQ("A", fresh.teamNameLeft());
    EXPECT_EQ("B", fresh.teamNameRight());
}

TEST(GlobalVisualSensor, EveryTruncationOfARealMessageIsSafe)
{
    const struct
    {
        const char* file;
        std::size_t line;
        double version;
    } cases[] = {{"v13_match_start.log", 80, 13.0}, {"v6_session.log", 62, 6.0}};
    for (const auto& c : cases) {
        const std::string full = fixtureLine(c.file, c.line);
        GlobalVisualSensor whole;
        parseCapturing(whole, full, c.version);
        ASSERT_EQ(22u, whole.players().size()) << c.file;

        GlobalVisualSensor s;
        // The limit is inclusive: the lengths run from an empty message to the complete one.
        for (std::size_t len = 0; len <= full.size(); ++len) {
            const std::string cut = full.substr(0, len);
            const std::string err = parseCapturing(s, cut, c.version);
            SCOPED_TRACE(std::string(c.file) + " length " + std::to_string(len));
            // at most one report per message
            ASSERT_LE(std::count(err.begin(), err.end(), '\n'), 1);
            // players before the cut are unharmed; only the last may have lost digits
            ASSERT_LE(s.players().size(), 22u);
            // The last player is left out because a cut inside a number can still leave a readable
            // one, as -49 cut to -4. Written as i + 1 < size, the test also holds for an empty
            // list, where size - 1 would wrap around to a huge value.
            for (std::size_t i = 0; i + 1 < s.players().size(); ++i) {
                EXPECT_EQ(whole.players()[i].pos().x, s.players()[i].pos().x);
                EXPECT_EQ(whole.players()[i].vel().y, s.players()[i].vel().y);
                EXPECT_EQ(whole.players()[i].body().degree(), s.players()[i].body().degree());
                // whole was parsed once and s many times, yet the counts agree: a parse starts
                // each arm count afresh and does not continue a run as GlobalPlayerObject::update
                // does.
                EXPECT_EQ(whole.players()[i].pointtoCycle(), s.players()[i].pointtoCycle());
            }
        }
    }
}

TEST(GlobalVisualSensor, RandomlyDamagedMessagesAreSafe)
{
    const std::string full = fixtureLine("v13_match_start.log", 53);
    // Mostly characters that carry meaning in the format, so the damage hits the structure, marks
    // and numbers and not just the names.
    const char damage[] = {'(', ')', ' ', '"', 'g', 'k', 't', '-', '.', 'e', '9', '\t', 'x'};
    // The fixed seed makes a failing round come back when the test is run again.
    std::mt19937 rng(20240611u);
    GlobalVisualSensor s;
    for (int round = 0; round < 3000; ++round) {
        std::string msg = full;
        const int hits = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < hits; ++i) {
            // sizeof gives the number of choices only because the elements are single characters;
            // with a wider element type the index would run past the end.
            msg[rng() % msg.size()] = damage[rng() % sizeof(damage)];
        }
        // Also cuts the message at a random place, anywhere from empty to full length; the + 1 is
        // what lets the full length occur.
        msg.resize(rng() % (msg.size() + 1));
        const std::string err = parseCapturing(s, msg);
        ASSERT_LE(std::count(err.begin(), err.end(), '\n'), 1) << msg;
        ASSERT_LE(s.players().size(), 22u) << msg;
    }
}

TEST(GlobalVisualSensor, GarbageIsReportedNotTrusted)
{
    const std::string long_word(40, 'x');
    const char* const inputs[] = {
        "",
        "(",
        "(see_global",
        "(see_global ",
        ")))))",
        "(((((",
        "(see_global 1 ((g l) 0 0) ((g r) 0 0) ((b) 1 2 3 4",
        "(see_global 1 ((g l) 0 0) ((g r) 0 0) ((b) 1 2 3 4) ((p",
        "(see_global 1 ((g l) 0 0) ((g r) 0 0) ((b) 1 2 3 4) ((p \"A\" 1",
        "(see_global 1 ((g l) 0 0) ((g r) 0 0) ((b) 1 2 3 4) ((p \"A\" 1) 1 2 3 4 5 6 nan(",
        "(see_global 1 ((g l) 0 0) ((g r) 0 0) ((b) 1 2 3 4) ((p \"A\" 1) 1 2 3 4 5 6 45",
        "(see_global 1 ((g l) 0 0) ((g r) 0 0) ((b) 1 2 3 4) ((p \"A\" 1) 1 2 3 4 5 6 k t",
        "\xff\xfe\x01 ((((  )) ) ((b) ((p ",
    };
    // No input holds more than one player entry, hence the bound of 1. The reports are not
    // compared, since the point is that parsing ends in order even when the text stops inside an
    // entry, a mark or an unfinished nan(.
    for (const char* in : inputs) {
        GlobalVisualSensor s;
        parseCapturing(s, in);
        EXPECT_LE(s.players().size(), 1u) << in;
    }

    GlobalVisualSensor s;
    // a team word too long for its room cannot be followed by a number
    const std::string msg =
        std::string(HEAD) + "((b) 0 0 0 0) ((p \"" + long_word + "\" 1) 1 1 0 0 0 0))";
    EXPECT_EQ("global_visual_sensor ***ERROR*** invalide message(3) [((p \"" + long_word +
                  "\" 1) 1 1 0 0 0 0))]\n",
              withoutLineNumber(parseCapturing(s, msg)));
    EXPECT_TRUE(s.players().empty());

    // a uniform number beyond the integer range saturates
    EXPECT_EQ("",
              parseCapturing(s, std::string(HEAD) +
                                    "((b) 0 0 0 0) ((p \"A\" 99999999999999999999) 1 1 0 0 0 0) "
                                    "((p \"A\" -99999999999999999999) 1 1 0 0 0 0))"));
    ASSERT_EQ(2u, s.players().size());
    EXPECT_EQ(2147483647, s.players()[0].unum());
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the plain literal
    // would have a wider type.
    EXPECT_EQ(-2147483647 - 1, s.players()[1].unum());
}

TEST(GlobalVisualSensor, EachParseReplacesThePlayersInPlace)
{
    const std::vector<std::string> msgs = seeGlobalMessages("v13_match_start.log");
    ASSERT_GE(msgs.size(), 2u);
    GlobalVisualSensor s;
    parseCapturing(s, msgs[0]);
    // The address is kept to show that going from 22 players to 1 and back to 22 reuses the same
    // memory. A pointer held across a parse therefore still points at the storage, but the
    // contents are those of the latest message.
    const GlobalPlayerObject* storage = s.players().data();
    parseCapturing(s, std::string(HEAD) + "((b) 0 0 0 0) ((p \"A\" 1) 1 1 0 0 0 0))");
    EXPECT_EQ(1u, s.players().size());
    parseCapturing(s, msgs[1]);
    EXPECT_EQ(22u, s.players().size());
    EXPECT_EQ(storage, s.players().data());
}

TEST(GlobalVisualSensor, PrintsTheBallAndOneLinePerPlayer)
{
    GlobalVisualSensor s;
    parseCapturing(s,
                   std::string(HEAD) +
                       "((b) 1.5 -2 0.25 0) ((p \"A\" 1 goalie) -49 0 0 0 90 30 45) "
                       "((p \"B\" 2) 3 4 0.5 0 -45 0 k t))",
                   13.0, GameTime(12, 3));
    std::ostringstream os;
    s.print(os);
    // The first line takes its time from the caller, 12 and 3, and not from the message. Each
    // player follows on a line of its own, with marks shown only where present, and the face is
    // printed as the sum, 90 + 30 = 120.
    EXPECT_EQ("Coach Visual [12, 3] ball: (1.5, -2)(0.25, 0)\n"
              "Player (l 1 g) (-49, 0) (0, 0) 90 120 arm:cycle=1dir=45\n"
              "Player (r 2) (3, 4) (0.5, 0) -45 -45 kicked tackle=1\n",
              os.str());
}
