/*
 * Sorts what has been heard from players into one list per kind and can print what the latest time
 * brought in. A setter logs its arguments, builds one record and hands it to store(), which keeps
 * the list, the kind's own time and the shared M_time in step. A list is emptied only by the next
 * store of its kind at a different time, so older records stay readable until then and the kind's
 * time tells whether they are current. printDebug() relies on this: it prints a kind only while
 * its time equals M_time.
 */
#include <brela/common/audio_memory.h>

#include <brela/common/logger.h>

namespace brela {

namespace {

// debug log level of every store
constexpr int LOG_LEVEL = 4;
// the free-text decoder's own level
constexpr int FREE_MESSAGE_LOG_LEVEL = 2;

// A kind keeps the records of one time only: a store at another time drops the older ones.
template<typename Record>
void store(std::vector<Record>& records, GameTime& kind_time, GameTime& last_time,
           const Record& record, const GameTime& current)
{
    // The test is for a different time, not a later one, so a time that goes back empties the list
    // too. Records from senders 3 and 7 at one time stay side by side; the first store at another
    // time leaves one record.
    if (kind_time != current) {
        // The old elements are destroyed before record is copied in, so record must not refer to
        // an element of this same list. The setters below pass temporaries.
        records.clear();
    }
    // Nothing is filtered or merged: a second record from the same sender at the same time is
    // appended too, in order of arrival.
    records.push_back(record);
    // Set only after the comparison above, which needs the kind's previous time.
    kind_time = current;
    // Shared by all kinds, so a store at a new time makes printDebug() pass over the kinds that
    // have not been stored at that time.
    last_time = current;
}

// Needs nothing of Record but its sender_, and prints nothing else of it: a ball heard from sender
// 7 gives (7 "Ball"). An empty list prints nothing.
template<typename Record>
void printTagged(std::ostream& os, const std::vector<Record>& records, const char* tag)
{
    for (const Record& r : records) {
        os << '(' << r.sender_ << " \"" << tag << "\")";
    }
}

} // namespace

// The ball's time starts out different from M_time, the other kinds' times equal to it. Equal
// times therefore do not prove that something was heard: before the first store the lists are
// empty, and a reader has to look at the list as well as at its time.
AudioMemory::AudioMemory()
    : M_time(0, 0)
    , M_ball_time(-1, 0)
    , M_pass_time(0, 0)
    , M_our_intercept_time(0, 0)
    , M_opp_intercept_time(0, 0)
    , M_goalie_time(0, 0)
    , M_player_time(0, 0)
    , M_offside_line_time(0, 0)
    , M_defense_line_time(0, 0)
    , M_wait_request_time(0, 0)
    , M_pass_request_time(0, 0)
    , M_run_request_time(0, 0)
    , M_stamina_time(0, 0)
    , M_recovery_time(0, 0)
    , M_dribble_time(0, 0)
    , M_free_message_time(0, 0)
{}

void AudioMemory::setBall(int sender, const Vector2D& pos, const Vector2D& vel,
                          const GameTime& current)
{
    dlog.addText(LOG_LEVEL,
                 "audio_memory: set heard ball: sender=%d pos=(%.3f, %.3f) vel=(%.2f, %.2f)",
                 sender, pos.x, pos.y, vel.x, vel.y);
    store(M_ball, M_ball_time, M_time, Ball(sender, pos, vel), current);
}

void AudioMemory::setPass(int sender, int receiver, const Vector2D& pos, const GameTime& current)
{
    dlog.addText(LOG_LEVEL, "audio_memory: set heard pass: sender=%d receiver=%d, pos=(%.2f, %.2f)",
                 sender, receiver, pos.x, pos.y);
    store(M_pass, M_pass_time, M_time, Pass(sender, receiver, pos), current);
}

// One call feeds one of two lists, each with its own time, so hearing of an opponent's intercept
// leaves older teammate records in place. Interceptor 14 with cycle 5 is stored as opponent 3 with
// cycle 4; interceptor 9 with cycle 1 as teammate 9 with cycle 0. A heard cycle of 0 or less also
// becomes 0.
void AudioMemory::setIntercept(int sender, int interceptor, int cycle, const GameTime& current)
{
    // the heard count includes the cycle the message was sent in
    const int c = cycle > 1 ? cycle - 1 : 0;
    // 11 is still a teammate; 12 is the first opponent and is stored as 1.
    if (interceptor > 11) {
        // Logs the values as heard, before 11 is taken off the number and one off the cycle, so
        // this line differs from the stored record.
        dlog.addText(LOG_LEVEL,
                     "audio_memory: set heard opponent intercept: sender=%d unum=%d cycle=%d",
                     sender, interceptor, cycle);
        store(M_opp_intercept, M_opp_intercept_time, M_time,
              OppIntercept(sender, interceptor - 11, c), current);
    }
    else {
        dlog.addText(LOG_LEVEL,
                     "audio_memory: set heard teammate intercept: sender=%d unum=%d cycle=%d",
                     sender, interceptor, cycle);
        store(M_our_intercept, M_our_intercept_time, M_time, OurIntercept(sender, interceptor, c),
              current);
    }
}

void AudioMemory::setOpponentGoalie(int sender, const Vector2D& pos, const AngleDeg& body,
                                    const GameTime& current)
{
    dlog.addText(LOG_LEVEL, "audio_memory: set heard goalie: sender=%d pos=(%.2f, %.2f) body=%.1f",
                 sender, pos.x, pos.y, body.degree());
    store(M_goalie, M_goalie_time, M_time, Goalie(sender, pos, body), current);
}

void AudioMemory::setPlayer(int sender, int unum, const Vector2D& pos, const GameTime& current)
{
    dlog.addText(LOG_LEVEL,
                 "audio_memory: set heard player. sender=%d unum=%d pos=(%.2f, %.2f) no body",
                 sender, unum, pos.x, pos.y);
    // Body and stamina were not heard, so their marker values go in. The record joins the same
    // list as the full ones, which may then hold both sorts.
    store(M_player, M_player_time, M_time, Player(sender, unum, pos, -360.0, -1.0), current);
}

void AudioMemory::setPlayer(int sender, int unum, const Vector2D& pos, const double& body,
                            const double& stamina, const GameTime& current)
{
    dlog.addText(LOG_LEVEL,
                 "audio_memory: set heard player. sender=%d unum=%d pos=(%.2f, %.2f) body=%.1f",
                 sender, unum, pos.x, pos.y, body);
    // Unlike in setIntercept(), an opponent's number keeps its offset of 11 in the record. The
    // stamina is stored but does not appear in the log line.
    store(M_player, M_player_time, M_time, Player(sender, unum, pos, body, stamina), current);
}

void AudioMemory::setOffsideLine(int sender, const double& offside_line_x, const GameTime& current)
{
    dlog.addText(LOG_LEVEL, "audio_memory: set heard offside line. sender=%d x=%.1f", sender,
                 offside_line_x);
    store(M_offside_line, M_offside_line_time, M_time, OffsideLine(sender, offside_line_x),
          current);
}

void AudioMemory::setDefenseLine(int sender, const double& defense_line_x, const GameTime& current)
{
    dlog.addText(LOG_LEVEL, "audio_memory: set heard defense line. sender=%d x=%.1f", sender,
                 defense_line_x);
    store(M_defense_line, M_defense_line_time, M_time, DefenseLine(sender, defense_line_x),
          current);
}

void AudioMemory::setWaitRequest(int sender, const GameTime& current)
{
    dlog.addText(LOG_LEVEL, "audio_memory: set heard wait request. sender=%d", sender);
    store(M_wait_request, M_wait_request_time, M_time, WaitRequest(sender), current);
}

void AudioMemory::setPassRequest(int sender, const Vector2D& request_pos, const GameTime& current)
{
    dlog.addText(LOG_LEVEL, "audio_memory: set heard pass request. sender=%d pos=(%.1f %.1f)",
                 sender, request_pos.x, request_pos.y);
    store(M_pass_request, M_pass_request_time, M_time, PassRequest(sender, request_pos), current);
}

void AudioMemory::setRunRequest(int sender, int runner, const Vector2D& request_pos,
                                const GameTime& current)
{
    dlog.addText(LOG_LEVEL,
                 "audio_memory: set heard run request. sender=%d runner=%d pos=(%.1f %.1f)", sender,
                 runner, request_pos.x, request_pos.y);
    store(M_run_request, M_run_request_time, M_time, RunRequest(sender, runner, request_pos),
          current);
}

void AudioMemory::setStamina(int sender, const double& rate, const GameTime& current)
{
    dlog.addText(LOG_LEVEL, "audio_memory: set heard stamina. sender=%d rate=%.3f", sender, rate);
    // The rate is stored as given, with no range check or clamping here; the same goes for
    // setRecovery().
    store(M_stamina, M_stamina_time, M_time, Stamina(sender, rate), current);
}

void AudioMemory::setRecovery(int sender, const double& rate, const GameTime& current)
{
    dlog.addText(LOG_LEVEL, "audio_memory: set heard recovery. sender=%d rate=%.3f", sender, rate);
    store(M_recovery, M_recovery_time, M_time, Recovery(sender, rate), current);
}

void AudioMemory::setDribbleTarget(int sender, const Vector2D& pos, int queue_count,
                                   const GameTime& current)
{
    dlog.addText(LOG_LEVEL,
                 "audio_memory: set heard dribble target. sender=%d target=(%.1f %.1f) count=%d",
                 sender, pos.x, pos.y, queue_count);
    store(M_dribble, M_dribble_time, M_time, Dribble(sender, pos, queue_count), current);
}

void AudioMemory::setFreeMessage(int sender, const std::string& msg, const GameTime& current)
{
    dlog.addText(FREE_MESSAGE_LOG_LEVEL, "FreeMessageParser::parse() success! length=%d",
                 static_cast<int>(msg.length()));
    // c_str() ends the logged text at the first zero byte, while the record below copies the whole
    // string.
    dlog.addText(LOG_LEVEL, "audio_memory: set heard free message. sender=%d message=[%s]", sender,
                 msg.c_str());
    store(M_free_message, M_free_message_time, M_time, FreeMessage(sender, msg), current);
}

// Kinds come out in the fixed order of the code, not in the order they were heard; within a kind
// the order is that of arrival.
std::ostream& AudioMemory::printDebug(std::ostream& os) const
{
    if (M_ball_time == M_time) {
        printTagged(os, M_ball, "Ball");
    }
    if (M_pass_time == M_time) {
        printTagged(os, M_pass, "Pass");
    }
    if (M_our_intercept_time == M_time) {
        for (const OurIntercept& r : M_our_intercept) {
            os << '(' << r.sender_ << " \"OurIntercept:" << r.interceptor_ << "\")";
        }
    }
    if (M_opp_intercept_time == M_time) {
        for (const OppIntercept& r : M_opp_intercept) {
            // setIntercept() has already taken 11 off this number, so it is printed as it stands.
            os << '(' << r.sender_ << " \"OppIntercept:" << r.interceptor_ << "\")";
        }
    }
    if (M_goalie_time == M_time) {
        printTagged(os, M_goalie, "Goalie");
    }
    if (M_player_time == M_time) {
        for (const Player& r : M_player) {
            // Here the offset is still on the number: 14 prints as O_3 and 9 as T_9.
            if (r.unum_ > 11) {
                os << '(' << r.sender_ << " \"O_" << r.unum_ - 11 << "\")";
            }
            else {
                os << '(' << r.sender_ << " \"T_" << r.unum_ << "\")";
            }
        }
    }
    if (M_offside_line_time == M_time) {
        printTagged(os, M_offside_line, "OffsideLine");
    }
    if (M_defense_line_time == M_time) {
        printTagged(os, M_defense_line, "DefenseLine");
    }
    if (M_wait_request_time == M_time) {
        printTagged(os, M_wait_request, "Wait");
    }
    if (M_pass_request_time == M_time) {
        printTagged(os, M_pass_request, "PassRequest");
    }
    if (M_run_request_time == M_time) {
        printTagged(os, M_run_request, "RunRequest");
    }
    if (M_stamina_time == M_time) {
        printTagged(os, M_stamina, "Stamina");
    }
    if (M_recovery_time == M_time) {
        printTagged(os, M_recovery, "Recovery");
    }
    if (M_dribble_time == M_time) {
        printTagged(os, M_dribble, "Dribble");
    }
    if (M_free_message_time == M_time) {
        printTagged(os, M_free_message, "FreeMessage");
    }
    return os;
}

} // namespace brela
