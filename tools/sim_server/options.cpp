/*
 * Turns the command line into checked settings for the simulation server and prints the help text.
 * Small converters accept a value only when the whole text is valid and in range, and leave their
 * output alone otherwise. Parsing has two stages: a loop takes the arguments one by one, then the
 * checks that involve several options run on the final values, so options may come in any order.
 * What a drill file says about the sides is held back until after the loop, since team options win
 * over it wherever they stand. The settings are meant for use only after a result of RUN.
 */
#include "options.h"

#include <brela/drill/drill.h>
#include <brela/drill/drill_file.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace simserver {

namespace {

// Reads a whole decimal number between min and max, both included. Returns false without writing
// to out when the text is refused, so a caller can pass an option's own field and keep its earlier
// value.
bool toLong(const std::string& text, long min, long max, long* out)
{
    // For an empty text strtol converts nothing and leaves end at the terminating null, so without
    // this test "" would pass as 0.
    if (text.empty()) {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Trailing characters count as failure: for "12x" the conversion stops at the x and *end is
    // not the terminator. A number too large for long is caught by errno, as strtol then returns
    // the nearest limit, which might itself lie within the range.
    if (errno != 0 || *end != '\0' || value < min || value > max) {
        return false;
    }
    *out = value;
    return true;
}

// Takes a finite number from 0 to 1.0e6 and leaves out unchanged on refusal. Nothing here is tied
// to a unit, and the shoot distances go through it too.
bool toSeconds(const std::string& text, double* out)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also understands "inf" and "nan" and turns an overflow into infinity; isfinite
    // refuses all of these.
    if (*end != '\0' || !std::isfinite(value) || value < 0.0 || value > 1.0e6) {
        return false;
    }
    *out = value;
    return true;
}

// Names travel in messages between double quotes and in blank-separated commands.
bool validTeamName(const std::string& name)
{
    // At most 15 characters: a name of 16 is refused.
    if (name.empty() || name.size() > 15) {
        return false;
    }
    for (const char c : name) {
        // The ranges are spelled out, so the result does not depend on the locale and bytes
        // outside ASCII are refused along with quotes, blanks and parentheses.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Takes a chance from 0 to 1, both ends included, and leaves out unchanged on refusal.
bool toRate(const std::string& text, double* out)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The range test is written as a negated "inside" so that "nan" fails: both comparisons are
    // false for it, and the negation makes that a refusal. Written as value < 0.0 || value > 1.0
    // it would let nan through.
    if (*end != '\0' || !(value >= 0.0 && value <= 1.0)) {
        return false;
    }
    *out = value;
    return true;
}

// Notes which of a side's options stood on the command line. The values alone cannot tell: a
// goalkeeper given as 1 looks the same as the default of 1, yet only the given one must win over a
// drill.
struct SideGiven
{
    bool players = false;
    bool goalie = false;
};

//! players and goalkeeper of each side (left, right) that a drill needs
struct DrillMakeUp
{
    // Index 0 is left and 1 is right, as in the other members. After makeUpOf each list is sorted
    // and holds a number once.
    std::vector<int> unums[2];
    bool full[2] = {false, false}; //!< a parked side: a whole team
    // Stays 0, meaning no goalkeeper, on a side where the drill marks none.
    int goalie[2] = {0, 0};
};

// A side fields exactly the players the drill lists on it, or a whole team when the drill parks
// the others of that side: parking needs players to park.
DrillMakeUp makeUpOf(const brela::Drill& drill)
{
    DrillMakeUp m;
    for (const brela::PlayerPlacement& p : drill.players) {
        const int side = (p.player.side == brela::LEFT ? 0 : 1);
        m.unums[side].push_back(p.player.unum);
        // When several players of a side are marked, the last one in the drill's order stays.
        if (p.goalie) {
            m.goalie[side] = p.player.unum;
        }
    }
    // Parking only sets the flag; the numbers gathered above stay in the list, and parseOptions
    // ignores them for a side that is full.
    for (const brela::Parking& park : drill.parking) {
        m.full[park.side == brela::LEFT ? 0 : 1] = true;
    }
    // std::unique drops only neighbouring repeats, so the sort must come first: 7, 3, 7 becomes 3,
    // 7, 7 and then 3, 7.
    for (std::vector<int>& unums : m.unums) {
        std::sort(unums.begin(), unums.end());
        unums.erase(std::unique(unums.begin(), unums.end()), unums.end());
    }
    return m;
}

//! the side's players as the options have them: a list, or 1 to players
bool fields(int players, const std::vector<int>& unums, int unum)
{
    // An empty list means the range from 1 to players, so with players at 0 no number is on the
    // field. With a list, the count plays no part.
    if (unums.empty()) {
        return unum >= 1 && unum <= players;
    }
    return std::find(unums.begin(), unums.end(), unum) != unums.end();
}

} // namespace

// Fills opts from the arguments; an option that is not given leaves its field as the caller set
// it, apart from the sides' make-up when a drill is read. The first --help returns HELP at once,
// so later arguments are not looked at, but a mistake before it is still reported. The error text
// is set whenever the result is ERROR, and opts may by then hold some of the new values.
ParseResult parseOptions(int argc, const char* const* argv, Options& opts, std::string& error)
{
    bool kinds_given = false;
    bool drill_given = false;
    DrillMakeUp drill_makeup;
    SideGiven left_given;
    SideGiven right_given;
    // Starts at 1 because argv[0] is the program's name. The body advances i once more when an
    // option's value is the next argument.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;

        // Also refuses an empty argument and a single dash. A bare "--" gets past this and ends as
        // an unknown option.
        if (arg.compare(0, 2, "--") != 0) {
            error = "unexpected argument '" + arg + "'";
            return ParseResult::ERROR;
        }
        // Splits at the first '=' only, so "--drop-first=a=b" gives the value "a=b". With "--log="
        // the value is empty but counts as given, so the next argument is not taken for it; the
        // option's own test then refuses it.
        const std::string::size_type eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            has_value = true;
        }

        // The options without a value are handled before the lookup below, which would otherwise
        // go on to demand one. A form such as "--synch=1" is an error, not silently accepted.
        if (arg == "--help" || arg == "--synch" || arg == "--extra-time") {
            if (has_value) {
                error = "option " + arg + " takes no value";
                return ParseResult::ERROR;
            }
            if (arg == "--help") {
                return ParseResult::HELP;
            }
            (arg == "--synch" ? opts.synch : opts.extra_time) = true;
            continue;
        }

        // Each name here needs a branch in the chain below, except --restart-at, which the final
        // else takes without a test. A name added only to this list would therefore be stored as
        // the restart cycle.
        static const char* const S_valued[] = {
            "--port",          "--step-ms",      "--synch-timeout-ms", "--left-team",
            "--right-team",    "--left-players", "--right-players",    "--cycles",
            "--seed",          "--log",          "--max-seconds",      "--idle-exit-seconds",
            "--drop",          "--duplicate",    "--reorder",          "--garbage",
            "--garbage-kinds", "--pause-at",     "--pause-seconds",    "--restart-at",
            "--left-goalie",   "--right-goalie", "--drop-first",       "--drill",
            "--half-time",     "--die-at",       "--player-port",      "--left-shoot-distance",
            "--right-shoot-distance",
        };
        bool known = false;
        for (const char* name : S_valued) {
            known = known || arg == name;
        }
        // Checked before the value is fetched, so a misspelt last option is reported as unknown
        // and not as lacking a value.
        if (!known) {
            error = "unknown option '" + arg + "'";
            return ParseResult::ERROR;
        }
        if (!has_value) {
            // The next argument is taken whatever it looks like: in "--seed --synch" the seed's
            // value is "--synch", which ends in a bad value message and not in this one.
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return ParseResult::ERROR;
            }
            value = argv[++i];
        }

        // Stays 0 when toLong refuses the text. The branches that go through number store it
        // before ok is looked at, which works because the check after the chain then returns
        // ERROR.
        long number = 0;
        bool ok = true;
        // 0 is allowed for both ports and asks for a free one, as the help says.
        if (arg == "--port" || arg == "--player-port") {
            ok = toLong(value, 0, 65535, &number);
            (arg == "--port" ? opts.port : opts.player_port) = static_cast<int>(number);
        }
        else if (arg == "--step-ms") {
            ok = toLong(value, 1, 60000, &number);
            opts.step_ms = static_cast<int>(number);
        }
        else if (arg == "--synch-timeout-ms") {
            ok = toLong(value, 1, 600000, &number);
            opts.synch_timeout_ms = static_cast<int>(number);
        }
        else if (arg == "--left-team" || arg == "--right-team") {
            ok = validTeamName(value);
            (arg == "--left-team" ? opts.left_team : opts.right_team) = value;
        }
        else if (arg == "--left-players" || arg == "--right-players") {
            // 0 is valid and leaves the side empty. The flag set with it keeps a drill from
            // changing this side's players, even when the number equals the default.
            ok = toLong(value, 0, 11, &number);
            (arg == "--left-players" ? opts.left_players : opts.right_players) =
                static_cast<int>(number);
            (arg == "--left-players" ? left_given : right_given).players = true;
        }
        else if (arg == "--left-goalie" || arg == "--right-goalie") {
            // Only the range is checked here. Whether the number belongs to a player of the side
            // depends on options that may still follow, so that test waits until after the loop.
            ok = toLong(value, 0, 11, &number);
            (arg == "--left-goalie" ? opts.left_goalie : opts.right_goalie) =
                static_cast<int>(number);
            (arg == "--left-goalie" ? left_given : right_given).goalie = true;
        }
        else if (arg == "--left-shoot-distance" || arg == "--right-shoot-distance") {
            double metres = 0.0;
            // toSeconds alone would allow up to 1.0e6, hence the second limit: 120 passes and
            // 120.5 is refused.
            ok = toSeconds(value, &metres) && metres <= 120.0;
            (arg == "--left-shoot-distance" ? opts.left_shoot_distance
                                            : opts.right_shoot_distance) = metres;
        }
        else if (arg == "--drill") {
            brela::Drill drill;
            std::string drill_error;
            // The reader's own message goes out unchanged, as it can say more than the general
            // "bad value" text.
            if (!brela::readDrillFile(value, drill, drill_error)) {
                error = drill_error;
                return ParseResult::ERROR;
            }
            // Only the make-up is kept from the drill. With --drill given twice, the second
            // replaces the first as a whole; their players are not merged.
            drill_makeup = makeUpOf(drill);
            drill_given = true;
        }
        else if (arg == "--cycles") {
            ok = toLong(value, 1, 1000000000L, &number);
            opts.cycles = number;
        }
        else if (arg == "--half-time") {
            ok = toLong(value, 0, 1000000000L, &opts.half_time);
        }
        else if (arg == "--die-at") {
            ok = toLong(value, 1, 1000000000L, &opts.die_at);
        }
        else if (arg == "--seed") {
            // The upper limit is the largest value of 32 unsigned bits, so the cast loses nothing.
            ok = toLong(value, 0, 4294967295L, &number);
            opts.seed = static_cast<std::uint32_t>(number);
            // Needed because 0 is a valid seed and so cannot stand for "not given".
            opts.seed_given = true;
        }
        else if (arg == "--log") {
            ok = !value.empty();
            opts.log_path = value;
        }
        else if (arg == "--max-seconds") {
            // toSeconds accepts 0, so the second test is what refuses it: a run must be given some
            // time. For --idle-exit-seconds below, 0 is allowed and means never.
            ok = toSeconds(value, &opts.max_seconds) && opts.max_seconds > 0.0;
        }
        else if (arg == "--idle-exit-seconds") {
            ok = toSeconds(value, &opts.idle_exit_seconds);
        }
        else if (arg == "--drop") {
            ok = toRate(value, &opts.faults.drop);
        }
        else if (arg == "--duplicate") {
            ok = toRate(value, &opts.faults.duplicate);
        }
        else if (arg == "--reorder") {
            ok = toRate(value, &opts.faults.reorder);
        }
        else if (arg == "--garbage") {
            ok = toRate(value, &opts.faults.garbage);
        }
        else if (arg == "--garbage-kinds") {
            // That kinds were named is only noted here, since --garbage may come later on the
            // command line.
            ok = parseGarbageKinds(value, &opts.faults.garbage_kinds);
            kinds_given = true;
        }
        else if (arg == "--pause-at") {
            ok = toLong(value, 0, 1000000000L, &opts.faults.pause_at);
        }
        else if (arg == "--pause-seconds") {
            ok = toSeconds(value, &opts.faults.pause_seconds) && opts.faults.pause_seconds > 0.0;
        }
        else if (arg == "--drop-first") {
            ok = !value.empty();
            opts.faults.drop_first = value;
        }
        else {
            // The one name of S_valued left at this point is --restart-at.
            ok = toLong(value, 0, 1000000000L, &opts.faults.restart_at);
        }

        if (!ok) {
            error = "bad value '" + value + "' for " + arg;
            return ParseResult::ERROR;
        }
    }

    // The drill's make-up, for what the team options did not say, wherever they stand.
    if (drill_given) {
        // Three outcomes for a side without a players option. Parked: 11 with an empty list, which
        // means 1 to 11. Listed 1 and 9: a count of 0 and the list 1, 9, where the list decides.
        // Not in the drill at all: 0 and an empty list, so the side stays empty.
        if (!left_given.players) {
            opts.left_players = drill_makeup.full[0] ? 11 : 0;
            opts.left_unums = drill_makeup.full[0] ? std::vector<int>() : drill_makeup.unums[0];
        }
        // Decided apart from the players, so the two can clash: with --left-players 5 and a drill
        // whose left goalkeeper is 9, the 9 is taken over and the check further down reports it.
        // An unmarked side gets 0, which replaces the default goalkeeper.
        if (!left_given.goalie) {
            opts.left_goalie = drill_makeup.goalie[0];
        }
        if (!right_given.players) {
            opts.right_players = drill_makeup.full[1] ? 11 : 0;
            opts.right_unums = drill_makeup.full[1] ? std::vector<int>() : drill_makeup.unums[1];
        }
        if (!right_given.goalie) {
            opts.right_goalie = drill_makeup.goalie[1];
        }
    }

    // A rate of 0 counts as no garbage, so "--garbage 0" together with a list of kinds is refused
    // as well.
    if (kinds_given && opts.faults.garbage <= 0.0) {
        error = "--garbage-kinds needs --garbage";
        return ParseResult::ERROR;
    }
    // Comparing the two conditions with != is true when just one holds. Cycle 0 is a valid place
    // to pause, so only a negative pause_at means that no pause is set.
    if ((opts.faults.pause_at >= 0) != (opts.faults.pause_seconds > 0.0)) {
        error = "--pause-at and --pause-seconds go together";
        return ParseResult::ERROR;
    }
    // a side without players has no goalkeeper to check: the default of 1 stands harmlessly
    const bool left_any = opts.left_unums.empty() ? opts.left_players > 0 : true;
    // A list that is not empty means players even though the count beside it may be 0, as it is
    // for a side taken from a drill's list.
    const bool right_any = opts.right_unums.empty() ? opts.right_players > 0 : true;
    // A goalkeeper of 0 means none and passes. With a list of 2 and 5, a goalkeeper given as 1 is
    // an error, since the list replaces the range from 1 upwards.
    if ((left_any && opts.left_goalie > 0 &&
         !fields(opts.left_players, opts.left_unums, opts.left_goalie)) ||
        (right_any && opts.right_goalie > 0 &&
         !fields(opts.right_players, opts.right_unums, opts.right_goalie)))
    {
        error = "a goalkeeper's number must be one of its side's players";
        return ParseResult::ERROR;
    }
    // Half time must come strictly before the end: with 6000 cycles, 5999 is accepted and 6000 is
    // not. A half_time of 0 means none and skips the test.
    if (opts.half_time > 0 && opts.half_time >= opts.cycles) {
        error = "--half-time " + std::to_string(opts.half_time) +
                " is not before the end at --cycles " + std::to_string(opts.cycles);
        return ParseResult::ERROR;
    }
    // Two zeros are equal but no clash, since each then picks a free port of its own; hence the
    // test for a player port above 0.
    if (opts.player_port > 0 && opts.player_port == opts.port) {
        error = "--player-port and --port need different ports";
        return ParseResult::ERROR;
    }
    // Compares the final names, defaults included, so giving one side the other's default name is
    // an error too. Upper and lower case count as different. The trainer's commands name players
    // by team, so equal names could not tell the sides apart.
    if (opts.left_team == opts.right_team) {
        error = "the two teams need different names";
        return ParseResult::ERROR;
    }
    return ParseResult::RUN;
}

// The text is written by hand: limits and defaults quoted in it are not taken from the code and
// must be changed along with it. A new option with a value needs its name in S_valued, a branch in
// parseOptions and an entry here.
void printUsage(std::ostream& os)
{
    // One string made of adjacent literals, which the language joins without adding anything, so
    // each output line needs its own \n. The --synch entry uses this to spread a single output
    // line over two literals.
    os << "Usage: sim_server [options]\n"
          "A small stand-in for the soccer simulator that speaks the trainer's side of the\n"
          "protocol on 127.0.0.1, runs a match clock, simple physics and simple players.\n"
          "\n"
          "The player with the ball shoots from about 22 m with a clear line, passes to\n"
          "a clearly more open teammate when an opponent is within 4 m, clears the ball\n"
          "upfield now and then when pressed in its own half, and otherwise dribbles\n"
          "towards the goal. Its teammates hold the spot the trainer last moved\n"
          "them to (their formation spot until then); the other team presses with its\n"
          "nearest two. A goalkeeper guards its goal and catches balls in its penalty\n"
          "area. The referee calls goals, kick-ins, corner and goal kicks, the keeper's\n"
          "catch (goalie_catch_ball_X, then free_kick_X) and back passes to it, and drops\n"
          "the ball when a set play waits 100 cycles for its kick; after any\n"
          "call a (change_mode play_on) or a (move ...) takes effect at once. In\n"
          "synchronous mode the match follows --seed. Players carry their velocity\n"
          "from step to step: a (move (player ...) X Y [DIR]) keeps it, only the\n"
          "form with VX VY sets it.\n"
          "\n"
          "Options (a value follows as the next argument or after '='):\n"
          "  --port N               registration port (default 6001; 0 picks a free port)\n"
          "  --player-port N        take player clients' (init TEAM (version V)) on port N\n"
          "                         (0 picks a free port): the n-th of a side is told\n"
          "                         (init SIDE n MODE) from a port of its own, then hears\n"
          "                         each (say TEXT) of the trainer as\n"
          "                         (hear CYCLE coach \"TEXT\"); nothing else is sent to\n"
          "                         them and the clock never waits for them\n"
          "  --step-ms N            milliseconds per cycle (default 100)\n"
          "  --synch                synchronous mode: send (think) each cycle and advance on "
          "(done)\n"
          "  --synch-timeout-ms N   longest wait for (done) (default 1000)\n"
          "  --left-team NAME       left team name (default LeftTeam)\n"
          "  --right-team NAME      right team name (default RightTeam)\n"
          "  --left-players N       left players on the field, 0 to 11 (default 11)\n"
          "  --right-players N      right players on the field, 0 to 11 (default 11)\n"
          "  --left-goalie N        the left goalkeeper's number, 0 for none (default 1); a\n"
          "                         keeper the trainer moves out of its penalty area plays\n"
          "                         as a field player until moved back\n"
          "  --right-goalie N       the right goalkeeper's number, 0 for none (default 1)\n"
          "  --drill FILE           field exactly the players a drill file lists (a side it\n"
          "                         parks: a whole team) and the goalkeepers it marks; the\n"
          "                         four options above still win\n"
          "  --cycles N             the referee calls time_over at this cycle (default 6000)\n"
          "  --half-time N          at cycle N the referee calls half_time, then\n"
          "                         before_kick_off: the clock stands until the trainer's\n"
          "                         (start), for the right side, or a mode change\n"
          "                         (default 0: no half time)\n"
          "  --extra-time           a draw at --cycles brings time_extended, then\n"
          "                         before_kick_off until a kick-off (left), then 2000\n"
          "                         cycles of extra time (2 extra halves of 100 s; no\n"
          "                         golden goal) and time_over; in extra time a ball no\n"
          "                         player has had within reach for 100 cycles of play on\n"
          "                         is dropped\n"
          "  --seed N               seed of all random draws (default: from the clock)\n"
          "  --log FILE             write one line per notable event to FILE\n"
          "  --left-shoot-distance M, --right-shoot-distance M\n"
          "                         how near the goal's centre that team shoots (default\n"
          "                         22 m): two values make two versions of a team\n"
          "  --max-seconds S        stop after S seconds of wall time; a match under way\n"
          "                         ends there with the referee's time_over\n"
          "  --idle-exit-seconds S  stop when the registered trainer is silent for S seconds\n"
          "                         (default 10; 0: never)\n"
          "  --help                 print this help\n"
          "\n"
          "Faults on the wire, between registration and the end; drawn from a random stream\n"
          "of their own (from --seed), so the match is the same with or without them:\n"
          "  --drop RATE            lose each datagram to or from the trainer with chance RATE\n"
          "                         (0 to 1)\n"
          "  --drop-first TEXT      lose the first datagram to the trainer that begins with TEXT,\n"
          "                         e.g. \"(ok compression\"\n"
          "  --duplicate RATE       send each datagram to the trainer twice with chance RATE\n"
          "  --reorder RATE         hold a datagram back with chance RATE and send it after the\n"
          "                         next one, at the latest when the next cycle begins\n"
          "  --garbage RATE         after each datagram, with chance RATE, send a garbage one\n"
          "  --garbage-kinds LIST   comma list of random (1 to 512 random bytes), truncated (a\n"
          "                         datagram cut short), oversized (a global view of 8192 to\n"
          "                         60000 bytes), corrupt-z (a compressed message with bytes\n"
          "                         flipped or cut, sent even without compression)\n"
          "                         (default: all)\n"
          "  --pause-at N           at cycle N send nothing and discard what arrives ...\n"
          "  --pause-seconds S      ... for S seconds of wall time, then go on\n"
          "  --restart-at N         at cycle N forget the trainer (and the player clients),\n"
          "                         close its socket and start a new match at cycle 0,\n"
          "                         waiting for a new registration (no more than\n"
          "                         --idle-exit-seconds)\n"
          "  --die-at N             stop dead when the clock reaches cycle N (1 or more),\n"
          "                         as a killed server: nothing of cycle N is sent, the\n"
          "                         sockets close and the process ends (status 0,\n"
          "                         'stopped (die-at)'); to fall silent with the sockets\n"
          "                         open, give --pause-at N and a long --pause-seconds\n"
          "  A pause does not count as the trainer's silence for --idle-exit-seconds.\n"
          "\n"
          "Standard output: 'sim_server: port N' first, then 'sim_server: player port N'\n"
          "with --player-port, a closing line when it stops.\n"
          "With a fault option, standard error gets one line at the end: 'sim_server: faults\n"
          "dropped=D duplicated=U reordered=R garbage=G (in=I out=O)', dropped counting both\n"
          "ways, in the datagrams from the trainer, out those meant for it.\n"
          "Log lines: 'step S cycle C EVENT', where EVENT is 'registered version V',\n"
          "'player SIDE UNUM version V', 'command TEXT', 'mode TEXT', 'reach TEAM UNUM',\n"
          "'pause S', 'pause over', 'restart' or 'end REASON'.\n"
          "Exit status: 0 after a normal stop, 1 when the sockets cannot be set up, 2 for bad\n"
          "options.\n";
}

} // namespace simserver
