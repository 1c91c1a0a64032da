// A training drill as data: how each episode is set up, whether and how the ball is launched,
// and which conditions end it. C++ users build one directly; a drill file is read into the
// same objects (drill_file.h). DrillRunner (drill_runner.h) plays it.

#ifndef BRELA_DRILL_DRILL_H
#define BRELA_DRILL_DRILL_H

#include <brela/drill/outcome.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/types.h>

#include <functional>
#include <string>
#include <vector>

namespace brela {

class GlobalWorldModel;

/*!
  A player named by side and uniform number, not by team name: a drill moves whichever team
  plays that side. unum Unum_Unknown means "any player of that side" where a condition allows
  it; side NEUTRAL means "any player at all".
*/
struct PlayerRef
{
    SideID side = NEUTRAL;
    int unum = Unum_Unknown;

    PlayerRef() = default;
    PlayerRef(SideID s, int u)
        : side(s)
        , unum(u)
    {}

    bool anyone() const { return side == NEUTRAL; }
    bool anyOfSide() const { return side != NEUTRAL && unum == Unum_Unknown; }
};

inline bool operator==(const PlayerRef& a, const PlayerRef& b)
{
    return a.side == b.side && a.unum == b.unum;
}

/*!
  Where something is put at a set-up: a fixed spot, or a spot drawn uniformly from a
  rectangle, a disc or a ring. Draws come from the process-wide random engine, in a fixed
  order so that a seed repeats a run:
  - POINT draws nothing;
  - RECTANGLE draws x, then y; a side of zero width draws nothing;
  - CIRCLE and RING draw the direction first (a uniform u in [0, 1), direction u × 360
    degrees), then the radius, uniform over the area, only when the ring has a width
    (radius_max > radius_min). A CIRCLE is a RING with radius_min 0.
*/
struct Area
{
    enum Kind
    {
        POINT,
        RECTANGLE,
        CIRCLE,
        RING,
    };

    Kind kind = POINT;
    Vector2D center = Vector2D(0.0, 0.0); //!< POINT: the spot; CIRCLE, RING: the centre
    Vector2D min = Vector2D(0.0, 0.0);    //!< RECTANGLE: the corner of the smaller x and y
    Vector2D max = Vector2D(0.0, 0.0);    //!< RECTANGLE: the corner of the larger x and y
    double radius_min = 0.0;              //!< RING
    double radius_max = 0.0;              //!< CIRCLE, RING

    static Area point(const Vector2D& spot);
    static Area rectangle(const Vector2D& min, const Vector2D& max);
    static Area circle(const Vector2D& center, double radius);
    static Area ring(const Vector2D& center, double radius_min, double radius_max);

    //! a spot of the area, drawn as the class comment says
    Vector2D draw() const;
    //! edges included
    bool contains(const Vector2D& point) const;
};

/*!
  Which way a placed player faces. NONE keeps the player's body direction as the world model
  last saw it (0 when not known): the move command carries a direction all the same, since the
  server reads the velocity that stops the player only after one.
*/
struct Facing
{
    enum Kind
    {
        NONE,
        ANGLE, //!< an absolute direction, degrees
        POINT, //!< towards a point of the field
        BALL,  //!< towards the ball's spot of this set-up
    };

    Kind kind = NONE;
    double angle = 0.0;
    Vector2D point = Vector2D(0.0, 0.0);

    static Facing none() { return Facing(); }
    static Facing towardsAngle(double deg);
    static Facing towardsPoint(const Vector2D& point);
    static Facing towardsBall();
};

//! One listed player of the drill and where each set-up puts it.
struct PlayerPlacement
{
    PlayerRef player;
    Area area;
    Facing facing;
    /*!
      The player is its side's goalkeeper. A trainer cannot make a player a goalkeeper (its
      team connects it as one); this tells the reader of the drill, and the stand-in
      simulator, who is.
    */
    bool goalie = false;
};

/*!
  Where each set-up puts the ball: a spot of area, or, when at_player names a listed player,
  that player's spot of this set-up plus offset ("the ball at an attacker's feet"). The ball
  gets velocity (at rest by default).
*/
struct BallPlacement
{
    Area area;
    PlayerRef at_player;                    //!< unum Unum_Unknown: not at a player
    Vector2D offset = Vector2D(0.0, 0.0);   //!< from the player's spot
    Vector2D velocity = Vector2D(0.0, 0.0); //!< given with the move
};

//! Every other player of a side, moved into an area at each set-up.
struct Parking
{
    SideID side = NEUTRAL;
    Area area;
    Facing facing;
};

/*!
  The launch: some cycles after the set-up, the ball is put back on its set-up spot with a
  speed drawn from [speed_min, speed_max) towards the target, turned by a deviation drawn
  from [deviation_min, deviation_max) degrees. The deviation is drawn before the speed.
*/
struct Launch
{
    bool enabled = false;
    /*!
      The launch comes in the after_cycles-th step spent waiting after the set-up. A
      repeated set-up (restart_on_touch) does not start the count again.
    */
    int after_cycles = 4;

    //! towards target_point, or towards the spot where this set-up put target_player
    //! (its current position when the drill does not place it)
    bool at_player = false;
    Vector2D target_point = Vector2D(0.0, 0.0);
    PlayerRef target_player;

    double speed_min = 2.0;
    //! 0: the server's maximum ball speed. A range that is empty once known launches at
    //! speed_max when above 0, else at speed_min.
    double speed_max = 0.0;
    double deviation_min = 0.0;
    double deviation_max = 0.0;

    //! a player with the ball within its kickable area before the launch makes the drill
    //! set the episode up again at once, without ending it
    bool restart_on_touch = false;
};

struct DrillContext;

/*!
  A condition of the user's own, checked after the built-in ones except `stopped` (see
  EndConditions). It returns whether the episode ends and may name who caused it.
*/
struct CustomCondition
{
    std::string name; //!< the outcome's name in the log and the summary
    std::function<bool(const DrillContext& context, PlayerRef& caused_by)> holds;
};

/*!
  The conditions that end an episode. Every step after the set-up (after the launch, for a
  drill with a launch) the runner checks the enabled ones in this order, and the first that
  holds ends the episode. "Who touched the ball last" is, at each step, the player the view
  marks as having kicked (the first in the world's list), else the nearest player with the ball
  within its kickable area; a ball put at a listed player's feet (within the default kickable
  area) is that player's from the set-up on.
   1. goal           the referee called a goal; caused by the side that scored and, when
                     known, that side's player who touched the ball last
   2. captured       a player of `captured_side` has had the ball within its kickable area for
                     `captured_cycles` consecutive steps, or that side's goalkeeper caught it
                     (the referee's catch call, unless the same step's calls annul it with a
                     back pass)
   3. reached        `reached_by` has the ball within its kickable area (any player of a side
                     when unum is unknown, any player at all when the side is NEUTRAL); the
                     nearest such player to the ball, the earlier listed on a tie
   4. untouched      no player has touched the ball (within its kickable area, or kicked it)
                     for `untouched` cycles, counted from the set-up or from the last step a
                     player touched it; caused by nobody
   5. out_of_bounds  the ball left the field (a ball behind a goal line between the posts is
                     not out: a goal may be on its way), or the referee called a kick-in, a
                     corner kick or a goal kick; caused by the player who touched the ball
                     last, when known
   6. out_of_region  the ball left `region` (the same exception for a ball behind a goal line
                     between the posts); caused as out_of_bounds
   7. out_of_time    the episode has lasted `time_limit` cycles since its set-up
   8. custom         the user's conditions, in their order
   9. stopped        any other referee call that stops play (offside, a foul, a free kick, a
                     back pass, a kick-off, …; not play_on, not the match's schedule (half
                     time, before kick-off, time over, extra time and penalties), and not the
                     mode this drill's set-up asks for); caused by the side the call names as
                     the offender, when it does
  A referee call counts for an episode only when it is stamped with a cycle after the
  episode's set-up cycle: calls of the set-up's own cycle still belong to the previous play.

  Outside these conditions, an episode ends `interrupted` (caused by nobody) when the
  referee calls half time, or when the clock has stood still for
  DrillRunner::STILL_CLOCK_STEPS steps of the episode with no condition holding. The match's
  end (time over, or "time_extended" and the extra time and penalties that follow it) ends
  the run: the open episode stays open (outcome none). So does a clock standing still that
  long at or after the cycle where the server's parameters end regular time: with the ear off
  that is all the trainer sees of the referee's end.
*/
struct EndConditions
{
    bool goal = false;

    bool captured = false;
    SideID captured_side = NEUTRAL;
    int captured_cycles = 1;

    bool reached = false;
    PlayerRef reached_by;

    int untouched = 0; //!< cycles; 0: no untouched

    bool out_of_bounds = false;

    bool out_of_region = false;
    Area region; //!< a RECTANGLE, CIRCLE or RING

    int time_limit = 0; //!< cycles; 0: no out_of_time

    bool stopped = false;

    std::vector<CustomCondition> custom;
};

/*!
  A whole drill. An episode's life:
  - set-up: the commands, in this order: recover (when `recover`), the ball, the play mode
    (when not PM_Null), each listed player in list order, the parked players, the say
    message (when not empty). Every draw of the set-up is made before its first command, in
    this order: the listed players in list order, the ball, the parked players;
  - launch (when enabled): see Launch;
  - watch: the end conditions, every step, in their order;
  then the next episode's set-up, in the same step.
  Before the first set-up the drill waits, with one log line and no commands, until every
  player it moves is on the field and both team names are known (only the side's name for a
  drill that moves one side's players). With `start` AFTER_END the first set-up waits, as
  well, until the end conditions first hold (the intercept drill starts when a player first
  has the ball).
*/
struct Drill
{
    enum class Start
    {
        AT_ONCE,
        AFTER_END,
    };

    std::string name;
    Start start = Start::AT_ONCE;

    bool recover = false;
    bool place_ball = true;
    BallPlacement ball;
    PlayMode play_mode = PM_PlayOn; //!< PM_Null: the set-up leaves the play mode alone
    std::vector<PlayerPlacement> players;
    std::vector<Parking> parking;
    std::string say;

    Launch launch;
    EndConditions end;

    /*!
      The trainer says the episode signals (episode_signal.h) at each set-up, launch and end,
      as the trainer's --signals asks; a drill file's top-level `signals = true`.
    */
    bool signals = false;

    //! a condition that rests on the referee's calls: the trainer must turn its ear on
    bool needsReferee() const;

    /*!
      Checks what the types cannot: numbers in 1..11, finite numbers within -1000..1000 (far
      beyond any field, and safe from overflow in sums and squares), non-empty ranges, an
      outcome without what it needs (captured without a side, out_of_region without a region,
      a launch at a player the drill does not list, …), a player listed twice, no end
      condition at all.
      \return an empty text when the drill can be played, otherwise what is wrong, one line
    */
    std::string check() const;
};

/*!
  What a condition sees: the world as of this step, the referee's calls of this step, and
  the episode so far.
*/
struct DrillContext
{
    const GlobalWorldModel* world = nullptr;
    long cycle = 0;
    long setup_cycle = 0;
    long launch_cycle = -1;
};

} // namespace brela

#endif
