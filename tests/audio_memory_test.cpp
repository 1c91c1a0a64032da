/*
 * Fills an AudioMemory through its setters and checks the records, the time kept for a kind, the
 * printed summary and the log lines. A store does two things that the tests check together: it
 * adds a record to its kind, dropping older records when the time differs, and it moves the shared
 * time() on. The summary is then chosen by comparing a kind's time with time(), so the order and
 * the times of the stores decide what a test sees. The log test goes through the shared dlog,
 * which must be opened and have its level enabled before the stores.
 */
#include <brela/common/audio_memory.h>

#include <brela/common/logger.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

std::string debugText(const AudioMemory& m)
{
    std::ostringstream os;
    m.printDebug(os);
    return os.str();
}

} // namespace

TEST(AudioMemory, FreshMemoryHoldsAndPrintsNothing)
{
    AudioMemory m;
    EXPECT_EQ(GameTime(0, 0), m.time());
    // The ball's time starts at cycle -1, so unlike the pass and free message times it does not
    // match time() in a fresh memory.
    EXPECT_EQ(GameTime(-1, 0), m.ballTime());
    EXPECT_EQ(GameTime(0, 0), m.passTime());
    EXPECT_EQ(GameTime(0, 0), m.freeMessageTime());
    EXPECT_TRUE(m.ball().empty());
    EXPECT_TRUE(m.player().empty());
    // passTime() already equals time() here, so equal times alone must not print a kind: an empty
    // list has to give no text.
    EXPECT_EQ("", debugText(m));
}

TEST(AudioMemory, KindKeepsOnlyTheRecordsOfItsLatestTime)
{
    AudioMemory m;
    // Two stores with the same GameTime add up in call order, so sender 2 stays at index 0 and
    // sender 7 follows at index 1.
    m.setBall(2, Vector2D(1, 2), Vector2D(0.5, 0), GameTime(10, 0));
    m.setBall(7, Vector2D(3, 4), Vector2D(0, -0.5), GameTime(10, 0));
    ASSERT_EQ(2u, m.ball().size());
    EXPECT_EQ(2, m.ball()[0].sender_);
    EXPECT_EQ(7, m.ball()[1].sender_);
    EXPECT_EQ(3.0, m.ball()[1].pos_.x);
    EXPECT_EQ(-0.5, m.ball()[1].vel_.y);

    // a store of another kind leaves this one alone
    m.setPass(4, 9, Vector2D(10, -10), GameTime(10, 1));
    EXPECT_EQ(2u, m.ball().size());
    // The pass moved time() to (10, 1) while ballTime() stayed at (10, 0). Comparing the two is
    // how a reader can tell that the ball records are not from the latest time.
    EXPECT_EQ(GameTime(10, 0), m.ballTime());
    EXPECT_EQ(GameTime(10, 1), m.time());

    // a stopped-clock step is another time too
    m.setBall(5, Vector2D(-1, -1), Vector2D(), GameTime(10, 1));
    // (10, 1) differs from (10, 0) in its second part alone, which is enough to drop senders 2 and
    // 7 before the new record goes in.
    ASSERT_EQ(1u, m.ball().size());
    EXPECT_EQ(5, m.ball()[0].sender_);
    EXPECT_EQ(GameTime(10, 1), m.ballTime());
}

TEST(AudioMemory, InterceptNumberSelectsTheTeamAndTheCycleCountsFromNow)
{
    struct Case
    {
        int interceptor, cycle;
        bool opponent;
        int stored_unum, stored_cycle;
    };
    // Interceptor numbers above 11 mean an opponent and are stored less 11: 15 becomes 4, 12
    // becomes 1, 22 becomes 11. The stored cycle is one less than the given one but not below 0: 3
    // becomes 2, 1 becomes 0, and both 0 and -4 become 0.
    const Case cases[] = {
        {15, 3, true, 4, 2}, {9, 0, false, 9, 0},   {11, 1, false, 11, 0},
        {12, 5, true, 1, 4}, {22, -4, true, 11, 0},
    };
    // Starting at 1 keeps the times used apart from the (0, 0) of a fresh memory, so the check of
    // time() cannot pass without the store.
    long cycle = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.interceptor) + " " + std::to_string(c.cycle));
        AudioMemory m;
        const GameTime t(cycle++, 0);
        m.setIntercept(4, c.interceptor, c.cycle, t);
        EXPECT_EQ(t, m.time());
        if (c.opponent) {
            ASSERT_EQ(1u, m.oppIntercept().size());
            EXPECT_TRUE(m.ourIntercept().empty());
            EXPECT_EQ(4, m.oppIntercept()[0].sender_);
            EXPECT_EQ(c.stored_unum, m.oppIntercept()[0].interceptor_);
            EXPECT_EQ(c.stored_cycle, m.oppIntercept()[0].cycle_);
            EXPECT_EQ(t, m.oppInterceptTime());
        }
        else {
            ASSERT_EQ(1u, m.ourIntercept().size());
            EXPECT_TRUE(m.oppIntercept().empty());
            EXPECT_EQ(4, m.ourIntercept()[0].sender_);
            EXPECT_EQ(c.stored_unum, m.ourIntercept()[0].interceptor_);
            EXPECT_EQ(c.stored_cycle, m.ourIntercept()[0].cycle_);
            EXPECT_EQ(t, m.ourInterceptTime());
        }
    }
}

TEST(AudioMemory, EverySetterStoresItsFields)
{
    AudioMemory m;
    // The setters share one time, so the two setPlayer calls below both stay in the list instead
    // of the second replacing the first.
    const GameTime t(30, 0);
    m.setPass(1, 2, Vector2D(3, 4), t);
    m.setOpponentGoalie(3, Vector2D(50, -1), AngleDeg(200.0), t);
    m.setPlayer(4, 13, Vector2D(5, 6), t);
    m.setPlayer(5, 8, Vector2D(7, 8), 45.0, 3500.0, t);
    m.setOffsideLine(6, 12.5, t);
    m.setDefenseLine(7, -20.5, t);
    m.setWaitRequest(8, t);
    m.setPassRequest(9, Vector2D(9, 10), t);
    m.setRunRequest(10, 6, Vector2D(11, 12), t);
    m.setStamina(11, 0.75, t);
    m.setRecovery(1, 0.5, t);
    m.setDribbleTarget(2, Vector2D(13, 14), 3, t);
    m.setFreeMessage(3, "hello", t);

    ASSERT_EQ(1u, m.pass().size());
    EXPECT_EQ(1, m.pass()[0].sender_);
    EXPECT_EQ(2, m.pass()[0].receiver_);
    EXPECT_EQ(4.0, m.pass()[0].receive_pos_.y);

    ASSERT_EQ(1u, m.goalie().size());
    EXPECT_EQ(50.0, m.goalie()[0].pos_.x);
    // AngleDeg normalizes its value, so the 200.0 given above reads back as 200 - 360 = -160.
    EXPECT_EQ(-160.0, m.goalie()[0].body_.degree());

    ASSERT_EQ(2u, m.player().size());
    // The player's number is kept as given, 13, with no split into teams as the intercept store
    // does.
    EXPECT_EQ(13, m.player()[0].unum_);
    EXPECT_EQ(5.0, m.player()[0].pos_.x);
    // The short setPlayer overload gets no body or stamina; -360.0 and -1.0 mark them as not
    // heard, and the longer overload below stores real values.
    EXPECT_EQ(-360.0, m.player()[0].body_);
    EXPECT_EQ(-1.0, m.player()[0].stamina_);
    EXPECT_EQ(8, m.player()[1].unum_);
    EXPECT_EQ(45.0, m.player()[1].body_);
    EXPECT_EQ(3500.0, m.player()[1].stamina_);

    ASSERT_EQ(1u, m.offsideLine().size());
    EXPECT_EQ(12.5, m.offsideLine()[0].x_);
    ASSERT_EQ(1u, m.defenseLine().size());
    EXPECT_EQ(-20.5, m.defenseLine()[0].x_);
    ASSERT_EQ(1u, m.waitRequest().size());
    EXPECT_EQ(8, m.waitRequest()[0].sender_);
    ASSERT_EQ(1u, m.passRequest().size());
    EXPECT_EQ(10.0, m.passRequest()[0].pos_.y);
    ASSERT_EQ(1u, m.runRequest().size());
    EXPECT_EQ(6, m.runRequest()[0].runner_);
    EXPECT_EQ(11.0, m.runRequest()[0].pos_.x);
    ASSERT_EQ(1u, m.stamina().size());
    EXPECT_EQ(0.75, m.stamina()[0].rate_);
    ASSERT_EQ(1u, m.recovery().size());
    EXPECT_EQ(0.5, m.recovery()[0].rate_);
    ASSERT_EQ(1u, m.dribble().size());
    EXPECT_EQ(14.0, m.dribble()[0].target_.y);
    EXPECT_EQ(3, m.dribble()[0].queue_count_);
    ASSERT_EQ(1u, m.freeMessage().size());
    EXPECT_EQ("hello", m.freeMessage()[0].message_);

    // The ball and the two intercept kinds are absent because this test does not store them, so
    // their times would not equal t.
    for (const GameTime& kind :
         {m.passTime(), m.goalieTime(), m.playerTime(), m.offsideLineTime(), m.defenseLineTime(),
          m.waitRequestTime(), m.passRequestTime(), m.runRequestTime(), m.staminaTime(),
          m.recoveryTime(), m.dribbleTime(), m.freeMessageTime()})
    {
        EXPECT_EQ(t, kind);
    }
}

TEST(AudioMemory, DebugPrintShowsOnlyTheKindsOfTheLatestTime)
{
    AudioMemory m;
    m.setBall(3, Vector2D(), Vector2D(), GameTime(10, 0));
    m.setPass(6, 2, Vector2D(), GameTime(11, 0));
    // The ball record of cycle 10 is still held, but its time is behind time(), so the pass of
    // cycle 11 is printed alone. The leading number is the sender.
    EXPECT_EQ("(6 \"Pass\")", debugText(m));

    const GameTime t(12, 0);
    m.setBall(3, Vector2D(), Vector2D(), t);
    m.setPlayer(5, 13, Vector2D(), t);
    // Player 13 prints as O_2, since 13 - 11 = 2; numbers up to 11 print with T_ unchanged.
    EXPECT_EQ("(3 \"Ball\")(5 \"O_2\")", debugText(m));

    AudioMemory all;
    // The kinds are stored in the reverse of the expected output, which shows that the print order
    // is fixed by kind and not by the calls. Within the player kind the two records keep their
    // store order.
    all.setFreeMessage(1, "x", t);
    all.setDribbleTarget(2, Vector2D(), 1, t);
    all.setRecovery(3, 1.0, t);
    all.setStamina(4, 1.0, t);
    all.setRunRequest(5, 7, Vector2D(), t);
    all.setPassRequest(6, Vector2D(), t);
    all.setWaitRequest(7, t);
    all.setDefenseLine(8, 0.0, t);
    all.setOffsideLine(9, 0.0, t);
    all.setPlayer(10, 4, Vector2D(), t);
    all.setPlayer(10, 22, Vector2D(), 0.0, 0.0, t);
    all.setOpponentGoalie(11, Vector2D(), AngleDeg(0.0), t);
    all.setIntercept(1, 20, 2, t);
    all.setIntercept(2, 3, 2, t);
    all.setPass(3, 4, Vector2D(), t);
    all.setBall(4, Vector2D(), Vector2D(), t);
    EXPECT_EQ("(4 \"Ball\")(3 \"Pass\")(2 \"OurIntercept:3\")(1 \"OppIntercept:9\")"
              "(11 \"Goalie\")(10 \"T_4\")(10 \"O_11\")(9 \"OffsideLine\")(8 \"DefenseLine\")"
              "(7 \"Wait\")(6 \"PassRequest\")(5 \"RunRequest\")(4 \"Stamina\")(3 \"Recovery\")"
              "(2 \"Dribble\")(1 \"FreeMessage\")",
              debugText(all));
}

TEST(AudioMemory, EveryStoreIsLoggedAtLevelFour)
{
    const std::string path = brela_test::tempPath("audio_memory_test.log");

    const GameTime t(12, 0);
    dlog.open(path);
    // The flag has to be on before the first store, or that store leaves no line. The expected
    // lines start with the cycle of t, 12, and then the level.
    dlog.setLogFlag(&t, 4, true);

    AudioMemory m;
    m.setBall(2, Vector2D(1.23456, -2), Vector2D(0.125, 0), t);
    m.setPass(3, 4, Vector2D(5.555, 6), t);
    // The log shows the values as they were heard, 15 and 3, not the stored 4 and 2.
    m.setIntercept(5, 15, 3, t);
    m.setIntercept(5, 9, 0, t);
    m.setOpponentGoalie(6, Vector2D(50, 1), AngleDeg(-90.25), t);
    m.setPlayer(7, 13, Vector2D(1, 2), t);
    // The stamina of 8000 does not appear in the expected line, which ends with the body.
    m.setPlayer(7, 2, Vector2D(1, 2), 33.33, 8000, t);
    m.setOffsideLine(8, 20.25, t);
    m.setDefenseLine(8, -30.75, t);
    m.setWaitRequest(9, t);
    m.setPassRequest(10, Vector2D(1.25, -1.25), t);
    m.setRunRequest(11, 6, Vector2D(2, 3), t);
    m.setStamina(1, 0.5, t);
    m.setRecovery(1, 0.8125, t);
    m.setDribbleTarget(2, Vector2D(4, 5), 2, t);
    m.setFreeMessage(3, "abc de", t);

    // the free-text decoder's own line has its own level
    dlog.setLogFlag(&t, 2, true);
    // With level 2 enabled too, this store gives two lines, the parser's first and the store's
    // after it. The earlier free message was stored while level 2 was off, so it has one.
    m.setFreeMessage(4, "xyz", t);
    // Buffered lines must reach the file before it is read back.
    dlog.flush();

    const std::vector<std::string> lines = brela_test::splitLines(brela_test::readFile(path));
    std::remove(path.c_str());

    // Several inputs are exact binary ties, which printf rounds to the even digit: 0.125 gives
    // 0.12, 20.25 gives 20.2, -30.75 gives -30.8 and 0.8125 gives 0.812. 5.555 is no tie, as its
    // double lies slightly below, hence 5.55.
    const std::vector<std::string> want = {
        "12 4 M audio_memory: set heard ball: sender=2 pos=(1.235, -2.000) vel=(0.12, 0.00)",
        "12 4 M audio_memory: set heard pass: sender=3 receiver=4, pos=(5.55, 6.00)",
        "12 4 M audio_memory: set heard opponent intercept: sender=5 unum=15 cycle=3",
        "12 4 M audio_memory: set heard teammate intercept: sender=5 unum=9 cycle=0",
        "12 4 M audio_memory: set heard goalie: sender=6 pos=(50.00, 1.00) body=-90.2",
        "12 4 M audio_memory: set heard player. sender=7 unum=13 pos=(1.00, 2.00) no body",
        "12 4 M audio_memory: set heard player. sender=7 unum=2 pos=(1.00, 2.00) body=33.3",
        "12 4 M audio_memory: set heard offside line. sender=8 x=20.2",
        "12 4 M audio_memory: set heard defense line. sender=8 x=-30.8",
        "12 4 M audio_memory: set heard wait request. sender=9",
        "12 4 M audio_memory: set heard pass request. sender=10 pos=(1.2 -1.2)",
        "12 4 M audio_memory: set heard run request. sender=11 runner=6 pos=(2.0 3.0)",
        "12 4 M audio_memory: set heard stamina. sender=1 rate=0.500",
        "12 4 M audio_memory: set heard recovery. sender=1 rate=0.812",
        "12 4 M audio_memory: set heard dribble target. sender=2 target=(4.0 5.0) count=2",
        "12 4 M audio_memory: set heard free message. sender=3 message=[abc de]",
        "12 2 M FreeMessageParser::parse() success! length=3",
        "12 4 M audio_memory: set heard free message. sender=4 message=[xyz]",
    };
    // Comparing the whole vectors also catches an extra line, a missing one or a changed order.
    EXPECT_EQ(want, lines);
}
