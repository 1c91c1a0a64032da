#include <brela/coach/global_visual_sensor.h>

#include <cctype>
#include <climits>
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
    bool has_marks;
};

const MessageForm V7_FORM = {" ((b) %lf %lf %lf %lf) %n ", " ((p %31[^ ] %n", true};
const MessageForm V6_FORM = {" ((ball) %lf %lf %lf %lf) %n ", " ((player %31[^ ] %n", false};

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

void reportError(const int line, const char* text, const char* rest)
{
    std::cerr << "global_visual_sensor " << line << text << rest << "]\n";
}

/*
  Reads a player's head: the team word and the uniform number, then the blanks after them.
  The number is converted with strtol so that an out-of-range value saturates instead of being
  undefined; otherwise this matches a trailing " %d %n " in the format.
  Returns the position after the blanks, or null when either field is missing.
*/
const char* readPlayerHead(const char* p, const char* format, char* word, int* unum)
{
    int n = -1;
    if (std::sscanf(p, format, word, &n) != 1 || n < 0) {
        return nullptr;
    }
    const char* num = p + n;
    char* end = nullptr;
    const long value = std::strtol(num, &end, 10);
    if (end == num) {
        return nullptr;
    }
    *unum = static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
    const char* q = end;
    while (isBlank(*q)) {
        ++q;
    }
    return q;
}

// Reads the marks after a player's numbers; stops on the closing parenthesis or the text's end.
const char* readMarks(const char* p, GlobalPlayerObject& player)
{
    while (*p != '\0' && *p != ')') {
        while (isBlank(*p)) {
            ++p;
        }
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

        while (*p != '\0' && *p != ')' && !isBlank(*p)) {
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

    double bx = 0.0, by = 0.0, bvx = 0.0, bvy = 0.0;
    int n = 0;
    if (std::sscanf(p, form.ball_format, &bx, &by, &bvx, &bvy, &n) < 4) {
        reportError(__LINE__, "***ERROR*** invalide message(2) ", p);
        return;
    }
    ball.setPos(bx, by);
    ball.setVel(bvx, bvy);
    p += n;

    char word[TEAM_WORD_SIZE];
    while (*p != '\0') {
        p = skipTo(p, '(');
        if (*p == '\0') {
            break;
        }

        GlobalPlayerObject player;
        int unum = 0;
        const char* after_head = readPlayerHead(p, form.player_format, word, &unum);
        if (!after_head) {
            reportError(__LINE__, "***ERROR*** invalide message(3) [", p);
            break;
        }

        SideID side = NEUTRAL;
        if (std::strcmp(word, left_name) == 0) {
            side = LEFT;
        }
        else if (std::strcmp(word, right_name) == 0) {
            side = RIGHT;
        }
        else if (left_name[0] == '\0') {
            std::strcpy(left_name, word);
            side = LEFT;
        }
        else if (right_name[0] == '\0') {
            std::strcpy(right_name, word);
            side = RIGHT;
        }
        else {
            reportError(__LINE__, "***ERROR*** invalide message(4) [", p);
            break;
        }

        p = after_head;
        player.setTeam(side, unum, *p == 'g');

        p = skipPast(p, ')');

        double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0, body = 0.0, neck = 0.0;
        n = 0;
        if (std::sscanf(p, " %lf %lf %lf %lf %lf %lf %n ", &x, &y, &vx, &vy, &body, &neck, &n) < 6)
        {
            reportError(__LINE__, "***ERROR*** invalide message(5) [", p);
            break;
        }
        player.setPos(x, y);
        player.setVel(vx, vy);
        player.setAngle(body, neck);
        p += n;

        if (form.has_marks) {
            p = readMarks(p, player);
        }

        players.push_back(player);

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
