/*
 * Defines one record type for each kind of heard message and the store that holds them, with a
 * list and a time per kind and one more time for the latest store of any kind. Setters add records
 * under the time they are given; readers fetch a list and its time through const accessors.
 * Nothing expires by itself, so a reader must compare the kind's time with the time it is
 * interested in before using the list. The setters are virtual and the data protected, which lets
 * a derived class change how messages are recorded.
 */
#ifndef BRELA_COMMON_AUDIO_MEMORY_H
#define BRELA_COMMON_AUDIO_MEMORY_H

#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/game_time.h>

#include <ostream>
#include <string>
#include <vector>

namespace brela {

/*!
  \brief store of what has been heard from players, decoded and sorted by kind.

  Each kind keeps only the records heard at the latest time that kind was heard.
*/
class AudioMemory
{
public:
    // As in the other records, sender_ is the one who spoke. Several senders may report the ball
    // at one time; their records stand side by side and the reader has to choose or combine.
    struct Ball
    {
        int sender_;
        Vector2D pos_;
        Vector2D vel_;
        Ball(int sender, const Vector2D& pos, const Vector2D& vel)
            : sender_(sender)
            , pos_(pos)
            , vel_(vel)
        {}
    };

    struct Pass
    {
        int sender_;
        int receiver_;
        // Taken from the pos argument of setPass().
        Vector2D receive_pos_;
        Pass(int sender, int receiver, const Vector2D& receive_pos)
            : sender_(sender)
            , receiver_(receiver)
            , receive_pos_(receive_pos)
        {}
    };

    // Has the same fields as OppIntercept but is a type of its own, so the compiler refuses a
    // record of one side in the other side's list.
    struct OurIntercept
    {
        int sender_;
        int interceptor_; //!< teammate's uniform number
        // Filled by setIntercept() with the heard count less one, and at least 0: heard 5 is kept
        // as 4, heard 1 as 0.
        int cycle_;
        OurIntercept(int sender, int interceptor, int cycle)
            : sender_(sender)
            , interceptor_(interceptor)
            , cycle_(cycle)
        {}
    };

    // The number is held without the offset of 11 that messages use: heard 14 is kept as 3.
    // Player::unum_ keeps the offset, so the two must not be compared directly.
    struct OppIntercept
    {
        int sender_;
        int interceptor_; //!< opponent's uniform number
        int cycle_;
        OppIntercept(int sender, int interceptor, int cycle)
            : sender_(sender)
            , interceptor_(interceptor)
            , cycle_(cycle)
        {}
    };

    struct Goalie
    {
        int sender_;
        Vector2D pos_;
        AngleDeg body_;
        Goalie(int sender, const Vector2D& pos, const AngleDeg& body)
            : sender_(sender)
            , pos_(pos)
            , body_(body)
        {}
    };

    // Serves both teams and both setPlayer() overloads. A reader splits the teams by unum_, where
    // 18 is opponent 7, and must test body_ and stamina_ for their marker values before
    // calculating with them.
    struct Player
    {
        int sender_;
        int unum_; //!< 1-11 a teammate, 12-22 an opponent (its number + 11)
        Vector2D pos_;
        double body_;    //!< degrees; -360 when not heard
        double stamina_; //!< -1 when not heard
        Player(int sender, int unum, const Vector2D& pos, const double& body, const double& stamina)
            : sender_(sender)
            , unum_(unum)
            , pos_(pos)
            , body_(body)
            , stamina_(stamina)
        {}
    };

    struct OffsideLine
    {
        int sender_;
        double x_;
        OffsideLine(int sender, const double& x)
            : sender_(sender)
            , x_(x)
        {}
    };

    struct DefenseLine
    {
        int sender_;
        double x_;
        DefenseLine(int sender, const double& x)
            : sender_(sender)
            , x_(x)
        {}
    };

    // Carries nothing but the sender: the request is the presence of the record at its time.
    struct WaitRequest
    {
        int sender_;
        // explicit keeps a bare int from turning silently into a request.
        explicit WaitRequest(int sender)
            : sender_(sender)
        {}
    };

    struct PassRequest
    {
        int sender_;
        Vector2D pos_;
        PassRequest(int sender, const Vector2D& pos)
            : sender_(sender)
            , pos_(pos)
        {}
    };

    // The speaker and the runner are held separately, so a player can ask for another's run.
    struct RunRequest
    {
        int sender_;
        int runner_;
        Vector2D pos_;
        RunRequest(int sender, int runner, const Vector2D& pos)
            : sender_(sender)
            , runner_(runner)
            , pos_(pos)
        {}
    };

    struct Stamina
    {
        int sender_;
        // Held as heard; the constructor checks no range.
        double rate_;
        Stamina(int sender, const double& rate)
            : sender_(sender)
            , rate_(rate)
        {}
    };

    struct Recovery
    {
        int sender_;
        double rate_;
        Recovery(int sender, const double& rate)
            : sender_(sender)
            , rate_(rate)
        {}
    };

    struct Dribble
    {
        int sender_;
        Vector2D target_;
        int queue_count_;
        Dribble(int sender, const Vector2D& target, int queue_count)
            : sender_(sender)
            , target_(target)
            , queue_count_(queue_count)
        {}
    };

    struct FreeMessage
    {
        int sender_;
        // An own copy of the text, so the caller's string may change or go away after the store.
        std::string message_;
        FreeMessage(int sender, const std::string& message)
            : sender_(sender)
            , message_(message)
        {}
    };

protected:
    GameTime M_time; //!< time of the latest store of any kind

    // Each list is paired with the time declared after it, and all records in the list belong to
    // that time. A derived class that changes a list directly must set that time and M_time as
    // well, or printDebug() will pass over the records or print old ones as current.
    std::vector<Ball> M_ball;
    GameTime M_ball_time;

    std::vector<Pass> M_pass;
    GameTime M_pass_time;

    std::vector<OurIntercept> M_our_intercept;
    // Separate from the opponents' time, since one setIntercept() call touches only one of the two
    // lists.
    GameTime M_our_intercept_time;

    std::vector<OppIntercept> M_opp_intercept;
    GameTime M_opp_intercept_time;

    std::vector<Goalie> M_goalie;
    GameTime M_goalie_time;

    std::vector<Player> M_player;
    GameTime M_player_time;

    std::vector<OffsideLine> M_offside_line;
    GameTime M_offside_line_time;

    std::vector<DefenseLine> M_defense_line;
    GameTime M_defense_line_time;

    std::vector<WaitRequest> M_wait_request;
    GameTime M_wait_request_time;

    std::vector<PassRequest> M_pass_request;
    GameTime M_pass_request_time;

    std::vector<RunRequest> M_run_request;
    GameTime M_run_request_time;

    std::vector<Stamina> M_stamina;
    GameTime M_stamina_time;

    std::vector<Recovery> M_recovery;
    GameTime M_recovery_time;

    std::vector<Dribble> M_dribble;
    GameTime M_dribble_time;

    std::vector<FreeMessage> M_free_message;
    GameTime M_free_message_time;

public:
    AudioMemory();
    // Virtual so that a derived store can be deleted through a pointer to this class.
    virtual ~AudioMemory() = default;

    // The time of the last store in call order, which need not be the greatest time ever stored.
    // It is (0, 0) until the first store.
    const GameTime& time() const { return M_time; }

    // Like the other list accessors, this gives a reference to the live list. The next store of
    // the kind may clear or reallocate it, so references to records and iterators must not be kept
    // across a setter call; copy what has to last.
    const std::vector<Ball>& ball() const { return M_ball; }
    // Tells whether ball() is current: when no ball is heard for some cycles, the list still holds
    // the last ones heard, under their old time.
    const GameTime& ballTime() const { return M_ball_time; }
    const std::vector<Pass>& pass() const { return M_pass; }
    const GameTime& passTime() const { return M_pass_time; }
    const std::vector<OurIntercept>& ourIntercept() const { return M_our_intercept; }
    const GameTime& ourInterceptTime() const { return M_our_intercept_time; }
    const std::vector<OppIntercept>& oppIntercept() const { return M_opp_intercept; }
    const GameTime& oppInterceptTime() const { return M_opp_intercept_time; }
    const std::vector<Goalie>& goalie() const { return M_goalie; }
    const GameTime& goalieTime() const { return M_goalie_time; }
    // Does not include what setOpponentGoalie() stores; that goes to goalie() alone.
    const std::vector<Player>& player() const { return M_player; }
    const GameTime& playerTime() const { return M_player_time; }
    const std::vector<OffsideLine>& offsideLine() const { return M_offside_line; }
    const GameTime& offsideLineTime() const { return M_offside_line_time; }
    const std::vector<DefenseLine>& defenseLine() const { return M_defense_line; }
    const GameTime& defenseLineTime() const { return M_defense_line_time; }
    const std::vector<WaitRequest>& waitRequest() const { return M_wait_request; }
    const GameTime& waitRequestTime() const { return M_wait_request_time; }
    const std::vector<PassRequest>& passRequest() const { return M_pass_request; }
    const GameTime& passRequestTime() const { return M_pass_request_time; }
    const std::vector<RunRequest>& runRequest() const { return M_run_request; }
    const GameTime& runRequestTime() const { return M_run_request_time; }
    const std::vector<Stamina>& stamina() const { return M_stamina; }
    const GameTime& staminaTime() const { return M_stamina_time; }
    const std::vector<Recovery>& recovery() const { return M_recovery; }
    const GameTime& recoveryTime() const { return M_recovery_time; }
    const std::vector<Dribble>& dribble() const { return M_dribble; }
    const GameTime& dribbleTime() const { return M_dribble_time; }
    const std::vector<FreeMessage>& freeMessage() const { return M_free_message; }
    const GameTime& freeMessageTime() const { return M_free_message_time; }

    // An override replaces the whole effect of a setter. Unless it calls the base version or
    // updates the list, the kind's time and M_time itself, the message leaves no trace in the
    // store. This holds for the other setters as well.
    virtual void setBall(int sender, const Vector2D& pos, const Vector2D& vel,
                         const GameTime& current);
    virtual void setPass(int sender, int receiver, const Vector2D& pos, const GameTime& current);
    //! an interceptor number above 11 is an opponent's number + 11
    virtual void setIntercept(int sender, int interceptor, int cycle, const GameTime& current);
    virtual void setOpponentGoalie(int sender, const Vector2D& pos, const AngleDeg& body,
                                   const GameTime& current);
    // For a player heard without body and stamina. A derived class that overrides just one of the
    // two overloads hides the other from calls made through the derived type, unless it adds a
    // using declaration.
    virtual void setPlayer(int sender, int unum, const Vector2D& pos, const GameTime& current);
    virtual void setPlayer(int sender, int unum, const Vector2D& pos, const double& body,
                           const double& stamina, const GameTime& current);
    virtual void setOffsideLine(int sender, const double& offside_line_x, const GameTime& current);
    virtual void setDefenseLine(int sender, const double& defense_line_x, const GameTime& current);
    virtual void setWaitRequest(int sender, const GameTime& current);
    virtual void setPassRequest(int sender, const Vector2D& request_pos, const GameTime& current);
    virtual void setRunRequest(int sender, int runner, const Vector2D& request_pos,
                               const GameTime& current);
    virtual void setStamina(int sender, const double& rate, const GameTime& current);
    virtual void setRecovery(int sender, const double& rate, const GameTime& current);
    virtual void setDribbleTarget(int sender, const Vector2D& pos, int queue_count,
                                  const GameTime& current);
    virtual void setFreeMessage(int sender, const std::string& msg, const GameTime& current);

    //! the kinds stored at the latest time, one "(sender "tag")" entry per record, no line end
    virtual std::ostream& printDebug(std::ostream& os) const;
};

} // namespace brela

#endif
