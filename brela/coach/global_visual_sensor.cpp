#include <brela/coach/global_visual_sensor.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace brela {

namespace {

// Room for a team word: a name of up to 29 characters with its quotes.
constexpr std::size_t TEAM_WORD_SIZE = 32;

struct MessageForm
{
    const char* ball_format;   // the ball entry, four values and the consumed count
    const char* player_format; // a player's head up to its team word, then the consumed count
    const char* ball_open;     // the literal text that opens the ball entry
    const char* player_open;   // the literal text that opens a player entry
    bool angles_first;         // X Y BODY NECK VX VY rather than X Y VX VY BODY NECK
    bool has_marks;
};

const MessageForm V7_FORM = {
    " ((b) %lf %lf %lf %lf) %n ", " ((p %31[^ ] %n", "((b)", "((p", false, true};
// What the real server sends below version 7: bare team names, the angles before the velocity.
const MessageForm V6_FORM = {
    " ((ball) %lf %lf %lf %lf) %n ", " ((player %31[^ ] %n", "((ball)", "((player", true, false};

inline bool isBlank(const char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

inline const char* skipTo(const char* p, const char c)
{
    while (*p != '\0' && *p != c) {
        ++p;
    }
    return p;
}

inline const char* skipPast(const char* p, const char c)
{
    p = skipTo(p, c);
    return *p == c ? p + 1 : p;
}

/*
  sscanf() dominates the cost of a message: it measures the whole rest of the text on every call
  and converts each number through the general routine. The readers below take the plain forms
  the server writes and give exactly what the formats would give; on anything else they decline,
  and the caller runs the format itself, so unusual or damaged text behaves as before.
*/

inline bool isDigit(const char c)
{
    return c >= '0' && c <= '9';
}

// isBlank() without a library call for the common bytes; the others still ask the locale.
inline bool isBlankQuick(const char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u == ' ' || ((u < ' ' || u >= 0x7f) && isBlank(c));
}

inline const char* skipBlanks(const char* p)
{
    while (isBlankQuick(*p)) {
        ++p;
    }
    return p;
}

// Exact powers of ten: a double holds them all without rounding up to 1e22.
const double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/*
  One "%lf" conversion (white space first) of a decimal number with at most 19 digits in all,
  a mantissa below 2^53 and a decimal exponent within 22, followed by white space, a parenthesis or
  the end. Then the mantissa and the power of ten are exact doubles and one multiplication or
  division rounds correctly, so the value equals strtod()'s to the last bit.
  Moves p past the number; false (p unchanged) where the conversion must be left to sscanf.
  Inline, and with one digit loop for both sides of the point: it runs 136 times a message.
*/
inline bool readPlainNumber(const char*& p, double* value)
{
    const char* q = p;
    while (*q == ' ') {
        ++q;
    }
    if (isBlankQuick(*q)) {
        q = skipBlanks(q);
    }
    const bool negative = (*q == '-');
    if (*q == '-' || *q == '+') {
        ++q;
    }

    // Digits past the 19th may wrap the mantissa; such a number is declined below anyway.
    std::uint64_t mantissa = 0;
    const char* const integer_start = q;
    unsigned digit = 0;
    while ((digit = static_cast<unsigned char>(*q) - unsigned('0')) < 10) {
        mantissa = mantissa * 10 + digit;
        ++q;
    }
    std::ptrdiff_t digits = q - integer_start;
    int exponent = 0;
    if (*q == '.') {
        const char* const fraction_start = ++q;
        while ((digit = static_cast<unsigned char>(*q) - unsigned('0')) < 10) {
            mantissa = mantissa * 10 + digit;
            ++q;
        }
        const std::ptrdiff_t fraction = q - fraction_start;
        if (fraction > 19) {
            return false;
        }
        exponent = -static_cast<int>(fraction);
        digits += fraction;
    }
    if (digits == 0 || digits > 19) {
        return false;
    }

    if (*q == 'e' || *q == 'E') {
        ++q;
        const bool negative_exponent = (*q == '-');
        if (*q == '-' || *q == '+') {
            ++q;
        }
        if (!isDigit(*q)) {
            return false; // scanf fails on "1e", strtod would not
        }
        int e = 0;
        for (; isDigit(*q); ++q) {
            if (e > 1000) {
                return false;
            }
            e = e * 10 + (*q - '0');
        }
        exponent += negative_exponent ? -e : e;
    }

    if (*q != ' ' && *q != ')' && *q != '\0' && *q != '(' && !isBlankQuick(*q)) {
        return false;
    }
    if (mantissa > (std::uint64_t(1) << 53)) {
        return false;
    }
    double v = static_cast<double>(mantissa);
    if (mantissa != 0) {
        if (exponent < -22 || exponent > 22) {
            return false;
        }
        if (exponent < 0) {
            v /= POW10[-exponent];
        }
        else if (exponent > 0) {
            v *= POW10[exponent];
        }
    }
    *value = negative ? -v : v;
    p = q;
    return true;
}

// Matches a run of blanks, then the literal text; moves p past both.
inline bool readLiteral(const char*& p, const char* text)
{
    const char* q = skipBlanks(p);
    for (; *text != '\0'; ++text, ++q) {
        if (*q != *text) {
            return false;
        }
    }
    p = q;
    return true;
}

// " ((b) %lf %lf %lf %lf) %n " on its usual input; false where sscanf must decide.
bool readBallEntry(const char* msg, const MessageForm& form, double* values, int* consumed)
{
    const char* p = msg;
    if (!readLiteral(p, form.ball_open)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!readPlainNumber(p, &values[i])) {
            return false;
        }
    }
    // the format has no blank before this parenthesis
    if (*p != ')') {
        return false;
    }
    *consumed = static_cast<int>(skipBlanks(p + 1) - msg);
    return true;
}

// " %lf %lf %lf %lf %lf %lf %n " on its usual input; false where sscanf must decide.
bool readPlayerNumbers(const char* msg, double* values, int* consumed)
{
    const char* p = msg;
    for (int i = 0; i < 6; ++i) {
        if (!readPlainNumber(p, &values[i])) {
            return false;
        }
    }
    *consumed = static_cast<int>(skipBlanks(p) - msg);
    return true;
}

// The team words of one message so far: the first is the left team's, the second the right's.
struct TeamWords
{
    char* left;
    std::size_t left_len;
    char* right;
    std::size_t right_len;
};

// A team word against a name: short, so compared here rather than by a library call.
inline bool sameBytes(const char* a, const char* b, std::size_t len)
{
    for (std::size_t i = 0; i < len; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// The length of name when the text at p is that name followed by a blank; else 0. A name holds
// no blank and no zero byte, so the comparison stops within the text.
inline std::size_t knownWord(const char* p, const char* name, std::size_t len)
{
    std::size_t i = 0;
    while (i < len && p[i] == name[i]) {
        ++i;
    }
    return (len > 0 && i == len && p[i] == ' ') ? len : 0;
}

// " ((p %31[^ ] %n" for a team word that a blank ends within 31 characters; else false. The
// word is left where it is: *word points into msg, *len is its length. A name already seen is
// recognised without measuring the word first, and *known tells which (NEUTRAL: none).
bool readTeamWord(const char* msg, const char* open, const TeamWords& names, const char** word,
                  std::size_t* len, SideID* known, int* consumed)
{
    *known = NEUTRAL;
    const char* p = msg;
    if (!readLiteral(p, open)) {
        return false;
    }
    p = skipBlanks(p);
    std::size_t n = knownWord(p, names.left, names.left_len);
    if (n > 0) {
        *known = LEFT;
    }
    else {
        n = knownWord(p, names.right, names.right_len);
        *known = (n > 0 ? RIGHT : NEUTRAL);
    }
    if (n > 0) {
        *word = p;
        *len = n;
        *consumed = static_cast<int>(skipBlanks(p + n) - msg);
        return true;
    }
    while (p[n] != ' ' && p[n] != '\0') {
        if (++n == TEAM_WORD_SIZE) {
            return false;
        }
    }
    if (n == 0 || p[n] != ' ') {
        return false;
    }
    *word = p;
    *len = n;
    *consumed = static_cast<int>(skipBlanks(p + n) - msg);
    return true;
}

void reportError(const int line, const char* text, const char* rest)
{
    std::cerr << "global_visual_sensor " << line << text << rest << "]\n";
}

/*
  Reads a player's head: the team word and the uniform number, then the blanks after them.
  The number is converted with strtol so that an out-of-range value saturates instead of being
  undefined; otherwise this matches a trailing " %d %n " in the format. The word is found in
  place (*word, *len); only the format's own reading copies it, into buffer.
  Returns the position after the blanks, or null when either field is missing.
*/
const char* readPlayerHead(const char* p, const MessageForm& form, const TeamWords& names,
                           char* buffer, const char** word, std::size_t* len, SideID* known,
                           int* unum)
{
    int n = -1;
    if (!readTeamWord(p, form.player_open, names, word, len, known, &n)) {
        if (std::sscanf(p, form.player_format, buffer, &n) != 1 || n < 0) {
            return nullptr;
        }
        *word = buffer;
        *len = std::strlen(buffer);
    }
    const char* num = p + n;
    const char* end = num;
    long value = 0;
    // a few plain digits, as strtol would read them; anything else goes to strtol
    while (isDigit(*end) && end - num < 9) {
        value = value * 10 + (*end - '0');
        ++end;
    }
    if (end == num || isDigit(*end)) {
        char* strtol_end = nullptr;
        value = std::strtol(num, &strtol_end, 10);
        end = strtol_end;
    }
    if (end == num) {
        return nullptr;
    }
    *unum = static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
    return skipBlanks(end);
}

// Reads the marks after a player's numbers; stops on the closing parenthesis or the text's end.
const char* readMarks(const char* p, GlobalPlayerObject& player)
{
    while (*p != '\0' && *p != ')') {
        p = skipBlanks(p);
        // blanks before the closing parenthesis are no mark
        if (*p == '\0' || *p == ')') {
            break;
        }

        if (*p == 'k') {
            player.setKick(true);
        }
        else if (*p == 't') {
            player.setTackle();
        }
        else {
            // any other word is a pointing direction; one that is no number points at 0
            char* end = nullptr;
            player.setArm(std::strtod(p, &end));
            p = end;
        }

        while (*p != '\0' && *p != ')' && !isBlankQuick(*p)) {
            ++p;
        }
    }
    return p;
}

/*
  The part common to both forms. The first team seen is taken as the left one: the message
  carries no side, and a lone right team must still get a side.
*/
void parseEntries(const char* msg, const MessageForm& form, GlobalBallObject& ball,
                  std::vector<GlobalPlayerObject>& players, char* left_name, char* right_name)
{
    const char* p = msg;

    // the head: keyword and time, then the two goal entries
    while (*p != '\0' && *p != ' ') {
        ++p;
    }
    if (*p == ' ') {
        ++p;
    }
    for (int i = 0; i < 4; ++i) {
        p = skipPast(p, ')');
    }

    double b[4] = {0.0, 0.0, 0.0, 0.0};
    int n = 0;
    if (!readBallEntry(p, form, b, &n) &&
        std::sscanf(p, form.ball_format, &b[0], &b[1], &b[2], &b[3], &n) < 4)
    {
        reportError(__LINE__, "***ERROR*** invalide message(2) ", p);
        return;
    }
    ball.setPos(b[0], b[1]);
    ball.setVel(b[2], b[3]);
    p += n;

    // the names are compared where they stand in the message; copied only when first seen
    TeamWords names = {left_name, std::strlen(left_name), right_name, std::strlen(right_name)};
    char buffer[TEAM_WORD_SIZE];
    while (*p != '\0') {
        p = skipTo(p, '(');
        if (*p == '\0') {
            break;
        }

        const char* word = nullptr;
        std::size_t len = 0;
        int unum = 0;
        SideID side = NEUTRAL;
        const char* after_head = readPlayerHead(p, form, names, buffer, &word, &len, &side, &unum);
        if (!after_head) {
            reportError(__LINE__, "***ERROR*** invalide message(3) [", p);
            break;
        }

        // side is known already when the word is one of the names seen before
        if (side == NEUTRAL) {
            if (len == names.left_len && sameBytes(word, names.left, len)) {
                side = LEFT;
            }
            else if (len == names.right_len && sameBytes(word, names.right, len)) {
                side = RIGHT;
            }
            else if (names.left_len == 0) {
                std::memcpy(names.left, word, len);
                names.left[len] = '\0';
                names.left_len = len;
                side = LEFT;
            }
            else if (names.right_len == 0) {
                std::memcpy(names.right, word, len);
                names.right[len] = '\0';
                names.right_len = len;
                side = RIGHT;
            }
            else {
                reportError(__LINE__, "***ERROR*** invalide message(4) [", p);
                break;
            }
        }

        // filled in place: no copy of the record
        players.emplace_back();
        GlobalPlayerObject& player = players.back();

        p = after_head;
        player.setTeam(side, unum, *p == 'g');

        p = skipPast(p, ')');

        double v[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        n = 0;
        if (!readPlayerNumbers(p, v, &n) && std::sscanf(p, " %lf %lf %lf %lf %lf %lf %n ", &v[0],
                                                        &v[1], &v[2], &v[3], &v[4], &v[5], &n) < 6)
        {
            players.pop_back();
            reportError(__LINE__, "***ERROR*** invalide message(5) [", p);
            break;
        }
        player.setPos(v[0], v[1]);
        if (form.angles_first) {
            player.setAngle(v[2], v[3]);
            player.setVel(v[4], v[5]);
        }
        else {
            player.setVel(v[2], v[3]);
            player.setAngle(v[4], v[5]);
        }
        p += n;

        if (form.has_marks) {
            p = readMarks(p, player);
        }

        p = skipTo(p, ')');
        while (*p == ')') {
            ++p;
        }
    }
}

} // namespace

GlobalVisualSensor::GlobalVisualSensor()
    : M_time(-1, 0)
{
    M_players.reserve(22);
}

void GlobalVisualSensor::parse(const char* msg, const double& version, const GameTime& current)
{
    M_time = current;
    M_players.clear();
    if (version >= 7.0) {
        parseV7(msg);
    }
    else {
        parseV6(msg);
    }
}

void GlobalVisualSensor::parseV7(const char* msg)
{
    M_players.clear();

    char left[TEAM_WORD_SIZE] = "";
    char right[TEAM_WORD_SIZE] = "";
    parseEntries(msg, V7_FORM, M_ball, M_players, left, right);

    // the names come quoted; an empty quoted name is no name. Once known, a name stays.
    const std::size_t left_len = std::strlen(left);
    if (M_team_name_left.empty() && left_len > 2) {
        M_team_name_left.assign(left + 1, left_len - 2);
    }
    const std::size_t right_len = std::strlen(right);
    if (M_team_name_right.empty() && right_len > 2) {
        M_team_name_right.assign(right + 1, right_len - 2);
    }
}

void GlobalVisualSensor::parseV6(const char* msg)
{
    M_players.clear();

    char left[TEAM_WORD_SIZE] = "";
    char right[TEAM_WORD_SIZE] = "";
    parseEntries(msg, V6_FORM, M_ball, M_players, left, right);

    if (left[0] != '\0') {
        M_team_name_left = left;
    }
    if (right[0] != '\0') {
        M_team_name_right = right;
    }
}

std::ostream& GlobalVisualSensor::print(std::ostream& os) const
{
    os << "Coach Visual " << M_time << " ball: " << M_ball.pos() << M_ball.vel() << '\n';
    for (const GlobalPlayerObject& p : M_players) {
        p.print(os) << '\n';
    }
    return os << std::flush;
}

} // namespace brela
