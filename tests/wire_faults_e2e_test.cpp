// The trainer program against the stand-in simulator on a faulty wire: lost, repeated,
// reordered and garbage datagrams, a silent server and a restarted one. Both run as child
// processes on loopback in synchronous mode; every wait is bounded and every child is killed
// when its test ends.

#include "e2e/programs.h"
#include "e2e/stand_in.h"
#include "e2e/trainer_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using e2e::simProgram;
using e2e::TrainerProcess;
using e2e::trainerProgram;

namespace {

using SteadyClock = std::chrono::steady_clock;

const int SERVER_WAIT_SECONDS = 1;
const char* const CYCLES = "400";
// generous: the sanitizer build runs both programs several times slower
const int RUN_BOUND_MSEC = 30000;

using brela_test::startsWith;

long msecSince(SteadyClock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

// sim_server on a port of its choosing, synchronous, quick to give up a lost "(done)".
struct Simulator : e2e::StandIn
{
    explicit Simulator(const std::vector<std::string>& faults, const char* cycles = CYCLES)
        : StandIn(e2e::withArgs({"--port", "0", "--synch", "--synch-timeout-ms", "20", "--seed",
                                 "3", "--cycles", cycles, "--left-team", "LeftTeam",
                                 "--idle-exit-seconds", "1", "--max-seconds", "60"},
                                faults),
                  RUN_BOUND_MSEC)
    {}
};

std::vector<std::string> trainerArgs(int port, const std::vector<std::string>& more)
{
    return e2e::trainerArgs(
        port, e2e::withArgs({"-t", "LeftTeam", "--seed", "5", "--use_ear", "on"}, more),
        SERVER_WAIT_SECONDS);
}

struct Outcome
{
    int status = -2; //!< the trainer's; -2: it did not end within the bound
    long msec = 0;   //!< from the trainer's start to its end
    std::vector<std::string> err;
    std::string sim_end;     //!< the simulator's closing line
    std::string sim_summary; //!< its faults line, empty without one
    long episodes = -1;      //!< from the drill summary
};

// The first line of lines that starts with prefix, or an empty one.
std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines) {
        if (startsWith(line, prefix)) {
            return line;
        }
    }
    return std::string();
}

void collectTrainer(TrainerProcess& trainer, SteadyClock::time_point start, Outcome* run)
{
    if (trainer.wait(RUN_BOUND_MSEC)) {
        run->msec = msecSince(start);
        run->status = trainer.exitStatus();
    }
    run->err = trainer.errLines();
    const std::string head = "trainer: drill summary: episodes ";
    const std::string summary = lineStarting(run->err, head);
    if (!summary.empty()) {
        run->episodes = std::atol(summary.c_str() + head.size());
    }
}

void collectSimulator(Simulator& sim, Outcome* run)
{
    EXPECT_TRUE(sim.process.wait(RUN_BOUND_MSEC)) << "the simulator did not stop";
    EXPECT_EQ(0, sim.process.exitStatus()) << "the simulator failed";
    run->sim_end = lineStarting(sim.process.outLines(), "sim_server: stopped (");
    run->sim_summary = lineStarting(sim.process.errLines(), "sim_server: faults ");
}

Outcome runMatch(const std::vector<std::string>& faults, const std::vector<std::string>& more = {})
{
    Outcome run;
    Simulator sim(faults);
    EXPECT_GT(sim.port, 0) << "sim_server did not start";
    if (sim.port <= 0) {
        return run;
    }
    const SteadyClock::time_point start = SteadyClock::now();
    TrainerProcess trainer(trainerProgram(), trainerArgs(sim.port, more));
    collectTrainer(trainer, start, &run);
    collectSimulator(sim, &run);
    return run;
}

std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) {
        text += (text.empty() ? "" : " ") + a;
    }
    return text;
}

/*
  The forms of the trainer's lines on standard error. '#' stands for a number; a form ending in
  '$' is the whole line, any other the start of one. Forms that echo a received message may go
  on over several lines, since garbage can carry line ends.
*/
struct Form
{
    const char* pattern;
    bool echoes;
};

const Form TRAINER_ERR_FORMS[] = {
    {"trainer: send init$", false},
    {"trainer: finished.$", false},
    {"trainer: drill summary: episodes # (# launched), reached #, reached by the targeted "
     "player ",
     false},
    {"trainer: drill summary: cycles to reach: ", false},
    {"trainer: ***ERROR*** the server fell silent at cycle # before the end of the match$", false},
    {"trainer: [#, #] waiting for player 1 of team LeftTeam on the field$", false},
    {"trainer: [#, #] set compression level #$", false},
    {"trainer: [#, #] set compression level # (a compressed message came before the "
     "confirmation)$",
     false},
    {"global_world_model 176 missed cycles? last updated time = [#, #] current = [#, #]$", false},
    {"trainer: server cycle stopped mode: previous server time is incorrect?? [#, #] -> #$", false},
    {"***WARNING*** BasicSocket::receiveDatagramPacket() datagram of # bytes cut to 8192 "
     "bytes.$",
     false},
    {"***ERROR*** GZDecompressor::decompress() truncated data$", false},
    {"***ERROR*** GZDecompressor::decompress() zlib error ", false},
    {"trainer:[#, #] received unsupported Message : [", true},
    {"trainer: time parse error msg=[", true},
    {"trainer: [#, #] playmode scan error. ", true},
    {"trainer: [#, #] *** ERROR *** failed to parse hear sender. [", true},
    {"trainer: [#, #] recv (", true},
    {"global_visual_sensor #***ERROR*** invalide message(#) ", true},
};

bool matches(const std::string& line, const char* pattern)
{
    std::string::size_type i = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == '$' && p[1] == '\0') {
            return i == line.size();
        }
        if (*p == '#') {
            const std::string::size_type digits = i;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
                ++i;
            }
            if (i == digits) {
                return false;
            }
        }
        else if (i >= line.size() || line[i++] != *p) {
            return false;
        }
    }
    return true;
}

// The lines that are none of the forms, nor the continuation of a message a form echoes.
std::vector<std::string> unexpectedLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> unexpected;
    bool in_echo = false;
    for (const std::string& line : lines) {
        const Form* form = nullptr;
        for (const Form& f : TRAINER_ERR_FORMS) {
            if (matches(line, f.pattern)) {
                form = &f;
                break;
            }
        }
        if (form) {
            in_echo = form->echoes;
        }
        else if (!in_echo) {
            unexpected.push_back(line.substr(0, 120));
        }
    }
    return unexpected;
}

long countMatching(const std::vector<std::string>& lines, const char* pattern)
{
    long n = 0;
    for (const std::string& line : lines) {
        n += matches(line, pattern) ? 1 : 0;
    }
    return n;
}

// A number of the simulator's faults line: "dropped", "garbage", ...
long faultCount(const std::string& summary, const std::string& name)
{
    const std::string::size_type at = summary.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atol(summary.c_str() + at + name.size() + 2);
}

/*
  The trainer ended by itself, cleanly, and said nothing it should not have. The referee's time
  over is one datagram: where the faults may lose one (dropped, or held back for reordering as
  the simulator stops), the trainer may end on the silence after it instead, which with the ear
  on it must take for a lost server (status 3, one line).
*/
void expectCleanEnd(const Outcome& run, const std::string& what, bool end_may_be_lost = false)
{
    if (end_may_be_lost && run.status == 3) {
        EXPECT_EQ(1, countMatching(run.err, "trainer: ***ERROR*** the server fell silent at cycle "
                                            "# before the end of the match$"))
            << what;
    }
    else {
        EXPECT_EQ(0, run.status) << what;
    }
    ASSERT_FALSE(run.err.empty()) << what;
    EXPECT_EQ("trainer: finished.", run.err.back()) << what;
    const std::vector<std::string> unexpected = unexpectedLines(run.err);
    EXPECT_TRUE(unexpected.empty()) << what << ": " << unexpected.size() << " unexpected, first ["
                                    << (unexpected.empty() ? "" : unexpected[0]) << "]";
}

// The server went quiet mid-match: with the ear on the trainer knows the match had not ended,
// says so once and ends with status 3, and said nothing else it should not have.
void expectLostServer(const Outcome& run, const std::string& what)
{
    EXPECT_EQ(3, run.status) << what;
    ASSERT_FALSE(run.err.empty()) << what;
    EXPECT_EQ("trainer: finished.", run.err.back()) << what;
    EXPECT_EQ(1, countMatching(run.err, "trainer: ***ERROR*** the server fell silent at cycle # "
                                        "before the end of the match$"))
        << what;
    const std::vector<std::string> unexpected = unexpectedLines(run.err);
    EXPECT_TRUE(unexpected.empty()) << what << ": " << unexpected.size() << " unexpected, first ["
                                    << (unexpected.empty() ? "" : unexpected[0]) << "]";
}

// The faults may lose a datagram of the simulator's: a drop, or a datagram held back.
bool mayLoseDatagrams(const std::vector<std::string>& faults)
{
    return std::find(faults.begin(), faults.end(), "--drop") != faults.end() ||
           std::find(faults.begin(), faults.end(), "--reorder") != faults.end();
}

class WireFaultsTest : public e2e::ProgramsTest
{};

TEST_F(WireFaultsTest, TheDrillGoesOnThroughLostRepeatedAndReorderedDatagrams)
{
    const Outcome clean = runMatch({});
    expectCleanEnd(clean, "no faults");
    // the steps depend on how long the synchronous waits ran out while the clock stood still
    EXPECT_TRUE(startsWith(clean.sim_end, "sim_server: stopped (time_over) after ") &&
                clean.sim_end.size() > 13 &&
                clean.sim_end.compare(clean.sim_end.size() - 13, 13, " at cycle 400") == 0)
        << clean.sim_end;
    EXPECT_EQ("", clean.sim_summary) << "a faults line without a fault option";
    ASSERT_GE(clean.episodes, 15);

    struct Case
    {
        std::vector<std::string> faults;
        const char* counted;
    };
    const Case cases[] = {
        {{"--drop", "0.05"}, "dropped"},
        {{"--duplicate", "0.05"}, "duplicated"},
        {{"--duplicate", "0.2"}, "duplicated"},
        {{"--reorder", "0.05"}, "reordered"},
        {{"--reorder", "0.2"}, "reordered"},
        {{"--drop", "0.05", "--duplicate", "0.05", "--reorder", "0.05"}, "dropped"},
    };
    for (const Case& c : cases) {
        const std::string what = joined(c.faults);
        const Outcome run = runMatch(c.faults);
        expectCleanEnd(run, what, mayLoseDatagrams(c.faults));
        EXPECT_GT(faultCount(run.sim_summary, c.counted), 0) << what << ": " << run.sim_summary;
        EXPECT_TRUE(startsWith(run.sim_end, "sim_server: stopped (time_over) ")) << what;
        // A lost message costs a cycle or an episode here and there, never the drill.
        EXPECT_GE(run.episodes * 10, clean.episodes * 6)
            << what << ": " << run.episodes << " of " << clean.episodes;
    }
}

// With this seed the first "(eye on)" is among the lost datagrams: the trainer must ask again,
// or it never sees a view, never starts the clock and the match never ends.
TEST_F(WireFaultsTest, ALostEyeRequestIsAskedForAgain)
{
    const Outcome run = runMatch({"--drop", "0.3", "--seed", "5"});
    expectCleanEnd(run, "drop 0.3", true);
    EXPECT_TRUE(startsWith(run.sim_end, "sim_server: stopped (time_over) ")) << run.sim_end;
    EXPECT_GT(run.episodes, 0);
}

TEST_F(WireFaultsTest, GarbageOfEveryKindIsReportedAndTheMatchRunsToItsEnd)
{
    const Outcome clean = runMatch({});
    ASSERT_GE(clean.episodes, 15);

    struct Case
    {
        const char* kinds;
        const char* report; //!< one line of this form per garbage datagram; null: no count
    };
    const Case cases[] = {
        {"random", "trainer:[#, #] received unsupported Message : ["},
        {"truncated", nullptr},
        {"oversized", nullptr},
        // without compression the compressed bytes are read as text
        {"corrupt-z", "trainer:[#, #] received unsupported Message : ["},
        {"random,truncated,oversized,corrupt-z", nullptr},
    };
    for (const Case& c : cases) {
        const Outcome run = runMatch({"--garbage", "0.2", "--garbage-kinds", c.kinds});
        expectCleanEnd(run, c.kinds);
        EXPECT_TRUE(startsWith(run.sim_end, "sim_server: stopped (time_over) ")) << c.kinds;
        const long garbage = faultCount(run.sim_summary, "garbage");
        EXPECT_GT(garbage, 20) << c.kinds << ": " << run.sim_summary;
        if (c.report) {
            // The garbage that may follow the referee's time_over can arrive after the trainer
            // has left: one datagram at most.
            const long reported = countMatching(run.err, c.report);
            EXPECT_LE(reported, garbage) << c.kinds;
            EXPECT_GE(reported, garbage - 1) << c.kinds;
        }
        EXPECT_GE(run.episodes * 10, clean.episodes * 6)
            << c.kinds << ": " << run.episodes << " of " << clean.episodes;
    }

    // Views of 8192 bytes and more: the longer ones are reported as cut.
    const Outcome big = runMatch({"--garbage", "1", "--garbage-kinds", "oversized"});
    expectCleanEnd(big, "oversized only");
    const long cut =
        countMatching(big.err, "***WARNING*** BasicSocket::receiveDatagramPacket() datagram of "
                               "# bytes cut to 8192 bytes.$");
    const long garbage = faultCount(big.sim_summary, "garbage");
    EXPECT_GT(cut, garbage / 2) << big.sim_summary;
    EXPECT_LT(cut, garbage) << "a third are exactly 8192 bytes: " << big.sim_summary;
}

TEST_F(WireFaultsTest, CompressedExchangeSurvivesCorruptStreamsAndLoss)
{
    const Outcome clean = runMatch({});
    ASSERT_GE(clean.episodes, 15);

    const Outcome run =
        runMatch({"--garbage", "0.2", "--garbage-kinds", "corrupt-z,truncated", "--drop", "0.05"},
                 {"--compression", "6"});
    expectCleanEnd(run, "compression", true);
    EXPECT_EQ(1, countMatching(run.err, "trainer: [#, #] set compression level 6$"));
    EXPECT_GT(countMatching(run.err, "***ERROR*** GZDecompressor::decompress() "), 20);
    EXPECT_GT(faultCount(run.sim_summary, "garbage"), 20) << run.sim_summary;
    EXPECT_GE(run.episodes * 10, clean.episodes * 6) << run.episodes << " of " << clean.episodes;
}

// The simulator loses its reply to the compression request, for certain, and compresses from
// then on: the trainer takes the first compressed message as the reply, and the match runs to
// its end compressed, also with loss on top.
TEST_F(WireFaultsTest, ALostCompressionReplyIsTakenFromTheFirstCompressedMessage)
{
    const Outcome clean = runMatch({});
    ASSERT_GE(clean.episodes, 15);

    const std::vector<std::string> cases[] = {
        {"--drop-first", "(ok compression"},
        {"--drop-first", "(ok compression", "--drop", "0.05"},
    };
    for (const std::vector<std::string>& faults : cases) {
        const std::string what = joined(faults);
        const Outcome run = runMatch(faults, {"--compression", "6"});
        expectCleanEnd(run, what, mayLoseDatagrams(faults));
        EXPECT_TRUE(startsWith(run.sim_end, "sim_server: stopped (time_over) ")) << what;
        EXPECT_EQ(1, countMatching(run.err, "trainer: [#, #] set compression level 6 (a compressed "
                                            "message came before the confirmation)$"))
            << what;
        EXPECT_EQ(0, countMatching(run.err, "trainer: [#, #] set compression level 6$")) << what;
        EXPECT_EQ(0, countMatching(run.err, "trainer:[#, #] received unsupported Message : ["))
            << what;
        EXPECT_GE(faultCount(run.sim_summary, "dropped"), 1) << what << ": " << run.sim_summary;
        EXPECT_GE(run.episodes * 10, clean.episodes * 6)
            << what << ": " << run.episodes << " of " << clean.episodes;
    }
}

TEST_F(WireFaultsTest, ASilentServerEndsTheTrainerOnlyWhenSilentLongerThanTheWait)
{
    const long wait_msec = SERVER_WAIT_SECONDS * 1000L;

    // Shorter than the wait: the trainer waits it out and plays to the end.
    const Outcome brief = runMatch({"--pause-at", "100", "--pause-seconds", "0.5"});
    expectCleanEnd(brief, "brief pause");
    EXPECT_TRUE(startsWith(brief.sim_end, "sim_server: stopped (time_over) ")) << brief.sim_end;
    EXPECT_GE(brief.msec, 500);
    EXPECT_GE(brief.episodes, 15);

    // Longer: the trainer gives up after the wait, a server lost before the match's end; the
    // simulator, back from its pause, finds the trainer gone and stops on its own silence, not
    // on the pause's.
    const Outcome long_pause = runMatch({"--pause-at", "100", "--pause-seconds", "3"});
    expectLostServer(long_pause, "long pause");
    EXPECT_GT(long_pause.msec, wait_msec);
    EXPECT_LT(long_pause.msec, wait_msec + 5000) << "the trainer outlived the wait";
    EXPECT_TRUE(startsWith(long_pause.sim_end, "sim_server: stopped (idle trainer) after "))
        << long_pause.sim_end;
    EXPECT_EQ(std::string::npos, long_pause.sim_end.find("at cycle 100"))
        << "the simulator went on after the pause: " << long_pause.sim_end;
}

TEST_F(WireFaultsTest, ARestartedServerEndsTheTrainerAndTakesANewOne)
{
    // idle long enough for the forgotten trainer to give up before the next one comes
    Simulator sim({"--restart-at", "100", "--idle-exit-seconds", "5"}, "300");
    ASSERT_GT(sim.port, 0) << "sim_server did not start";

    Outcome first;
    const SteadyClock::time_point start = SteadyClock::now();
    {
        TrainerProcess trainer(trainerProgram(), trainerArgs(sim.port, {}));
        collectTrainer(trainer, start, &first);
    }
    expectLostServer(first, "forgotten trainer");
    EXPECT_GT(first.msec, SERVER_WAIT_SECONDS * 1000L);
    EXPECT_LT(first.msec, SERVER_WAIT_SECONDS * 1000L + 5000) << "the trainer outlived the wait";

    // The registration port still answers: a new trainer plays the new match to its end.
    Outcome second;
    {
        TrainerProcess trainer(trainerProgram(), trainerArgs(sim.port, {}));
        collectTrainer(trainer, SteadyClock::now(), &second);
    }
    expectCleanEnd(second, "new trainer");
    collectSimulator(sim, &second);
    EXPECT_EQ("sim_server: stopped (time_over) after 311 steps at cycle 300", second.sim_end);
    EXPECT_GE(second.episodes, 10);
}

TEST_F(WireFaultsTest, OversizedGarbageIsAViewOfTheReceiveBufferSizeOrLonger)
{
    Simulator sim({"--garbage", "1", "--garbage-kinds", "oversized"});
    ASSERT_GT(sim.port, 0) << "sim_server did not start";
    // a plain peer, to look at the garbage itself
    e2e::StandInClient peer(sim.port);
    peer.send("(init (version 13))");
    peer.send("(eye on)");

    long at_limit = 0;
    long over = 0;
    for (int i = 0; i < 400 && over + at_limit < 60; ++i) {
        std::string datagram;
        peer.receive(datagram, 2000);
        ASSERT_FALSE(datagram.empty()) << "the simulator fell silent";
        if (datagram == std::string("(think)", 8)) {
            peer.send("(done)");
        }
        if (datagram.size() < 8192) {
            continue;
        }
        EXPECT_TRUE(startsWith(datagram, "(see_global ")) << datagram.substr(0, 40);
        EXPECT_EQ(')', datagram.back());
        EXPECT_LE(datagram.size(), 60000u);
        (datagram.size() == 8192 ? at_limit : over) += 1;
    }
    EXPECT_GT(at_limit, 5);
    EXPECT_GT(over, 20);
}

TEST_F(WireFaultsTest, BadFaultOptionsAreRefused)
{
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--drop", "1.5"}, "sim_server: bad value '1.5' for --drop (see --help)"},
        {{"--reorder", "-0.1"}, "sim_server: bad value '-0.1' for --reorder (see --help)"},
        {{"--duplicate", "nan"}, "sim_server: bad value 'nan' for --duplicate (see --help)"},
        {{"--garbage", "0.1", "--garbage-kinds", "random,bits"},
         "sim_server: bad value 'random,bits' for --garbage-kinds (see --help)"},
        {{"--garbage", "0.1", "--garbage-kinds", ""},
         "sim_server: bad value '' for --garbage-kinds (see --help)"},
        {{"--garbage-kinds", "random"}, "sim_server: --garbage-kinds needs --garbage (see --help)"},
        {{"--pause-at", "10"},
         "sim_server: --pause-at and --pause-seconds go together (see --help)"},
        {{"--pause-at", "10", "--pause-seconds", "0"},
         "sim_server: bad value '0' for --pause-seconds (see --help)"},
        {{"--restart-at", "-1"}, "sim_server: bad value '-1' for --restart-at (see --help)"},
        {{"--drop-first", ""}, "sim_server: bad value '' for --drop-first (see --help)"},
    };
    for (const auto& c : cases) {
        TrainerProcess sim(simProgram(), c.first);
        ASSERT_TRUE(sim.wait(RUN_BOUND_MSEC)) << joined(c.first);
        EXPECT_EQ(2, sim.exitStatus()) << joined(c.first);
        EXPECT_EQ(std::vector<std::string>{c.second}, sim.errLines()) << joined(c.first);
    }
}

} // namespace
