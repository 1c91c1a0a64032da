#ifndef BRELA_COMMON_PLAYER_TYPE_H
#define BRELA_COMMON_PLAYER_TYPE_H

#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace brela {

namespace rcg {
struct player_type_t;
}

class ServerParam;

/*!
  One heterogeneous player type: its eleven attributes, the values derived from them once at
  construction, and the physics and stamina predictions built on them.

  Every constructor except the copy ends with initAdditionalParams(), which computes the derived
  values (kickable area, reachable top speed, dash-distance table) from the attributes; a
  constructor defined elsewhere sets the id and the attributes and then calls it.
*/
class PlayerType
{
public:
    //! the dash-distance table never grows past this many cycles
    static constexpr int MAX_DASH_TABLE_SIZE = 50;

private:
    int M_id = 0;
    double M_player_speed_max = 0.0;
    double M_stamina_inc_max = 0.0;
    double M_player_decay = 0.0;
    double M_inertia_moment = 0.0;
    double M_dash_power_rate = 0.0;
    double M_player_size = 0.0;
    double M_kickable_margin = 0.0;
    double M_kick_rand = 0.0;
    double M_extra_stamina = 0.0;
    double M_effort_max = 0.0;
    double M_effort_min = 0.0;

    double M_kickable_area = 0.0;
    double M_real_speed_max = 0.0;
    double M_player_speed_max2 = 0.0;
    double M_real_speed_max2 = 0.0;
    int M_cycles_to_reach_max_speed = -1;
    std::vector<double> M_dash_distance_table;

public:
    /*!
      Explicit attributes. An id below -1 or not below PlayerParam::i().playerTypes() is reported
      on standard error; the type is built all the same.
    */
    PlayerType(const ServerParam& sparam, int id, const double& pspdmax, const double& sincmax,
               const double& pdecay, const double& imoment, const double& dprate,
               const double& psize, const double& kmargin, const double& krand,
               const double& estamina, const double& effmax, const double& effmin);

    //! the default type: id 0 and the server parameters' default attributes
    explicit PlayerType(const ServerParam& sparam);

    /*!
      From a "(player_type " message: the named form from protocol version 8 on, the positional
      form before it. The type starts as the default type of sparam, so an id or an attribute
      that the message does not deliver (omitted, or after a read error) keeps that default.
    */
    PlayerType(const ServerParam& sparam, const char* msg, const double& version);

    //! from a game-log record
    PlayerType(const ServerParam& sparam, const rcg::player_type_t& from);

    void convertTo(rcg::player_type_t& to) const;

    //! the named form, readable by the message constructor
    std::string toStr() const;

    //! one attribute a line, then a flush
    std::ostream& print(std::ostream& os) const;

    int id() const { return M_id; }
    const double& playerSpeedMax() const { return M_player_speed_max; }
    const double& staminaIncMax() const { return M_stamina_inc_max; }
    const double& playerDecay() const { return M_player_decay; }
    const double& inertiaMoment() const { return M_inertia_moment; }
    const double& dashPowerRate() const { return M_dash_power_rate; }
    const double& playerSize() const { return M_player_size; }
    const double& kickableMargin() const { return M_kickable_margin; }
    const double& kickRand() const { return M_kick_rand; }
    const double& extraStamina() const { return M_extra_stamina; }
    const double& effortMax() const { return M_effort_max; }
    const double& effortMin() const { return M_effort_min; }

    const double& kickableArea() const { return M_kickable_area; }
    const double& realSpeedMax() const { return M_real_speed_max; }
    const double& playerSpeedMax2() const { return M_player_speed_max2; }
    const double& realSpeedMax2() const { return M_real_speed_max2; }
    //! entry i: distance covered after i+1 full-power dashes from standstill
    const std::vector<double>& dashDistanceTable() const { return M_dash_distance_table; }

    //! dashes from standstill to come within 0.01 of realSpeedMax(); -1 if not within the table
    int cyclesToReachMaxSpeed() const { return M_cycles_to_reach_max_speed; }

    /*!
      Dashes with the given power from standstill to come within 0.01 of the top speed that power
      reaches. A power that gives no forward acceleration returns 0 (the top speed, zero, is
      reached at once); a decay of 1 or more (no speed lost) counts steps of the full
      acceleration up to the speed limit.
    */
    int cyclesToReachMaxSpeed(const double& dash_power) const;

    /*!
      Full-power dashes needed to cover dash_dist from standstill: found in the table, then beyond
      it at realSpeedMax() a cycle. A distance that can never be covered (top speed not positive)
      returns INT_MAX.
    */
    int cyclesToReachDistance(const double& dash_dist) const;

    /*!
      Dashes of the given power that keep the stamina above the recovery-decrease threshold.
      When a dash costs no more than the stamina regained each cycle, nothing limits the dashes
      and the result is INT_MAX.
    */
    int getMaxDashCyclesSavingStamina(const ServerParam& sparam, const double& dash_power,
                                      const double& current_stamina,
                                      const double& current_recovery) const;

    /*!
      Dash power that holds the speed limit with the given effort, at most the maximum dash
      power; an effort or dash power rate of 0 (no dash accelerates) gives the maximum dash power.
    */
    double getDashPowerToKeepMaxSpeed(const ServerParam& sparam, const double& effort) const;

    /*!
      Kick power rate for a ball at ball_dist, dir_diff degrees off the body direction. With a
      kickable margin of 0 the distance term counts the ball as touching (ratio 0) when it is
      within the player and ball radii, and as at the kickable edge (ratio 1) beyond.
    */
    double kickRate(const ServerParam& sparam, const double& ball_dist,
                    const double& dir_diff) const;

    double dashRate(const double& effort) const { return M_dash_power_rate * effort; }

    //! dashRate(effort) scaled by the server's rate for a dash rel_dir degrees off the body
    double dashRate(const double& effort, const double& rel_dir) const;

    /*!
      Limits an acceleration so that velocity + acceleration does not exceed the speed limit.
      \return false (accel_mag untouched) when the limit is not exceeded; true after accel_mag is
      set to the magnitude that lands on the limit. When the velocity's component across the
      acceleration alone exceeds the limit, no magnitude lands on it and accel_mag becomes the one
      that cancels the velocity's component along the acceleration (the closest approach).
    */
    bool normalizeAccel(const Vector2D& velocity, const AngleDeg& accel_angle,
                        double* accel_mag) const;

    //! the same with accel's own direction; on true accel is set to the new magnitude
    bool normalizeAccel(const Vector2D& velocity, Vector2D* accel) const;

    //! n_wait cycles without dashing; a null pointer leaves everything untouched
    void predictStaminaAfterWait(const ServerParam& sparam, int n_wait, double* stamina,
                                 double* effort, const double& recovery) const;

    //! one dash of dash_power; a null pointer leaves everything untouched
    void predictStaminaAfterOneDash(const ServerParam& sparam, const double& dash_power,
                                    double* stamina, double* effort, double* recovery) const;

    /*!
      n_dash dashes of dash_power: those that keep the stamina above the recovery threshold in
      one step, the rest one by one. The stamina never ends above the server's maximum. A null
      pointer leaves everything untouched.
    */
    void predictStaminaAfterDashes(const ServerParam& sparam, const double& dash_power, int n_dash,
                                   double* stamina, double* effort, double* recovery) const;

private:
    //! the server's default attributes, id 0
    void setDefaultAttributes(const ServerParam& sparam);

    void parseV7(const char* msg);
    void parseV8(const char* msg);

    //! computes every derived value from the attributes; call after setting them
    void initAdditionalParams(const ServerParam& sparam);
};

/*!
  The process-wide set of known player types keyed by id, plus the stand-in type returned for
  an unknown id.
*/
class PlayerTypeSet
{
public:
    typedef std::map<int, PlayerType> PlayerTypeMap;

private:
    //! ids below this are found through M_by_id, without a search of the map
    static constexpr int INDEXED_IDS = 64;

    PlayerTypeMap M_player_type_map;
    //! the map's entries by id for the ids below INDEXED_IDS; null where the map has none
    std::vector<const PlayerType*> M_by_id;
    PlayerType M_dummy_type;

    PlayerTypeSet();

public:
    PlayerTypeSet(const PlayerTypeSet&) = delete;
    PlayerTypeSet& operator=(const PlayerTypeSet&) = delete;

    //! the single modifiable instance, created on first use; inline, as the analyzers ask for
    //! it for every type of every player each cycle
    static PlayerTypeSet& instance()
    {
        static PlayerTypeSet s_instance;
        return s_instance;
    }

    //! the same instance, read-only
    static const PlayerTypeSet& i() { return instance(); }

    //! inserts the default type of sparam (dropped if id 0 is held) and makes it the stand-in
    void resetDefaultType(const ServerParam& sparam);

    /*!
      Forgets every type, as before any server's message, for a new session in the same
      process (the first entry of an id would otherwise keep the last session's type): the
      default type of ServerParam::i() again. Addresses of the old entries are no longer valid.
    */
    void reset();

    /*!
      Adds a copy under param.id(). The first entry for an id wins; a full set reports the
      overflow and is left unchanged. Filling the set picks the stand-in type.
    */
    void insert(const PlayerType& param);

    //! makes the fastest known type the stand-in type
    void createDummyType();

    const PlayerTypeMap& playerTypeMap() const { return M_player_type_map; }
    const PlayerType& dummyType() const { return M_dummy_type; }

    //! the type of that id, or null without a report (the stand-in is not looked at)
    const PlayerType* find(int id) const
    {
        if (0 <= id && id < static_cast<int>(M_by_id.size())) {
            return M_by_id[id];
        }
        if (0 <= id && id < INDEXED_IDS) {
            return nullptr;
        }
        const PlayerTypeMap::const_iterator it = M_player_type_map.find(id);
        return it == M_player_type_map.end() ? nullptr : &it->second;
    }

    //! the type of that id, the stand-in for Hetero_Unknown, or null (reported) for another id
    const PlayerType* get(int id) const
    {
        if (0 <= id && id < static_cast<int>(M_by_id.size()) && M_by_id[id]) {
            return M_by_id[id];
        }
        return getOther(id);
    }

    std::ostream& print(std::ostream& os) const;

private:
    //! get() of an id that is not indexed
    const PlayerType* getOther(int id) const;
};

} // namespace brela

#endif
