// A match of the stand-in simulator against a trainer program playing a drill, as the drill
// layer's end-to-end tests run it: the project's drill files, the rows of an episode log, and one
// run of both programs with what a test reads of it afterwards. Every wait bounded, every child
// killed when the run ends.

#ifndef BRELA_TESTS_E2E_DRILL_MATCH_H
#define BRELA_TESTS_E2E_DRILL_MATCH_H

#include "../test_support.h"
#include "programs.h"
#include "stand_in.h"
#include "trainer_process.h"
#include "udp_tap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

//! the bound on one program's run: a match of the sanitizer build takes a while
constexpr int RUN_WAIT_MSEC = 120000;

#ifdef BRELA_DRILLS_DIR
//! a file of the project's drills folder
inline std::string drillFile(const std::string& name)
{
    return std::string(BRELA_DRILLS_DIR) + "/" + name;
}
#endif

//! the fields of a row of an episode log, whose fields hold no comma
inline std::vector<std::string> csvFields(const std::string& row)
{
    std::vector<std::string> fields;
    std::istringstream in(row);
    std::string field;
    while (std::getline(in, field, ',')) {
        fields.push_back(field);
    }
    return fields;
}

//! a row of an episode log; the accessors read a drill's
struct EpisodeRow
{
    std::string text;
    std::vector<std::string> f; //!< drill,episode,setup_cycle,launch_cycle,end_cycle,...

    const std::string& outcome() const { return f.at(6); }
    long setup() const { return std::stol(f.at(2)); }
    //! -1 for an episode still open at the end of the run
    long end() const { return f.at(4) == "none" ? -1 : std::stol(f.at(4)); }
};

struct MatchRun
{
    int trainer_status = -1;
    int sim_status = -1;
    std::string sim_err;
    std::vector<std::string> sim_log;
    std::vector<std::string> csv_lines; //!< the episode log as written, header and all
    std::vector<EpisodeRow> rows;       //!< the episode log's rows after its header
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::vector<Tapped> tapped; //!< with a tap: the exchange, in order
};

//! the stand-in's options for a match: a free port, a seed, a log, an end by itself; then more,
//! a later option winning
inline std::vector<std::string> standInArgs(const std::string& log,
                                            const std::vector<std::string>& more)
{
    return withArgs({"--port", "0", "--seed", "5", "--log", log, "--max-seconds", "100",
                     "--idle-exit-seconds", "3"},
                    more);
}

/*
  One match of the stand-in simulator (standInArgs with sim_args) against program with the
  stand-in's address and a server wait of two seconds, then args. episode_log names the episode log
  that args ask for: it is removed before the run, so that a run that writes none reads none, and
  read after it. With tap, the exchange between the two programs is recorded.
*/
inline MatchRun play(brela_test::TempDir& dir, const std::string& program,
                     const std::vector<std::string>& args, const std::vector<std::string>& sim_args,
                     const std::string& episode_log = std::string(), bool tap = false)
{
    MatchRun run;
    const std::string log = dir.file("sim.log");
    if (!episode_log.empty()) {
        std::remove(episode_log.c_str());
    }
    StandIn sim(standInArgs(log, sim_args));
    EXPECT_GT(sim.port, 0) << sim.process.err();
    std::unique_ptr<UdpTap> relay(tap ? new UdpTap(sim.port) : nullptr);

    TrainerProcess peer(program, trainerArgs(relay ? relay->port() : sim.port, args));
    EXPECT_TRUE(peer.wait(RUN_WAIT_MSEC)) << "the program did not end by itself";
    EXPECT_TRUE(sim.process.wait(RUN_WAIT_MSEC)) << "the simulator did not end";
    if (relay) {
        run.tapped = relay->stop();
    }
    run.trainer_status = peer.exitStatus();
    run.sim_status = sim.process.exitStatus();
    run.sim_err = sim.process.err();
    run.sim_log = brela_test::splitLines(brela_test::fileContents(log));
    std::remove(log.c_str());
    if (!episode_log.empty()) {
        run.csv_lines = brela_test::splitLines(brela_test::fileContents(episode_log));
        for (std::size_t i = 1; i < run.csv_lines.size(); ++i) {
            run.rows.push_back({run.csv_lines[i], csvFields(run.csv_lines[i])});
        }
    }
    run.out = peer.outLines();
    run.err = peer.errLines();
    return run;
}

} // namespace e2e

#endif
