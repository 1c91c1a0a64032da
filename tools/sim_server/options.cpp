#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace simserver {

namespace {

bool toLong(const std::string& text, long min, long max, long* out)
{
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < min || value > max) {
        return false;
    }
    *out = value;
    return true;
}

bool toSeconds(const std::string& text, double* out)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value) || value < 0.0 || value > 1.0e6) {
        return false;
    }
    *out = value;
    return true;
}

// Names travel in messages between double quotes and in blank-separated commands.
bool validTeamName(const std::string& name)
{
    if (name.empty() || name.size() > 15) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

ParseResult parseOptions(int argc, const char* const* argv, Options& opts, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;

        if (arg.compare(0, 2, "--") != 0) {
            error = "unexpected argument '" + arg + "'";
            return ParseResult::ERROR;
        }
        const std::string::size_type eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            has_value = true;
        }

        if (arg == "--help" || arg == "--synch") {
            if (has_value) {
                error = "option " + arg + " takes no value";
                return ParseResult::ERROR;
            }
            if (arg == "--help") {
                return ParseResult::HELP;
            }
            opts.synch = true;
            continue;
        }

        static const char* const S_valued[] = {
            "--port",       "--step-ms",      "--synch-timeout-ms", "--left-team",
            "--right-team", "--left-players", "--right-players",    "--cycles",
            "--seed",       "--log",          "--max-seconds",      "--idle-exit-seconds",
        };
        bool known = false;
        for (const char* name : S_valued) {
            known = known || arg == name;
        }
        if (!known) {
            error = "unknown option '" + arg + "'";
            return ParseResult::ERROR;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return ParseResult::ERROR;
            }
            value = argv[++i];
        }

        long number = 0;
        bool ok = true;
        if (arg == "--port") {
            ok = toLong(value, 0, 65535, &number);
            opts.port = static_cast<int>(number);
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
            ok = toLong(value, 0, 11, &number);
            (arg == "--left-players" ? opts.left_players : opts.right_players) =
                static_cast<int>(number);
        }
        else if (arg == "--cycles") {
            ok = toLong(value, 1, 1000000000L, &number);
            opts.cycles = number;
        }
        else if (arg == "--seed") {
            ok = toLong(value, 0, 4294967295L, &number);
            opts.seed = static_cast<std::uint32_t>(number);
            opts.seed_given = true;
        }
        else if (arg == "--log") {
            ok = !value.empty();
            opts.log_path = value;
        }
        else if (arg == "--max-seconds") {
            ok = toSeconds(value, &opts.max_seconds) && opts.max_seconds > 0.0;
        }
        else {
            ok = toSeconds(value, &opts.idle_exit_seconds);
        }

        if (!ok) {
            error = "bad value '" + value + "' for " + arg;
            return ParseResult::ERROR;
        }
    }

    if (opts.left_team == opts.right_team) {
        error = "the two teams need different names";
        return ParseResult::ERROR;
    }
    return ParseResult::RUN;
}

void printUsage(std::ostream& os)
{
    os << "Usage: sim_server [options]\n"
          "A small stand-in for the soccer simulator that speaks the trainer's side of the\n"
          "protocol on 127.0.0.1, runs a match clock and simple physics.\n"
          "\n"
          "Options (a value follows as the next argument or after '='):\n"
          "  --port N               registration port (default 6001; 0 picks a free port)\n"
          "  --step-ms N            milliseconds per cycle (default 100)\n"
          "  --synch                synchronous mode: send (think) each cycle and advance on "
          "(done)\n"
          "  --synch-timeout-ms N   longest wait for (done) (default 1000)\n"
          "  --left-team NAME       left team name (default LeftTeam)\n"
          "  --right-team NAME      right team name (default RightTeam)\n"
          "  --left-players N       left players on the field, 0 to 11 (default 11)\n"
          "  --right-players N      right players on the field, 0 to 11 (default 11)\n"
          "  --cycles N             the referee calls time_over at this cycle (default 6000)\n"
          "  --seed N               seed of all random draws (default: from the clock)\n"
          "  --log FILE             write one line per notable event to FILE\n"
          "  --max-seconds S        stop after S seconds of wall time\n"
          "  --idle-exit-seconds S  stop when the registered trainer is silent for S seconds\n"
          "                         (default 10; 0: never)\n"
          "  --help                 print this help\n"
          "\n"
          "Standard output: 'sim_server: port N' first, a closing line when it stops.\n"
          "Log lines: 'step S cycle C EVENT', where EVENT is 'registered version V',\n"
          "'command TEXT', 'mode TEXT', 'reach TEAM UNUM' or 'end REASON'.\n"
          "Exit status: 0 after a normal stop, 1 when the sockets cannot be set up, 2 for bad\n"
          "options.\n";
}

} // namespace simserver
