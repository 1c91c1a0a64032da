/*
 * Reads the trainer's text commands, applies them to the match and words the answers. The text is
 * split by tokenize into parentheses and words; handle picks a branch by the second token and
 * passes the longer commands on to move, changePlayerType and say. Nothing is sent from here: each
 * result goes back as an Outcome, and the caller does the sending and switches the compression. A
 * command can change only the eye and ear switches in the Protocol itself; the rest is done to the
 * Match, which is held by reference and must outlive it. The free functions serve the registration
 * of trainer and players.
 */
#include "protocol.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

using brela::Vector2D;

namespace simserver {

namespace {

const char* const ILLEGAL_COMMAND_FORM = "(error illegal_command_form)";
const char* const ILLEGAL_OBJECT_FORM = "(error illegal_object_form)";
const char* const UNKNOWN_COMMAND = "(error unknown_command)";
const char* const NO_TEAM_FOUND = "(warning no_team_found)";
const char* const NO_SUCH_PLAYER = "(warning no_such_player)";

// The whole token must be a number: strtod stops at the first character it cannot use, so "1.5x"
// fails. It would also accept "nan", "inf" and an overflowing "1e999"; the finite test refuses
// those. On failure out is left as it was.
bool toReal(const std::string& token, double* out)
{
    if (token.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) {
        return false;
    }
    *out = value;
    return true;
}

bool toInt(const std::string& token, int* out)
{
    if (token.empty()) {
        return false;
    }
    // strtol sets errno on overflow but never clears it, so an old error would make a good number
    // fail.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(token.c_str(), &end, 10);
    // A long may be wider than an int: "3000000000" can pass strtol and must still be refused
    // here. "2.0" fails too, as the parse stops at the point.
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

Protocol::Outcome replyWith(const std::string& reply)
{
    Protocol::Outcome outcome;
    outcome.reply = reply;
    return outcome;
}

} // namespace

// For example "(move (ball) 1 2)" gives eight tokens: ( move ( ball ) 1 2 ). The parsers below
// count tokens and index them by position, so a change in the splitting moves all their indices.
std::vector<std::string> tokenize(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string::size_type i = 0;
    const std::string::size_type n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        }
        else if (c == '(' || c == ')') {
            tokens.emplace_back(1, c);
            ++i;
        }
        else if (c == '"') {
            // The quotes stay in the token, and a text with no closing quote runs to the end of
            // the input.
            const std::string::size_type close = text.find('"', i + 1);
            const std::string::size_type end = close == std::string::npos ? n : close + 1;
            tokens.push_back(text.substr(i, end - i));
            i = end;
        }
        else {
            const std::string::size_type start = i;
            while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' &&
                   text[i] != '\r' && text[i] != '(' && text[i] != ')')
            {
                ++i;
            }
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

bool parsePlayerInit(const std::string& text, std::string* team, double* version)
{
    const std::vector<std::string> t = tokenize(text);
    // ( init TEAM ( version V ) [( goalie )] )
    const bool goalie = t.size() == 11 && t[7] == "(" && t[8] == "goalie" && t[9] == ")";
    // The size test comes first, which keeps the indices after it in range. The goalie form is
    // accepted but not reported to the caller.
    if ((t.size() != 8 && !goalie) || t[0] != "(" || t[1] != "init" || t[2] == "(" || t[2] == ")" ||
        t[3] != "(" || t[4] != "version" || t[6] != ")" || t.back() != ")")
    {
        return false;
    }
    double v = 0.0;
    if (!toReal(t[5], &v) || v <= 0.0) {
        return false;
    }
    *team = t[2];
    *version = v;
    return true;
}

std::string coachHear(long cycle, const std::string& text)
{
    return "(hear " + std::to_string(cycle) + " coach \"" + text + "\")";
}

bool parseInit(const std::string& text, double* version)
{
    const std::vector<std::string> t = tokenize(text);
    // ( init ( version V ) )
    if (t.size() != 7 || t[0] != "(" || t[1] != "init" || t[2] != "(" || t[3] != "version" ||
        t[5] != ")" || t[6] != ")")
    {
        return false;
    }
    double v = 0.0;
    if (!toReal(t[4], &v) || v <= 0.0) {
        return false;
    }
    *version = v;
    return true;
}

std::vector<std::string> registrationMessages(double version, const ParamSet& sparam,
                                              const ParamSet& pparam,
                                              const std::vector<PlayerTypeValues>& types)
{
    std::vector<std::string> messages;
    messages.emplace_back("(init ok)");
    // the real server announces no parameters below version 7
    if (version < 7.0) {
        return messages;
    }
    // From 8 on the parameters go by name, and from 7 up to 8 by position. The two parameter sets
    // come before the player types, one message for each type.
    if (version >= 8.0) {
        messages.push_back(sparam.namedMessage(version));
        messages.push_back(pparam.namedMessage(version));
    }
    else {
        messages.push_back(sparam.positionalMessage(serverParamPositional(sparam)));
        messages.push_back(pparam.positionalMessage(playerParamPositional(pparam)));
    }
    for (const PlayerTypeValues& t : types) {
        messages.push_back(t.message(version));
    }
    return messages;
}

Protocol::Protocol(Match& match, double version, std::size_t say_size)
    : M_match(match)
    , M_version(version)
    , M_say_size(say_size)
{}

void Protocol::appendView(std::string& out) const
{
    M_match.appendView(out, M_version >= 7.0 ? "see_global" : "see", M_version >= 7.0);
}

std::string Protocol::refereeHear(const std::string& mode_text) const
{
    return "(hear referee " + std::to_string(M_match.cycle()) + " " + mode_text + ")";
}

Protocol::Outcome Protocol::handle(const std::string& text)
{
    const std::vector<std::string> t = tokenize(text);
    if (t.size() < 3 || t.front() != "(" || t.back() != ")") {
        return replyWith(ILLEGAL_COMMAND_FORM);
    }
    const std::string& name = t[1];
    // The count includes both outer parentheses: 3 means a command without arguments, 4 one with a
    // single word.
    const std::size_t n = t.size();

    if (name == "done" && n == 3) {
        Outcome outcome;
        outcome.done = true;
        return outcome;
    }
    if (name == "eye" || name == "ear") {
        if (n != 4 || (t[2] != "on" && t[2] != "off")) {
            return replyWith(ILLEGAL_COMMAND_FORM);
        }
        (name == "eye" ? M_eye : M_ear) = t[2] == "on";
        return replyWith("(ok " + name + " " + t[2] + ")");
    }
    if (name == "look" && n == 3) {
        std::string reply;
        M_match.appendView(reply, "ok look", M_version >= 7.0);
        return replyWith(reply);
    }
    if (name == "check_ball" && n == 3) {
        return replyWith("(ok check_ball " + std::to_string(M_match.cycle()) + " " +
                         M_match.ballStatus() + ")");
    }
    if (name == "team_names" && n == 3) {
        std::string reply = "(ok team_names";
        if (!M_match.teamName(1).empty()) {
            reply += " (team l " + M_match.teamName(1) + ")";
        }
        if (!M_match.teamName(-1).empty()) {
            reply += " (team r " + M_match.teamName(-1) + ")";
        }
        return replyWith(reply + ")\n");
    }
    if (name == "start" && n == 3) {
        M_match.kickOff();
        return replyWith("(ok start)");
    }
    if (name == "recover" && n == 3) {
        return replyWith("(ok recover)\n");
    }
    if (name == "change_mode") {
        if (n != 4) {
            return replyWith(ILLEGAL_COMMAND_FORM);
        }
        return replyWith(M_match.changeMode(t[2]) ? "(ok change_mode)" : "(error illegal_mode)");
    }
    if (name == "move") {
        return move(t);
    }
    if (name == "change_player_type") {
        return changePlayerType(t);
    }
    if (name == "say") {
        return say(text);
    }
    if (name == "compression") {
        int level = 0;
        // The reply repeats the level as it was sent, while a negative one counts as 0: "-1" is
        // answered with "(ok compression -1)" and turns compression off. Above 9 the command is
        // refused.
        if (n != 4 || !toInt(t[2], &level) || level > 9) {
            return replyWith(ILLEGAL_COMMAND_FORM);
        }
        Outcome outcome;
        outcome.reply = "(ok compression " + t[2] + ")";
        outcome.set_compression = true;
        outcome.compression = level < 0 ? 0 : level;
        return outcome;
    }
    // These names are known but came with arguments, as in "(look now)", so the form is wrong and
    // not the command.
    if (name == "done" || name == "look" || name == "check_ball" || name == "team_names" ||
        name == "start" || name == "recover")
    {
        return replyWith(ILLEGAL_COMMAND_FORM);
    }
    return replyWith(UNKNOWN_COMMAND);
}

Protocol::Outcome Protocol::move(const std::vector<std::string>& t)
{
    // ( move ( ball ) X Y [DIR [VX VY]] )  or  ( move ( player TEAM UNUM ) X Y [DIR [VX VY]] )
    if (t.size() < 5 || t[2] != "(") {
        return replyWith(ILLEGAL_OBJECT_FORM);
    }
    // Index of the X token: five tokens stand before it in the ball form, seven in the player
    // form.
    std::size_t first = 0;
    bool ball = false;
    if (t[3] == "ball" && t[4] == ")") {
        ball = true;
        first = 5;
    }
    else if (t[3] == "player" && t.size() >= 7 && t[6] == ")") {
        first = 7;
    }
    else {
        return replyWith(ILLEGAL_OBJECT_FORM);
    }

    // The last token is the closing parenthesis, hence the 1: "(move (ball) 1 2)" gives 8 - 1 - 5
    // = 2. With "(move (ball)" the subtraction wraps around to a huge unsigned number, which the
    // next test refuses before it can be used as a loop bound.
    const std::size_t count = t.size() - 1 - first;
    if (count != 2 && count != 3 && count != 5) {
        return replyWith(ILLEGAL_COMMAND_FORM);
    }
    double values[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < count; ++i) {
        if (!toReal(t[first + i], &values[i])) {
            return replyWith(ILLEGAL_COMMAND_FORM);
        }
    }
    const Vector2D pos(values[0], values[1]);
    const Vector2D vel(values[3], values[4]);

    // The ball has no direction: a DIR must be a valid number but is not passed on. Without VX and
    // VY the ball is put down at rest.
    if (ball) {
        M_match.moveBall(pos, count == 5 ? vel : Vector2D(0.0, 0.0));
        return replyWith("(ok move)");
    }

    int unum = 0;
    if (!toInt(t[5], &unum)) {
        return replyWith(ILLEGAL_OBJECT_FORM);
    }
    bool no_team = false;
    Match::Player* p = M_match.findPlayer(t[4], unum, &no_team);
    if (!p) {
        return replyWith(no_team ? NO_TEAM_FOUND : NO_SUCH_PLAYER);
    }
    // Values that were not given go as null rather than 0, so that the match can tell them apart.
    M_match.movePlayer(*p, pos, count >= 3 ? &values[2] : nullptr, count == 5 ? &vel : nullptr);
    return replyWith("(ok move)");
}

Protocol::Outcome Protocol::changePlayerType(const std::vector<std::string>& t)
{
    // ( change_player_type TEAM UNUM TYPE )
    int unum = 0;
    int type = 0;
    if (t.size() != 6 || !toInt(t[3], &unum) || !toInt(t[4], &type)) {
        return replyWith(ILLEGAL_COMMAND_FORM);
    }
    bool no_team = false;
    // The player is looked up before the type is checked, so a command wrong in both gets the
    // warning about the player.
    Match::Player* p = M_match.findPlayer(t[2], unum, &no_team);
    if (!p) {
        return replyWith(no_team ? NO_TEAM_FOUND : NO_SUCH_PLAYER);
    }
    if (type < 0 || type >= M_match.typeCount()) {
        return replyWith("(error out_of_range_player_type)");
    }
    M_match.setPlayerType(*p, type);
    return replyWith("(ok change_player_type " + t[2] + " " + t[3] + " " + t[4] + ")");
}

// Works on the raw text because the tokens have lost the spacing. The first "say" in it is the
// command's name, as handle has seen only a parenthesis before it.
Protocol::Outcome Protocol::say(const std::string& text)
{
    // Everything between "(say " and the last closing parenthesis is the message, parentheses
    // inside and all.
    const std::string::size_type start = text.find("say") + 3;
    const std::string::size_type close = text.rfind(')');
    std::string msg;
    // In "(say)" the closing parenthesis stands right at start; the message stays empty and is
    // refused below.
    if (close != std::string::npos && close > start) {
        msg = text.substr(start, close - start);
    }
    const std::string::size_type b = msg.find_first_not_of(" \t");
    const std::string::size_type e = msg.find_last_not_of(" \t");
    msg = b == std::string::npos ? std::string() : msg.substr(b, e - b + 1);
    // The real server refuses a text in double quotes; one with a quote elsewhere could not be
    // heard between the hear message's quotes, so it goes the same way.
    if (msg.empty() || msg.find('"') != std::string::npos) {
        return replyWith(ILLEGAL_COMMAND_FORM);
    }
    // What the players hear stops at the first ':' or '=' and after say_coach_msg_size
    // characters; the trainer is not told.
    const std::string::size_type cut = std::min(msg.find_first_of(":="), M_say_size);
    // Without a separator find_first_of gives npos, the largest value, and the size limit decides.
    // "go:left" is cut at 2 and leaves "go".
    if (cut < msg.size()) {
        msg.erase(cut);
    }
    Outcome outcome;
    // the trainer's own ear hears the referee say it, in the same words
    outcome.hear = "(hear " + std::to_string(M_match.cycle()) + " referee \"" + msg + "\")";
    outcome.reply = "(ok say)";
    outcome.said = true;
    // Moved last, since the hear text above is built from msg.
    outcome.coach_text = std::move(msg);
    return outcome;
}

} // namespace simserver
