/*
 * Turns set-up records into lines of JSON and back, and parses the episode lists that pick among
 * them. Writing goes from SetupLog::write() through format() into a RowFile, which closes itself
 * on a failed row, so that later writes return false at once. Reading goes from either entry point
 * into readLines(), which hands each line to a RecordReader. The readers and the list parser build
 * their results in locals and swap them out at the end, so that a failure leaves the caller's
 * records or ranges as they were.
 */
#include <brela/drill/setup_log.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace brela {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Far beyond any field, as the drill files bound their numbers.
const double NUMBER_BOUND = 1000.0;

// err comes by value, read before the output below can change errno; 0 leaves the reason out of
// the message.
void reportError(const char* what, const std::string& path, int err)
{
    std::cerr << "trainer: ***ERROR*** " << what << " the set-up log [" << path << "]";
    if (err != 0) {
        std::cerr << ": " << std::strerror(err);
    }
    std::cerr << std::endl;
}

OrderedJson pointJson(const Vector2D& p)
{
    return OrderedJson::array({p.x, p.y});
}

// A text from the file or the parser, made safe for a one-line message: the parser quotes
// what it read, invalid UTF-8 included.
std::string printable(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u < ' ' || u >= 0x7f) ? '?' : c;
    }
    return out;
}

// The parser's message without its "[json.exception...] parse error at line 1, column 7: ".
std::string parseMessage(const char* what)
{
    const std::string text(what);
    // Cuts after the ": " that follows the column, or after the "] " that closes the exception's
    // tag when no column is given; both separators are two characters, hence the + 2 below. A text
    // with neither is kept whole.
    const std::size_t column = text.find("column ");
    const std::size_t colon =
        column == std::string::npos ? text.find("] ") : text.find(": ", column);
    if (colon == std::string::npos) {
        return printable(text);
    }
    return printable(text.substr(colon + 2));
}

// Reads one line's object; the first problem found is kept as "KEY: what is wrong".
class RecordReader
{
private:
    std::string M_problem;

public:
    const std::string& problem() const { return M_problem; }

    // Takes the keys in a fixed order and stops at the first one that fails, so r may be partly
    // filled when this returns false. knownKeys() runs before any need(), so a misspelt key is
    // reported as unknown rather than the right one as missing.
    bool read(const Json& j, SetupRecord& r)
    {
        if (!j.is_object()) {
            return fail("", "not a JSON object");
        }
        static const char* const KEYS[] = {"drill",   "seed",   "episode", "ball",
                                           "players", "launch", nullptr};
        if (!knownKeys(j, "", KEYS)) {
            return false;
        }
        const Json* v = nullptr;
        if (!need(j, "", "drill", v)) {
            return false;
        }
        if (!v->is_string()) {
            return fail("drill", "not a text");
        }
        r.drill = v->get<std::string>();

        if (!need(j, "", "seed", v)) {
            return false;
        }
        long long seed = 0;
        // The key itself must be there; null is how a run without a seed is written.
        if (v->is_null()) {
            r.seed.reset();
        }
        else if (wholeNumber(*v, 0, UINT32_MAX, seed)) {
            r.seed = static_cast<unsigned>(seed);
        }
        else {
            return fail("seed", "not a whole number 0..4294967295 or null");
        }

        long long episode = 0;
        if (!need(j, "", "episode", v)) {
            return false;
        }
        // The widest range is asked for first, so that the wrong kind of value and a number out of
        // range get different messages: 1.5 is refused here, 0 by the next check.
        if (!wholeNumber(*v, LLONG_MIN, LLONG_MAX, episode)) {
            return fail("episode", "not a whole number");
        }
        if (episode < 1 || episode > INT_MAX) {
            return fail("episode", numberText(*v) + " is not an episode number (1..2147483647)");
        }
        r.episode = static_cast<int>(episode);

        if (!need(j, "", "ball", v)) {
            return false;
        }
        if (!v->is_object()) {
            return fail("ball", "not an object {\"pos\": [x, y], \"vel\": [vx, vy]}");
        }
        static const char* const BALL_KEYS[] = {"pos", "vel", nullptr};
        // fail() overwrites M_problem, so the chain has to stop at its first failure for that
        // problem to be the one reported.
        if (!knownKeys(*v, "ball", BALL_KEYS) || !point(*v, "ball", "pos", r.ball_pos) ||
            !point(*v, "ball", "vel", r.ball_vel))
        {
            return false;
        }

        if (!need(j, "", "players", v)) {
            return false;
        }
        if (!v->is_array()) {
            return fail("players", "not a list");
        }
        r.players.clear();
        // Keyed by side and number together, since both sides use the same numbers: l 7 and r 7
        // may stand in one list, a second l 7 may not.
        std::set<std::pair<int, int>> seen;
        for (std::size_t i = 0; i < v->size(); ++i) {
            const std::string at = "players[" + std::to_string(i) + "]";
            SetupPlayer p;
            if (!player((*v)[i], at, p)) {
                return false;
            }
            if (!seen.insert(std::make_pair(static_cast<int>(p.side), p.unum)).second) {
                return fail(at, std::string(p.side == LEFT ? "l" : "r") + " " +
                                    std::to_string(p.unum) + " is listed twice");
            }
            r.players.push_back(p);
        }

        if (!need(j, "", "launch", v)) {
            return false;
        }
        if (v->is_null()) {
            r.launch.reset();
            return true;
        }
        if (!v->is_object()) {
            return fail("launch",
                        "not an object {\"target\": [x, y], \"speed\": s, \"deviation\": d} "
                        "or null");
        }
        static const char* const LAUNCH_KEYS[] = {"target", "speed", "deviation", nullptr};
        // Filled apart and assigned once it is complete, so a launch with a bad key never reaches
        // r.
        SetupLaunch launch;
        if (!knownKeys(*v, "launch", LAUNCH_KEYS) ||
            !point(*v, "launch", "target", launch.target) ||
            !real(*v, "launch", "speed", launch.speed) ||
            !real(*v, "launch", "deviation", launch.deviation))
        {
            return false;
        }
        r.launch = launch;
        return true;
    }

private:
    // Always returns false, so that a check can note its problem and leave in one statement. The
    // key may come from the file and is made printable here; what has to be fit for one line
    // already.
    bool fail(const std::string& key, const std::string& what)
    {
        M_problem = key.empty() ? what : printable(key) + ": " + what;
        return false;
    }

    // At the top level no dot is put in front: "" and "ball" give "ball", while "players[2]" and
    // "unum" give "players[2].unum".
    static std::string path(const std::string& parent, const std::string& key)
    {
        return parent.empty() ? key : parent + "." + key;
    }

    // Shows the value as the library holds it, not as the file spelt it: 1e3 comes out as 1000.0.
    // A value that is no number is shown as its JSON, a text with its quotes.
    static std::string numberText(const Json& v)
    {
        return printable(v.dump(-1, ' ', false, Json::error_handler_t::replace));
    }

    // keys must end with nullptr, which is what stops the inner loop. j must be an object, as the
    // callers check first: the library's iterators throw from key() on anything else.
    bool knownKeys(const Json& j, const std::string& parent, const char* const* keys)
    {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* const* k = keys; *k; ++k) {
                known = known || it.key() == *k;
            }
            if (!known) {
                return fail(path(parent, it.key()), "unknown key");
            }
        }
        return true;
    }

    // On success value points into j and is good only as long as j is; on failure it keeps what it
    // held. A null counts as present, so callers that allow null test for it themselves.
    bool need(const Json& j, const std::string& parent, const char* key, const Json*& value)
    {
        const auto it = j.find(key);
        if (it == j.end()) {
            return fail(path(parent, key), "missing");
        }
        value = &*it;
        return true;
    }

    // The parser holds whole numbers from 0 up as unsigned and negative ones as signed, and
    // is_number_integer() is true for both, so the unsigned case must be taken first. Its value is
    // compared with LLONG_MAX before the cast, which could otherwise turn it negative. A number
    // written with a fraction, even 3.0, is held as a double and refused.
    static bool wholeNumber(const Json& v, long long min, long long max, long long& out)
    {
        if (v.is_number_unsigned()) {
            const std::uint64_t u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(LLONG_MAX) || static_cast<long long>(u) > max) {
                return false;
            }
            out = static_cast<long long>(u);
            return out >= min;
        }
        if (v.is_number_integer()) {
            out = v.get<std::int64_t>();
            return out >= min && out <= max;
        }
        return false;
    }

    // Takes whole numbers as well as fractions, and both bounds are included. out is set before
    // the range check, so it holds the refused value when this returns false.
    bool realValue(const Json& v, const std::string& at, double& out)
    {
        if (!v.is_number()) {
            return fail(at, "not a number");
        }
        out = v.get<double>();
        if (!std::isfinite(out) || out < -NUMBER_BOUND || out > NUMBER_BOUND) {
            return fail(at, numberText(v) + " is beyond -1000..1000");
        }
        return true;
    }

    bool real(const Json& j, const std::string& parent, const char* key, double& out)
    {
        const Json* v = nullptr;
        return need(j, parent, key, v) && realValue(*v, path(parent, key), out);
    }

    bool point(const Json& j, const std::string& parent, const char* key, Vector2D& out)
    {
        const Json* v = nullptr;
        if (!need(j, parent, key, v)) {
            return false;
        }
        // The elements get their index in the message, so a bad y of the ball's position is
        // reported as "ball.pos[1]". out.x may already be set by then.
        const std::string at = path(parent, key);
        if (!v->is_array() || v->size() != 2) {
            return fail(at, "not a point [x, y]");
        }
        return realValue((*v)[0], at + "[0]", out.x) && realValue((*v)[1], at + "[1]", out.y);
    }

    // at is the player's indexed name, such as "players[0]", from which the paths of its keys are
    // built. p is partly filled on failure, and the caller drops it.
    bool player(const Json& j, const std::string& at, SetupPlayer& p)
    {
        if (!j.is_object()) {
            return fail(at, "not an object");
        }
        static const char* const KEYS[] = {"side", "unum", "pos", "body", "parked", nullptr};
        if (!knownKeys(j, at, KEYS)) {
            return false;
        }
        const Json* v = nullptr;
        if (!need(j, at, "side", v)) {
            return false;
        }
        if (!v->is_string() || (*v != "l" && *v != "r")) {
            return fail(path(at, "side"), "not \"l\" or \"r\"");
        }
        p.side = *v == "l" ? LEFT : RIGHT;

        if (!need(j, at, "unum", v)) {
            return false;
        }
        long long unum = 0;
        if (!wholeNumber(*v, 1, MAX_PLAYER, unum)) {
            return fail(path(at, "unum"), numberText(*v) + " is not a uniform number (1..11)");
        }
        p.unum = static_cast<int>(unum);

        if (!point(j, at, "pos", p.pos) || !need(j, at, "body", v)) {
            return false;
        }
        if (v->is_null()) {
            p.body.reset();
        }
        else {
            double body = 0.0;
            // Tested here although realValue() tests it too, because its message would not say
            // that null is allowed.
            if (!v->is_number()) {
                return fail(path(at, "body"), "not a number or null");
            }
            if (!realValue(*v, path(at, "body"), body)) {
                return false;
            }
            p.body = body;
        }

        if (!need(j, at, "parked", v)) {
            return false;
        }
        if (!v->is_boolean()) {
            return fail(path(at, "parked"), "not true or false");
        }
        p.parked = v->get<bool>();
        return true;
    }
};

// Reads until the first bad line. read and read_lines grow together, so that lines[i] belongs to
// records[i]; on success they replace what the caller's vectors held rather than being added to
// it.
bool readLines(std::istream& in, const std::string& name, std::vector<SetupRecord>& records,
               std::string& error, std::vector<long>* lines)
{
    std::vector<SetupRecord> read;
    std::vector<long> read_lines;
    RecordReader reader;
    std::string line;
    long number = 0;
    long previous_line = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so that the numbers in messages and in lines are
        // those of the file.
        ++number;
        // With '\r' among the blanks, an empty line that ends in CR LF is skipped too.
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        const std::string where = name + ":" + std::to_string(number) + ":";
        Json j;
        try {
            j = Json::parse(line);
        }
        catch (const Json::parse_error& e) {
            // byte is the parser's position within this one line, counted from 1, so it serves as
            // the column.
            error = where + std::to_string(e.byte) + ": not JSON: " + parseMessage(e.what());
            return false;
        }
        catch (const Json::exception& e) {
            // For the library's other exceptions, which carry no position: a number too large for
            // a double, such as 1e999, ends here.
            error = where + " not JSON: " + parseMessage(e.what());
            return false;
        }
        SetupRecord r;
        if (!reader.read(j, r)) {
            error = where + " " + reader.problem();
            return false;
        }
        // Strictly rising numbers also make each one unique: 3, 4, 7 passes, while 3, 3 and 4, 3
        // are refused. previous_line is kept apart because blank lines may lie between the two
        // records.
        if (!read.empty() && r.episode <= read.back().episode) {
            error = where + " episode: " + std::to_string(r.episode) +
                    " does not come after episode " + std::to_string(read.back().episode) +
                    " of line " + std::to_string(previous_line) + " (episodes go up)";
            return false;
        }
        previous_line = number;
        read.push_back(std::move(r));
        read_lines.push_back(number);
    }
    // getline() ends the loop both at the end of the file and on a read error; bad() tells the
    // second apart. It is asked before the empty check, so that an unreadable file is not reported
    // as one without set-ups.
    if (in.bad()) {
        error = name + ": cannot be read";
        return false;
    }
    if (read.empty()) {
        error = name + ": holds no set-up";
        return false;
    }
    records.swap(read);
    if (lines) {
        lines->swap(read_lines);
    }
    return true;
}

// Unlike std::isdigit(), this is defined for a negative char, which a byte beyond ASCII can be.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool SetupLog::open(const std::string& path)
{
    if (!M_file.open(path)) {
        reportError("cannot open", path, errno);
        return false;
    }
    return true;
}

// Returns false without a message when the file is not open, so a failed write is reported once
// and not again for each later record. When format() throws, only this record is lost and the file
// stays open.
bool SetupLog::write(const SetupRecord& record)
{
    if (!M_file.isOpen()) {
        return false;
    }
    try {
        format(record, M_line);
    }
    catch (const std::exception& e) {
        // nothing of the JSON library throws on these values; an allocation might
        std::cerr << "trainer: ***ERROR*** the set-up log [" << M_file.path() << "]: " << e.what()
                  << std::endl;
        return false;
    }
    M_file.row() << M_line;
    if (M_file.endRow()) {
        return true;
    }
    // endRow() has closed the file by now but restored the write's errno, and the path is kept
    // after the close, so the message can still give both.
    reportError("failed to write", M_file.path(), errno);
    return false;
}

void SetupLog::format(const SetupRecord& record, std::string& line)
{
    // The ordered kind keeps keys as they are assigned, so the order of the statements below is
    // the order in the line.
    OrderedJson j;
    j["drill"] = record.drill;
    // Both arms are spelt as OrderedJson to give ?: one common type. Without a seed the key is
    // still written, as null, because read() refuses a record that lacks it; the same goes for
    // body and launch.
    j["seed"] = record.seed ? OrderedJson(*record.seed) : OrderedJson(nullptr);
    j["episode"] = record.episode;
    // A brace list made only of pairs that begin with a text becomes an object in this library,
    // not an array.
    j["ball"] = {{"pos", pointJson(record.ball_pos)}, {"vel", pointJson(record.ball_vel)}};
    OrderedJson players = OrderedJson::array();
    for (const SetupPlayer& p : record.players) {
        OrderedJson o;
        o["side"] = p.side == LEFT ? "l" : p.side == RIGHT ? "r" : "none";
        o["unum"] = p.unum;
        o["pos"] = pointJson(p.pos);
        o["body"] = p.body ? OrderedJson(*p.body) : OrderedJson(nullptr);
        o["parked"] = p.parked;
        players.push_back(std::move(o));
    }
    j["players"] = std::move(players);
    if (record.launch) {
        OrderedJson o;
        o["target"] = pointJson(record.launch->target);
        o["speed"] = record.launch->speed;
        o["deviation"] = record.launch->deviation;
        j["launch"] = std::move(o);
    }
    else {
        j["launch"] = nullptr;
    }
    // a name of invalid UTF-8 is written with replacement characters rather than thrown at
    line = j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

bool parseSetupLog(const std::string& text, const std::string& name,
                   std::vector<SetupRecord>& records, std::string& error, std::vector<long>* lines)
{
    // readLines() handles what the JSON parser throws; anything else, such as a failed allocation,
    // becomes an error line here.
    try {
        std::istringstream in(text);
        return readLines(in, name, records, error, lines);
    }
    catch (const std::exception& e) {
        error = name + ": " + printable(e.what());
        return false;
    }
}

bool readSetupLog(const std::string& path, std::vector<SetupRecord>& records, std::string& error,
                  std::vector<long>* lines)
{
    try {
        // Zeroed so that a code left by an earlier call is not given as the reason.
        errno = 0;
        std::ifstream in(path.c_str());
        if (!in.is_open()) {
            // Saved before the message is built, since the allocations for it may change errno.
            const int err = errno;
            error = path + ": cannot be read" +
                    (err != 0 ? std::string(": ") + std::strerror(err) : std::string());
            return false;
        }
        return readLines(in, path, records, error, lines);
    }
    catch (const std::exception& e) {
        error = path + ": " + printable(e.what());
        return false;
    }
}

// Walks the text with one index, i, which number() moves past the digits it reads. Each item is a
// number, perhaps a '-' and a second number, then a comma or the end. "3,10-12" gives the ranges
// (3, 3) and (10, 12), with i at 1 after the first item and at 7, the end, after the second.
bool EpisodeList::parse(const std::string& text, const std::string& option, std::string& error)
{
    const std::string where = option + " '" + printable(text) + "': ";
    std::vector<Range> ranges;
    std::size_t i = 0;
    std::size_t item = 0; // where the current item begins
    // A number of the current item: digits alone, from 1 up to the largest int.
    const auto number = [&](int& value) {
        const std::size_t start = i;
        long long v = 0;
        while (i < text.size() && isDigit(text[i])) {
            // capped, so that a long run of digits cannot overflow
            v = std::min<long long>(v * 10 + (text[i] - '0'), INT_MAX + 1LL);
            ++i;
        }
        // No digit stands at i. The message quotes the whole item up to the next comma, so "3,x-5"
        // names 'x-5'. After a trailing comma item equals the text's size, which substr() accepts
        // and answers with an empty string, reported as an empty item.
        if (i == start) {
            const std::size_t comma = text.find(',', item);
            const std::string whole =
                text.substr(item, comma == std::string::npos ? comma : comma - item);
            error = where + (whole.empty() ? std::string("an empty item")
                                           : "'" + printable(whole) +
                                                 "' is not an episode number or a range N-M");
            return false;
        }
        // The cap lies one above INT_MAX, so a run of digits of whatever length still fails here,
        // and ten times the cap is far within a long long. Only after this check can v be narrowed
        // to int.
        if (v > INT_MAX) {
            error = where + printable(text.substr(start, i - start)) +
                    " is beyond the largest episode number, " + std::to_string(INT_MAX);
            return false;
        }
        if (v < 1) {
            error = where + "episodes are numbered from 1";
            return false;
        }
        value = static_cast<int>(v);
        return true;
    };
    for (;;) {
        item = i;
        Range r;
        if (!number(r.first)) {
            return false;
        }
        // A lone number is kept as a range of one, so that contains() and the order check need no
        // second case.
        r.second = r.first;
        if (i < text.size() && text[i] == '-') {
            ++i;
            if (!number(r.second)) {
                return false;
            }
            if (r.second < r.first) {
                error = where + "the range " + std::to_string(r.first) + "-" +
                        std::to_string(r.second) + " goes down";
                return false;
            }
        }
        // Compared with the end of the previous range, not its start: "3-5,5" is refused, "3-5,6"
        // passes and stays two ranges. This order is what lets last() take the end of the last
        // range as the highest episode.
        if (!ranges.empty() && r.first <= ranges.back().second) {
            error = where + std::to_string(r.first) + " does not come after " +
                    std::to_string(ranges.back().second) + " (episodes go up, none twice)";
            return false;
        }
        ranges.push_back(r);
        if (i == text.size()) {
            break;
        }
        // Something other than a comma follows a complete item, as in "3x" or "3-5-7".
        if (text[i] != ',') {
            const std::size_t comma = text.find(',', item);
            error =
                where + "'" +
                printable(text.substr(item, comma == std::string::npos ? comma : comma - item)) +
                "' is not an episode number or a range N-M";
            return false;
        }
        // An item must follow the comma, so the loop calls number() again even at the end of the
        // text.
        ++i;
    }
    M_ranges.swap(ranges);
    return true;
}

// Both ends of a range count. An empty list contains no episode, so a caller that takes "no list"
// to mean all of them has to ask empty() first.
bool EpisodeList::contains(int episode) const
{
    for (const Range& r : M_ranges) {
        if (episode >= r.first && episode <= r.second) {
            return true;
        }
    }
    return false;
}

} // namespace brela
