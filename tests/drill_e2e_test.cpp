// The drill's results end to end: sample_trainer and the stand-in simulator sim_server as child
// processes on loopback, every wait bounded, every child killed when its test ends.

#include "e2e/drill_match.h"
#include "e2e/programs.h"
#include "e2e/stand_in.h"
#include "e2e/trainer_process.h"
#include "loopback_peer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using brela_test::countOf;
using brela_test::splitLines;
using brela_test::startsWith;
using brela_test::TempDir;
using e2e::TrainerProcess;
using e2e::trainerProgram;
using e2e::waitUntil;

namespace {

// Runs the sample trainer as a child process and judges it only by what it leaves behind: its exit
// status, its two output streams and the episode log on disk. Tests that need a match start a
// Simulator first, pass its port through trainerArgs, wait for the trainer to end and then read
// the results. runSeeded packs that sequence for runs that are compared with each other, and
// wholeRows turns a log into rows after checking that none is cut short. Two tests play no match:
// one gives bad option values against a silent port, the other asks for the help text.
const int EXIT_WAIT_MSEC = 30000;

// Keeps the order and the duplicates of the input, so the results of two runs can be compared with
// == command for command. No match gives an empty vector, which the tests also use to show that
// something was not printed.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (startsWith(line, prefix)) {
            found.push_back(line);
        }
    }
    return found;
}

// sim_server on a free port of its choosing, its clock driven by the trainer's "(done)".
struct Simulator : e2e::StandIn
{
    // Port 0 lets the system pick a free port, to be read back from the port member before a
    // trainer is started. The team name has to agree with the one trainerArgs gives the trainer.
    explicit Simulator(unsigned seed)
        : StandIn({"--port", "0", "--synch", "--seed", std::to_string(seed), "--left-team",
                   "LeftTeam", "--idle-exit-seconds", "3"})
    {}
};

std::vector<std::string> trainerArgs(int port, const std::vector<std::string>& more)
{
    // The e2e:: qualifier is needed: without it the call would find this function itself and
    // recurse without end.
    return e2e::trainerArgs(port, e2e::withArgs({"-t", "LeftTeam"}, more));
}

// The rows of an episode log, checked to be whole: the header, then rows of 12 fields, each
// with its line end, numbered from 1.
std::vector<std::string> wholeRows(const std::string& text)
{
    EXPECT_FALSE(text.empty());
    // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros need a function
    // returning void. The code therefore goes on after a failure, and the test for empty text
    // keeps back() from being called on an empty string.
    EXPECT_EQ('\n', text.empty() ? '\0' : text.back()) << "the last row is cut short";
    std::vector<std::string> rows = splitLines(text);
    EXPECT_FALSE(rows.empty());
    // Without this return, front() and erase() below would act on an empty vector, which is
    // undefined behaviour.
    if (rows.empty()) {
        return rows;
    }
    EXPECT_EQ("episode,reset_cycle,launch_cycle,spot_x,spot_y,speed,offset_deg,reach_cycle,"
              "cycles_to_reach,reached_side,reached_unum,targeted",
              rows.front());
    // With the header gone, index i holds episode i + 1, which the numbering check below relies
    // on.
    rows.erase(rows.begin());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(11, std::count(rows[i].begin(), rows[i].end(), ',')) << rows[i];
        // The comma belongs to the prefix: at i = 0 the row must start with "1,", so a row
        // numbered 10 or 12 cannot pass for the first.
        EXPECT_TRUE(startsWith(rows[i], std::to_string(i + 1) + ",")) << rows[i];
    }
    return rows;
}

// gtest builds a new fixture object for each test, so M_dir is not shared and tests can pick the
// same file names without meeting each other's logs.
class DrillE2ETest : public e2e::ProgramsTest
{
protected:
    TempDir M_dir;
};

// What one run leaves, copied out so that it outlives the processes. The log is kept as raw text,
// so comparing two runs also covers number formatting and line ends.
struct SeededRun
{
    int status;
    std::string csv;
    std::vector<std::string> commands;
    std::vector<std::string> err;
};

// Six episodes of a seeded drill; more: further trainer options.
SeededRun runSeeded(const std::string& csv_path, unsigned seed,
                    const std::vector<std::string>& more = {})
{
    SeededRun run;
    // The simulator's seed is the same for each call, so two runs with equal options can differ
    // only through the trainer's seed.
    Simulator sim(20240611);
    EXPECT_GT(sim.port, 0) << "sim_server did not start";
    std::vector<std::string> args = trainerArgs(
        sim.port, {"--seed", std::to_string(seed), "--episode-log", csv_path, "--episodes", "6"});
    args.insert(args.end(), more.begin(), more.end());
    TrainerProcess trainer(trainerProgram(), args);
    // The run ends by itself because of its episode count. Status, log and output are read only
    // after this wait, when the trainer can add nothing more to them.
    EXPECT_TRUE(trainer.wait(EXIT_WAIT_MSEC)) << "the trainer did not end by itself";
    run.status = trainer.exitStatus();
    run.csv = brela_test::fileContents(csv_path);
    run.commands = linesStartingWith(trainer.outLines(), "OK send command [");
    run.err = trainer.errLines();
    return run;
}

TEST_F(DrillE2ETest, SeededRunsAgainstASeededSimulatorRepeatCommandForCommand)
{
    const SeededRun first = runSeeded(M_dir.file("first.csv"), 77);
    const SeededRun second = runSeeded(M_dir.file("second.csv"), 77);
    // Runs within the same second would share a seed taken from the clock: another seed must
    // make another run.
    const SeededRun other = runSeeded(M_dir.file("other.csv"), 78);

    EXPECT_EQ(0, first.status);
    const std::vector<std::string> rows = wholeRows(first.csv);
    ASSERT_EQ(6u, rows.size()) << first.csv;
    // A field with no value is written as "none", so its absence from the whole row shows that the
    // episode was launched and reached.
    for (const std::string& row : rows) {
        EXPECT_EQ(std::string::npos, row.find("none")) << "every episode was finished: " << row;
    }
    const std::vector<std::string> summary = linesStartingWith(first.err, "trainer: drill summary");
    ASSERT_EQ(2u, summary.size());
    EXPECT_TRUE(
        startsWith(summary[0], "trainer: drill summary: episodes 6 (6 launched), reached 6, "))
        << summary[0];
    ASSERT_FALSE(first.err.empty());
    EXPECT_EQ("trainer: finished.", first.err.back());

    EXPECT_EQ(first.csv, second.csv);
    EXPECT_EQ(first.commands, second.commands);
    EXPECT_EQ(0, second.status);
    // These two guard the equalities above: if the trainer ignored its seed, first and second
    // would still agree, but so would other.
    EXPECT_NE(first.csv, other.csv);
    EXPECT_NE(first.commands, other.commands);
}

// Below version 7 the views come as "(see ...)", with each player's angles before its
// velocity, and no parameter messages: the drill must still see who reaches the ball.
TEST_F(DrillE2ETest, AVersion6TrainerRunsItsDrillOnTheOlderViews)
{
    const SeededRun run = runSeeded(M_dir.file("v6.csv"), 77, {"--version", "6"});

    EXPECT_EQ(0, run.status);
    ASSERT_FALSE(run.commands.empty());
    // The first command shows that the option took effect; otherwise the test could pass on the
    // newer views.
    EXPECT_EQ("OK send command [(init (version 6))]", run.commands.front());
    const std::vector<std::string> rows = wholeRows(run.csv);
    ASSERT_EQ(6u, rows.size()) << run.csv;
    for (const std::string& row : rows) {
        // reset, launched and reached: no field is missing
        EXPECT_EQ(std::string::npos, row.find("none")) << row;
    }
    const std::vector<std::string> summary = linesStartingWith(run.err, "trainer: drill summary");
    ASSERT_EQ(2u, summary.size());
    EXPECT_TRUE(
        startsWith(summary[0], "trainer: drill summary: episodes 6 (6 launched), reached 6, "))
        << summary[0];
    // every view was read: nothing unsupported, and no report from the sensor
    for (const std::string& line : run.err) {
        EXPECT_TRUE(startsWith(line, "trainer: ")) << line;
        EXPECT_EQ(std::string::npos, line.find("unsupported Message")) << line;
    }
}

// No episode count is given, so the run goes on until the signal stops it. SIGKILL cannot be
// caught and leaves the trainer no chance to write anything more, so what is found afterwards was
// already in the file. SIGINT is handled: the run closes its log, prints its summary and exits
// with 1.
TEST_F(DrillE2ETest, AKilledRunKeepsEveryFinishedEpisode)
{
    struct Case
    {
        int signal;
        int status; // -1: did not exit by itself
    };
    const Case cases[] = {{SIGKILL, -1}, {SIGINT, 1}};
    for (const Case& c : cases) {
        // One file for each signal, such as killed9.csv and killed2.csv on Linux. With a shared
        // name, rows left by the first case could satisfy the wait below before the second run had
        // written its own.
        const std::string csv = M_dir.file("killed" + std::to_string(c.signal) + ".csv");
        Simulator sim(5);
        ASSERT_GT(sim.port, 0) << "sim_server did not start";
        TrainerProcess trainer(trainerProgram(), trainerArgs(sim.port, {"--episode-log", csv}));
        // Four lines are the header and three episodes. The file is polled while the trainer runs,
        // which also shows that rows reach it during the run and not just at its end.
        ASSERT_TRUE(waitUntil(
            [&csv] { return splitLines(brela_test::fileContents(csv)).size() >= 4; }, 20000))
            << "no three episodes written: " << brela_test::fileContents(csv);

        trainer.signal(c.signal);
        ASSERT_TRUE(trainer.wait(5000)) << "signal " << c.signal;
        EXPECT_EQ(c.status, trainer.exitStatus()) << "signal " << c.signal;

        const std::vector<std::string> rows = wholeRows(brela_test::fileContents(csv));
        ASSERT_GE(rows.size(), 3u) << "signal " << c.signal;
        // The last row is left out because it may be the episode the signal interrupted. With
        // three rows, indexes 0 and 1 are checked.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            EXPECT_EQ(std::string::npos, rows[i].find(",none,")) << rows[i];
        }
        const std::vector<std::string> err = trainer.errLines();
        if (c.signal == SIGINT) {
            // The episode under way when the run ended is kept too, with nobody reaching it.
            EXPECT_NE(std::string::npos, rows.back().find(",none,none,no")) << rows.back();
            const std::vector<std::string> summary =
                linesStartingWith(err, "trainer: drill summary: episodes ");
            ASSERT_EQ(1u, summary.size());
            // The summary must count the interrupted episode as well: a log of four rows needs
            // "episodes 4 (".
            EXPECT_TRUE(startsWith(summary[0], "trainer: drill summary: episodes " +
                                                   std::to_string(rows.size()) + " ("))
                << summary[0];
            ASSERT_FALSE(err.empty());
            EXPECT_EQ("trainer: finished.", err.back());
        }
        else {
            EXPECT_TRUE(linesStartingWith(err, "trainer: drill summary").empty());
        }
    }
}

// The expected report is not spelled out. A bad value for one of the trainer's own options is
// reported first, then its name, value and range are swapped for those of the drill option, and
// the whole error output must match line by line.
TEST_F(DrillE2ETest, ABadValueStopsTheRunLikeAnyOtherOption)
{
    const LoopbackPeer silent; // a local UDP port that nobody answers on
    ASSERT_GT(silent.port(), 0);

    // An option of the trainer's own, rejected the same way, is the reference.
    const auto reportOf = [&silent](const std::string& name, const std::string& value) {
        TrainerProcess trainer(trainerProgram(),
                               {"--host", "127.0.0.1", "--port", std::to_string(silent.port()),
                                "--server_wait_seconds", "1", "--" + name, value});
        EXPECT_TRUE(trainer.wait(EXIT_WAIT_MSEC)) << name;
        EXPECT_EQ(1, trainer.exitStatus()) << name;
        std::vector<std::string> err = trainer.errLines();
        EXPECT_EQ(0, countOf(err, "trainer: send init")) << "the run went on: " << name;
        EXPECT_TRUE(linesStartingWith(err, "trainer: drill summary").empty()) << name;
        return err;
    };
    const std::vector<std::string> reference = reportOf("compression", "many");
    // Pins the reference down first. Without it, two runs that both printed nothing useful would
    // compare as equal.
    ASSERT_EQ(1, countOf(reference, "***ERROR*** CmdLineParser. Invalid value. "
                                    "name=[compression] value=[many]"));

    // The last value is 2^32, one above the largest that fits the range 0 to 4294967295.
    const std::pair<const char*, const char*> cases[] = {
        {"episodes", "many"}, {"episodes", "-2"}, {"seed", "many"}, {"seed", "4294967296"}};
    for (const auto& c : cases) {
        const std::string name = c.first;
        const std::string value = c.second;
        std::vector<std::string> expected;
        for (const std::string& line : reference) {
            std::string l = line;
            const auto replace = [&l](const std::string& from, const std::string& to) {
                const std::string::size_type pos = l.find(from);
                // A line without the text stays as it is, so the same replacements can be run over
                // each line of the report.
                if (pos != std::string::npos) {
                    l.replace(pos, from.size(), to);
                }
            };
            replace("[many]", "[" + value + "]");
            // The brackets keep the replacements apart: "[compression]" does not occur inside
            // "[--compression]", so each form needs its own call. For the last case,
            // "name=[compression] value=[many]" becomes "name=[seed] value=[4294967296]".
            replace("[compression]", "[" + name + "]");
            replace("[--compression]", "[--" + name + "]");
            replace("from -1 to 9", "from 0 to 4294967295");
            expected.push_back(l);
        }
        EXPECT_EQ(expected, reportOf(name, value)) << name << " " << value;
    }
}

// The drill's options are read from the configuration file like the trainer's own.
TEST_F(DrillE2ETest, DrillOptionsComeFromTheConfigurationFileToo)
{
    const std::string csv = M_dir.file("from_file.csv");
    const std::string conf = M_dir.file("drill.conf");
    // The three settings use three separators, a colon, an equals sign and a blank, below a
    // comment line. The temporary stream is destroyed at the end of the statement, so the file is
    // complete before the trainer starts.
    std::ofstream(conf) << "# the drill\nseed : 77\nepisode-log = " << csv << "\nepisodes 2\n";
    // This must be the simulator seed that runSeeded uses, or the rows compared at the end would
    // come from different matches.
    Simulator sim(20240611);
    ASSERT_GT(sim.port, 0) << "sim_server did not start";
    TrainerProcess trainer(trainerProgram(), trainerArgs(sim.port, {"--trainer-config", conf}));
    ASSERT_TRUE(trainer.wait(EXIT_WAIT_MSEC)) << "the run did not end after its episodes";
    EXPECT_EQ(0, trainer.exitStatus());
    EXPECT_EQ(2u, wholeRows(brela_test::fileContents(csv)).size());
    const std::vector<std::string> summary =
        linesStartingWith(trainer.errLines(), "trainer: drill summary: episodes 2 (2 launched), ");
    EXPECT_EQ(1u, summary.size()) << trainer.err();
    // the same seed on the command line makes the same run
    const SeededRun seeded = runSeeded(M_dir.file("from_cmd.csv"), 77);
    EXPECT_EQ(wholeRows(seeded.csv).size(), 6u);
    const std::vector<std::string> file_rows = wholeRows(brela_test::fileContents(csv));
    const std::vector<std::string> cmd_rows = wholeRows(seeded.csv);
    // Keeps begin() + 2 within the vector. The run from the command line has six episodes and the
    // one from the file two, so only the first two rows can be compared.
    ASSERT_GE(cmd_rows.size(), 2u);
    EXPECT_EQ(file_rows, std::vector<std::string>(cmd_rows.begin(), cmd_rows.begin() + 2));
}

TEST_F(DrillE2ETest, HelpListsTheDrillOptionsAfterTheScenariosOwn)
{
    TrainerProcess trainer(trainerProgram(), {"--help"});
    ASSERT_TRUE(trainer.wait(EXIT_WAIT_MSEC));
    EXPECT_EQ(1, trainer.exitStatus());
    const std::string out = trainer.out();
    const std::string::size_type trainer_options = out.find("\n Trainer options:\n");
    const std::string::size_type drill =
        out.find("\n\n\n Drill options:\n  --seed <Value> (=clock) ");
    // Both positions must be real before they are used: npos is the largest value of its type, so
    // a missing drill section would pass the order check below.
    ASSERT_NE(std::string::npos, trainer_options) << out;
    ASSERT_NE(std::string::npos, drill) << out;
    EXPECT_LT(trainer_options, drill);
    // The search starts at the drill heading, so an option of the same name listed earlier would
    // not count.
    EXPECT_NE(std::string::npos, out.find("\n  --episode-log <Value> (=\"\") ", drill));
    EXPECT_NE(std::string::npos, out.find("\n  --episodes <Value> (=0) ", drill));
}

// A run asked for its episodes and unable to keep them is refused before the session: a
// script must not take a run without its log for a good one.
TEST_F(DrillE2ETest, AnEpisodeLogThatCannotBeOpenedRefusesTheRun)
{
    // A simulator is listening, so the refusal cannot be put down to a server that does not
    // answer.
    Simulator sim(9);
    ASSERT_GT(sim.port, 0) << "sim_server did not start";
    // The program's own drill and a drill from a file must both refuse, with the same message.
    const std::vector<std::vector<std::string>> drills = {
        {}, {"--drill", e2e::drillFile("intercept.toml")}};
    for (const std::vector<std::string>& drill : drills) {
        SCOPED_TRACE(drill.empty() ? "the program's own drill" : drill[1]);
        std::vector<std::string> more = {"--episode-log", "/nonexistent-folder/episodes.csv",
                                         "--episodes", "2"};
        more.insert(more.end(), drill.begin(), drill.end());
        TrainerProcess trainer(trainerProgram(), trainerArgs(sim.port, more));
        ASSERT_TRUE(trainer.wait(EXIT_WAIT_MSEC));
        EXPECT_EQ(1, trainer.exitStatus());

        const std::vector<std::string> err = trainer.errLines();
        EXPECT_EQ(1u, linesStartingWith(err, "trainer: ***ERROR***").size());
        EXPECT_EQ(1, countOf(err, "trainer: ***ERROR*** cannot open the episode log "
                                  "[/nonexistent-folder/episodes.csv]: No such file or directory"))
            << (err.empty() ? std::string() : err.back());
        EXPECT_TRUE(linesStartingWith(err, "trainer: drill summary").empty());
        EXPECT_TRUE(linesStartingWith(trainer.outLines(), "OK send command").empty())
            << "nothing is sent";
    }
}

} // namespace
