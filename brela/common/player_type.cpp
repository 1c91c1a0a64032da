/*
 * Turns one player type's attributes, whether passed in, taken from the server defaults or read
 * from a message, into derived values and speed and stamina predictions, and keeps the known types
 * in a set keyed by id. The constructors here end by simulating full-power dashes from standstill,
 * and the resulting table answers later distance queries. That simulation and the multi-dash
 * forecast share one stamina step, so a change to it shifts both. The set takes its size limit
 * from PlayerParam and its first type from ServerParam, so both must hold the session's values
 * before its types are inserted.
 */
#include <brela/common/player_type.h>

#include <brela/common/player_param.h>
#include <brela/common/server_param.h>
#include <brela/util/read_value.h>
#include <brela/util/types.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

namespace brela {

namespace {

// Counts derived from reals saturate instead of overflowing; a NaN count is 0.
int toCount(const double& value)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// A backward dash costs twice its magnitude.
double dashConsumption(const double& dash_power)
{
    // Power 60 costs 60 and power -60 costs 120; the factor is negative so that the cost comes out
    // positive.
    return dash_power > 0.0 ? dash_power : -2.0 * dash_power;
}

} // namespace

PlayerType::PlayerType(const ServerParam& sparam, int id, const double& pspdmax,
                       const double& sincmax, const double& pdecay, const double& imoment,
                       const double& dprate, const double& psize, const double& kmargin,
                       const double& krand, const double& estamina, const double& effmax,
                       const double& effmin)
    : M_id(id)
    , M_player_speed_max(pspdmax)
    , M_stamina_inc_max(sincmax)
    , M_player_decay(pdecay)
    , M_inertia_moment(imoment)
    , M_dash_power_rate(dprate)
    , M_player_size(psize)
    , M_kickable_margin(kmargin)
    , M_kick_rand(krand)
    , M_extra_stamina(estamina)
    , M_effort_max(effmax)
    , M_effort_min(effmin)
{
    if (id < Hetero_Unknown || id >= PlayerParam::i().playerTypes()) {
        std::cerr << "PlayerType. Invalid player type id " << id << std::endl;
    }

    initAdditionalParams(sparam);
}

PlayerType::PlayerType(const ServerParam& sparam)
{
    setDefaultAttributes(sparam);
    initAdditionalParams(sparam);
}

PlayerType::PlayerType(const ServerParam& sparam, const char* msg, const double& version)
{
    setDefaultAttributes(sparam);

    // The parsers return nothing and stop at the first item they cannot read. What was read before
    // that point stays in place, and the derived values are then computed from the mixture of read
    // and default attributes.
    if (msg) {
        if (version >= 8.0) {
            parseV8(msg);
        }
        else {
            parseV7(msg);
        }
    }

    initAdditionalParams(sparam);
}

void PlayerType::setDefaultAttributes(const ServerParam& sparam)
{
    M_id = Hetero_Default;
    M_player_speed_max = sparam.defaultPlayerSpeedMax();
    M_stamina_inc_max = sparam.defaultStaminaIncMax();
    M_player_decay = sparam.defaultPlayerDecay();
    M_inertia_moment = sparam.defaultInertiaMoment();
    M_dash_power_rate = sparam.defaultDashPowerRate();
    M_player_size = sparam.defaultPlayerSize();
    M_kickable_margin = sparam.defaultKickableMargin();
    M_kick_rand = sparam.defaultKickRand();
    M_extra_stamina = sparam.defaultExtraStamina();
    M_effort_max = sparam.defaultEffortMax();
    M_effort_min = sparam.defaultEffortMin();
}

// Reads the id pair first, then name and value pairs in whatever order they come. A repeated name
// overwrites the earlier value; an unknown name or a malformed pair ends the parse, with the
// fields set so far kept.
void PlayerType::parseV8(const char* msg)
{
    // (player_type (id 3)(player_speed_max 1.05)(stamina_inc_max 45.3)...)
    char name[32];
    int name_begin = 0;
    int name_end = 0;
    int id_begin = 0;
    int n_read = 0;

    // the id goes through strtol: %d has no defined result for a number beyond int, and glibc
    // wraps it, so (id 4294967296) would pass for type 0
    long id = -1;
    // The %n conversions do not count towards sscanf's result, so 1 means that the name was read.
    // A positive id_begin shows that the scan got past it to where the number starts.
    if (std::sscanf(msg, " ( player_type ( %n%31s%n %n", &name_begin, name, &name_end, &id_begin) ==
            1 &&
        id_begin > 0)
    {
        const char* const id_text = msg + id_begin;
        char* id_end = nullptr;
        // strtol sets errno on a range error but does not clear it on success, so a stale ERANGE
        // would otherwise reject a good id.
        errno = 0;
        id = std::strtol(id_text, &id_end, 10);
        // ERANGE catches numbers beyond long; the comparison with the int maximum catches those
        // that fit a 64-bit long but not M_id.
        if (id_end == id_text || errno == ERANGE || id > std::numeric_limits<int>::max()) {
            // Any negative id, this one included, is turned down by the check below.
            id = -1;
        }
        else if (std::sscanf(id_end, " ) %n", &n_read) == 0 && n_read > 0) {
            // The scan counted from id_end, so this makes the offset relative to msg. In
            // "(player_type (id 3)(..." the digit is at 17 and id_end at 18; the scan consumes 1,
            // giving 19, the start of the next pair.
            n_read += static_cast<int>(id_end - msg);
        }
    }

    // n_read is still 0 when the number was unusable or its closing parenthesis was missing.
    if (n_read == 0 ||
        id < 0
        // a name that filled the buffer and goes on is too long to be a name
        || (name_end - name_begin == 31 && msg[name_end] != '\0' &&
            !std::isspace(static_cast<unsigned char>(msg[name_end]))))
    {
        std::cerr << "PlayerType id read error. " << msg << std::endl;
        return;
    }

    M_id = static_cast<int>(id);
    msg += n_read;

    // Ties each message name to the member it fills. A new attribute needs an entry here, or its
    // name ends the parse as unknown.
    struct Attribute
    {
        const char* name;
        double* field;
    };
    const Attribute attributes[] = {
        {"player_speed_max", &M_player_speed_max},
        {"stamina_inc_max", &M_stamina_inc_max},
        {"player_decay", &M_player_decay},
        {"inertia_moment", &M_inertia_moment},
        {"dash_power_rate", &M_dash_power_rate},
        {"player_size", &M_player_size},
        {"kickable_margin", &M_kickable_margin},
        {"kick_rand", &M_kick_rand},
        {"extra_stamina", &M_extra_stamina},
        {"effort_max", &M_effort_max},
        {"effort_min", &M_effort_min},
    };

    // Stops at the message's closing parenthesis or at the end of the text, so a message without
    // attributes leaves the defaults standing.
    while (*msg != '\0' && *msg != ')') {
        double value = 0.0;
        // sscanf returns 2 even when the closing parenthesis is missing, and only a changed n_read
        // proves that it was there. Without this reset the previous pair's offset would hide the
        // failure.
        n_read = 0;
        if (std::sscanf(msg, " ( %31s %lf ) %n", name, &value, &n_read) != 2 || n_read == 0) {
            std::cerr << "PlayerType parameter read error: " << msg << std::endl;
            return;
        }
        msg += n_read;

        bool found = false;
        for (const Attribute& attr : attributes) {
            if (!std::strcmp(name, attr.name)) {
                *attr.field = value;
                found = true;
                break;
            }
        }
        if (!found) {
            std::cerr << "player_type: param name error " << msg << std::endl;
            return;
        }
    }
}

// The positional form carries no names, so the order of the reads alone decides which field gets
// which number.
void PlayerType::parseV7(const char* msg)
{
    // (player_type 3 1.05 45.3 0.4 ...)
    std::istringstream is(msg);

    std::string head;
    is >> head;

    if (!detail::readValue(is, &M_id)) {
        return;
    }

    // This is the order of the values in the message, and the same as that of the explicit
    // constructor's parameters. Reordering it would silently swap attributes.
    double* const attributes[] = {
        &M_player_speed_max, &M_stamina_inc_max, &M_player_decay,    &M_inertia_moment,
        &M_dash_power_rate,  &M_player_size,     &M_kickable_margin, &M_kick_rand,
        &M_extra_stamina,    &M_effort_max,      &M_effort_min,
    };
    for (double* field : attributes) {
        if (!detail::readValue(is, field)) {
            return;
        }
    }
}

// Computes the limits in closed form, then simulates up to MAX_DASH_TABLE_SIZE dashes from
// standstill with full stamina. The table is rebuilt from scratch and can end up shorter if the
// stamina runs out.
void PlayerType::initAdditionalParams(const ServerParam& sparam)
{
    M_kickable_area = sparam.ballSize() + (M_player_size + M_kickable_margin);

    double accel = M_effort_max * (sparam.maxDashPower() * M_dash_power_rate);

    if (M_player_decay < 1.0) {
        // Speed settles where a dash replaces what decay removes, v = v * decay + accel. With
        // accel 0.6 and decay 0.4 that is 0.6 / 0.6 = 1.0.
        M_real_speed_max = accel / (1.0 - M_player_decay);
    }
    else {
        // no speed is lost between dashes: any forward acceleration ends at the speed limit
        M_real_speed_max = accel > 0.0 ? M_player_speed_max : 0.0;
    }
    // A strong dasher could settle above the speed limit, so the reachable speed is capped at it.
    if (M_real_speed_max > M_player_speed_max) {
        M_real_speed_max = M_player_speed_max;
    }

    M_player_speed_max2 = M_player_speed_max * M_player_speed_max;
    M_real_speed_max2 = M_real_speed_max * M_real_speed_max;

    double speed = 0.0;
    double dash_power = sparam.maxDashPower();
    double stamina = sparam.staminaMax();
    double effort = M_effort_max;
    double recovery = sparam.recoverInit();
    double reach = 0.0;

    M_cycles_to_reach_max_speed = -1;
    M_dash_distance_table.clear();
    M_dash_distance_table.reserve(MAX_DASH_TABLE_SIZE);

    for (int cycle = 1; cycle <= MAX_DASH_TABLE_SIZE; ++cycle) {
        // With limit 1.05, decay 0.4, accel 0.9 and rate 0.009, the second dash starts at 0.36 and
        // would reach 1.26. Its acceleration is cut to 0.69, costing about 76.7 power. The
        // following dash starts at 0.42 and needs 0.63, or 70 power, which then holds the limit.
        if (speed + accel > M_player_speed_max) {
            // from here on only the power that tops the speed up to the limit is spent
            accel = M_player_speed_max - speed;
            const double rate = M_dash_power_rate * effort;
            const double power = rate != 0.0 ? accel / rate : sparam.maxDashPower();
            dash_power = power < sparam.maxDashPower() ? power : sparam.maxDashPower();
        }

        // The player moves at the speed before decay, so the distance is added first. With accel
        // 0.6 and decay 0.4 the speeds run 0.6, 0.84, 0.936 and the table holds 0.6, 1.44, 2.376.
        speed += accel;
        reach += speed;
        M_dash_distance_table.push_back(reach);

        // The negative start value marks "not reached yet", so only the first cycle that qualifies
        // is recorded. In the same example speed 0.98976 at cycle 5 misses 0.99 and 0.995904 at
        // cycle 6 passes.
        if (M_cycles_to_reach_max_speed < 0 && speed >= M_real_speed_max - 0.01) {
            M_cycles_to_reach_max_speed = cycle;
        }

        speed *= M_player_decay;

        predictStaminaAfterOneDash(sparam, dash_power, &stamina, &effort, &recovery);

        if (stamina == 0.0) {
            break;
        }
    }
}

// The id has to come first because parseV8 reads it before the attributes. Values are written with
// the stream's default precision of six significant digits.
std::string PlayerType::toStr() const
{
    std::ostringstream os;
    os << "(player_type "
       << "(id " << M_id << ')'                             //
       << "(player_speed_max " << M_player_speed_max << ')' //
       << "(stamina_inc_max " << M_stamina_inc_max << ')'   //
       << "(player_decay " << M_player_decay << ')'         //
       << "(inertia_moment " << M_inertia_moment << ')'     //
       << "(dash_power_rate " << M_dash_power_rate << ')'   //
       << "(player_size " << M_player_size << ')'           //
       << "(kickable_margin " << M_kickable_margin << ')'   //
       << "(kick_rand " << M_kick_rand << ')'               //
       << "(extra_stamina " << M_extra_stamina << ')'       //
       << "(effort_max " << M_effort_max << ')'             //
       << "(effort_min " << M_effort_min << ')'             //
       << ')';
    return os.str();
}

std::ostream& PlayerType::print(std::ostream& os) const
{
    os << "player_type id : " << M_id                     //
       << "\n  player_speed_max : " << M_player_speed_max //
       << "\n  stamina_inc_max :  " << M_stamina_inc_max  //
       << "\n  player_decay : " << M_player_decay         //
       << "\n  inertia_moment : " << M_inertia_moment     //
       << "\n  dash_power_rate : " << M_dash_power_rate   //
       << "\n  player_size : " << M_player_size           //
       << "\n  kickable_margin : " << M_kickable_margin   //
       << "\n  kick_rand : " << M_kick_rand               //
       << "\n  extra_stamina : " << M_extra_stamina       //
       << "\n  effort_max : " << M_effort_max             //
       << "\n  effort_min : " << M_effort_min << std::endl;
    return os;
}

// Uses a closed form instead of the table, since the table covers full power alone. The sign of
// the power is dropped, so -50 gives the same count as 50.
int PlayerType::cyclesToReachMaxSpeed(const double& dash_power) const
{
    const double accel = std::fabs(dash_power) * M_dash_power_rate * M_effort_max;
    if (!(accel > 0.0)) {
        // the top speed is zero and the player already stands at it
        return 0;
    }

    // With a decay of 1 the divisor below would be 0, so the count is linear here: a limit of 1.05
    // and an acceleration of 0.3 give ceil(1.04 / 0.3) = 4.
    if (!(M_player_decay < 1.0)) {
        const double cycles = std::ceil((M_player_speed_max - 0.01) / accel);
        return cycles > 0.0 ? toCount(cycles) : 0;
    }

    double top = accel / (1.0 - M_player_decay);
    if (top > M_player_speed_max) {
        top = M_player_speed_max;
    }

    // After n dashes the speed is accel * (1 - decay^n) / (1 - decay); this solves for n at top -
    // 0.01. With accel 0.6, decay 0.4 and top 1.0 it is ceil(log(0.01) / log(0.4)) = ceil(5.03) =
    // 6, matching the simulated count.
    return toCount(std::ceil(std::log(1.0 - (1.0 - M_player_decay) * (top - 0.01) / accel) /
                             std::log(M_player_decay)));
}

int PlayerType::cyclesToReachDistance(const double& dash_dist) const
{
    if (dash_dist <= 0.001) {
        return 0;
    }

    // The 0.001 slack keeps a rounding error from costing a whole extra cycle. For table entries
    // 0.6, 1.44, 2.376 a distance of 1.44 matches the second entry and gives 2.
    const double target = dash_dist - 0.001;
    const std::vector<double>::const_iterator it =
        std::find_if(M_dash_distance_table.begin(), M_dash_distance_table.end(),
                     [target](const double& reach) { return !(reach < target); });
    if (it != M_dash_distance_table.end()) {
        return static_cast<int>(it - M_dash_distance_table.begin()) + 1;
    }

    if (!(M_real_speed_max > 0.0)) {
        return std::numeric_limits<int>::max();
    }

    const double last = M_dash_distance_table.empty() ? 0.0 : M_dash_distance_table.back();
    // With 50 entries ending at 48.9 and a top speed of 1.0, a distance of 52 needs ceil(3.1) = 4
    // more cycles, 54 in total.
    return toCount(static_cast<double>(M_dash_distance_table.size()) +
                   std::ceil((dash_dist - last) / M_real_speed_max));
}

int PlayerType::getMaxDashCyclesSavingStamina(const ServerParam& sparam, const double& dash_power,
                                              const double& current_stamina,
                                              const double& current_recovery) const
{
    const double consumption = dashConsumption(dash_power);
    // A dash is paid before the cycle's regain, so one full cost is held back for that dip, plus 1
    // to stay strictly above the threshold, where recovery would already drop.
    const double available = current_stamina - sparam.recoverDecThrValue() - 1.0 - consumption;
    if (!(available >= 0.0)) {
        return 0;
    }

    const double net_cost = consumption - M_stamina_inc_max * current_recovery;
    if (net_cost <= 0.0) {
        return std::numeric_limits<int>::max();
    }

    // With stamina 4000, threshold 2000, power 100 and a regain of 45, available is 1899 and the
    // net cost 55, giving 34. Even one more dash would dip only to 2030.
    return toCount(std::floor(available / net_cost));
}

double PlayerType::getDashPowerToKeepMaxSpeed(const ServerParam& sparam, const double& effort) const
{
    const double rate = M_dash_power_rate * effort;
    if (rate == 0.0) {
        return sparam.maxDashPower();
    }

    // Decay takes the fraction 1 - decay of the speed each cycle, and the dash has to put that
    // back: 1.05 * 0.6 / 0.009 = 70.
    const double power = M_player_speed_max * (1.0 - M_player_decay) / rate;
    return power > sparam.maxDashPower() ? sparam.maxDashPower() : power;
}

double PlayerType::kickRate(const ServerParam& sparam, const double& ball_dist,
                            const double& dir_diff) const
{
    const double dist_from_body = ball_dist - sparam.ballSize() - M_player_size;
    double dist_ratio = 0.0;
    if (M_kickable_margin != 0.0) {
        dist_ratio = dist_from_body / M_kickable_margin;
    }
    else {
        dist_ratio = dist_from_body > 0.0 ? 1.0 : 0.0;
    }

    // A ball touching the body straight ahead gets the full rate. Direction takes up to a quarter
    // at 180 degrees and distance a quarter at the kickable edge, so a ball half a margin away at
    // 90 degrees gets 1 - 0.125 - 0.125 = 0.75. The distance ratio is not clamped, so a ball
    // beyond the edge lowers the rate further.
    return sparam.kickPowerRate() * (1.0 - 0.25 * std::fabs(dir_diff) / 180.0 - 0.25 * dist_ratio);
}

double PlayerType::dashRate(const double& effort, const double& rel_dir) const
{
    // The direction rate comes from the process-wide ServerParam, not from the sparam the type was
    // built with.
    return dashRate(effort) * ServerParam::i().dashDirRate(rel_dir);
}

bool PlayerType::normalizeAccel(const Vector2D& velocity, const AngleDeg& accel_angle,
                                double* accel_mag) const
{
    if (!accel_mag) {
        return false;
    }

    const Vector2D next = velocity + Vector2D::polar2vector(*accel_mag, accel_angle);
    // The margin on the squared speed absorbs rounding, so a velocity just brought to the limit is
    // not adjusted again.
    if (next.r2() <= M_player_speed_max2 + 0.0001) {
        return false;
    }

    // the velocity in a frame whose x axis runs along the acceleration
    const double c = accel_angle.cos();
    const double s = accel_angle.sin();
    const double along = velocity.x * c + velocity.y * s;
    const double across = -velocity.x * s + velocity.y * c;

    // The acceleration cannot change the across component, so the along component may grow to
    // sqrt(limit^2 - across^2). With limit 1.0, velocity (0.2, 0.6) and acceleration along x, that
    // is 0.8 and the magnitude 0.6. If the velocity already exceeds this along the acceleration,
    // the magnitude comes out negative.
    const double room = M_player_speed_max2 - across * across;
    *accel_mag = (room > 0.0 ? std::sqrt(room) : 0.0) - along;
    return true;
}

bool PlayerType::normalizeAccel(const Vector2D& velocity, Vector2D* accel) const
{
    if (!accel) {
        return false;
    }

    const AngleDeg dir = accel->th();
    double mag = accel->r();
    if (!normalizeAccel(velocity, dir, &mag)) {
        return false;
    }

    *accel = Vector2D::polar2vector(mag, dir);
    return true;
}

// Effort is adjusted from the stamina before the cycle's regain. Recovery is an input only, as
// waiting does not change it here.
void PlayerType::predictStaminaAfterWait(const ServerParam& sparam, int n_wait, double* stamina,
                                         double* effort, const double& recovery) const
{
    if (!stamina || !effort) {
        return;
    }

    for (int i = 0; i < n_wait; ++i) {
        if (sparam.effortDecThrValue() >= *stamina) {
            if (*effort > M_effort_min) {
                *effort -= sparam.effortDec();
                if (*effort < M_effort_min) {
                    *effort = M_effort_min;
                }
            }
        }
        else if (*stamina > sparam.effortIncThrValue() && *effort < M_effort_max) {
            *effort += sparam.effortInc();
            if (*effort > M_effort_max) {
                *effort = M_effort_max;
            }
        }

        *stamina += M_stamina_inc_max * recovery;
        if (*stamina > sparam.staminaMax()) {
            *stamina = sparam.staminaMax();
        }
    }
}

// The order matters: the cost is paid first, the thresholds are tested against that low point, and
// the regain then uses the recovery already lowered in this cycle.
void PlayerType::predictStaminaAfterOneDash(const ServerParam& sparam, const double& dash_power,
                                            double* stamina, double* effort, double* recovery) const
{
    if (!stamina || !effort || !recovery) {
        return;
    }

    *stamina -= dashConsumption(dash_power);
    if (*stamina < 0.0) {
        *stamina = 0.0;
    }

    // Recovery only falls in this model, by one step per dash ending at or below the threshold,
    // and stops at the server's minimum.
    if (sparam.recoverDecThrValue() >= *stamina && *recovery > sparam.recoverMin()) {
        *recovery -= sparam.recoverDec();
        if (*recovery < sparam.recoverMin()) {
            *recovery = sparam.recoverMin();
        }
    }

    if (sparam.effortDecThrValue() >= *stamina) {
        if (*effort > M_effort_min) {
            *effort -= sparam.effortDec();
            if (*effort < M_effort_min) {
                *effort = M_effort_min;
            }
        }
    }
    else if (*stamina >= sparam.effortIncThrValue() && *effort < M_effort_max) {
        *effort += sparam.effortInc();
        if (*effort > M_effort_max) {
            *effort = M_effort_max;
        }
    }

    *stamina += M_stamina_inc_max * *recovery;
    if (*stamina > sparam.staminaMax()) {
        *stamina = sparam.staminaMax();
    }
}

void PlayerType::predictStaminaAfterDashes(const ServerParam& sparam, const double& dash_power,
                                           int n_dash, double* stamina, double* effort,
                                           double* recovery) const
{
    if (!stamina || !effort || !recovery || n_dash <= 0) {
        return;
    }

    // The count can be INT_MAX when dashing costs nothing net, so it is cut to n_dash. Effort and
    // recovery keep their values over these dashes.
    const int saving =
        std::min(getMaxDashCyclesSavingStamina(sparam, dash_power, *stamina, *recovery), n_dash);

    const double net_cost = dashConsumption(dash_power) - M_stamina_inc_max * *recovery;
    *stamina -= saving * net_cost;
    if (net_cost < 0.0 && *stamina > sparam.staminaMax()) {
        // dashes that cost less than they regain still stop at the maximum
        *stamina = sparam.staminaMax();
    }

    for (int i = saving; i < n_dash; ++i) {
        predictStaminaAfterOneDash(sparam, dash_power, stamina, effort, recovery);
    }
}

//
// PlayerTypeSet
//

namespace {

// the stand-in type until the set is filled
PlayerType initialDummyType()
{
    return PlayerType(ServerParam::i(), Hetero_Unknown, 1.2, 45.0, 0.4, 5.0, 0.006, 0.3, 0.7, 0.0,
                      0.0, 1.0, 0.6);
}

} // namespace

PlayerTypeSet::PlayerTypeSet()
    : M_dummy_type(initialDummyType())
{
    resetDefaultType(ServerParam::i());
}

void PlayerTypeSet::reset()
{
    M_player_type_map.clear();
    // These pointers refer to entries of the map just cleared, so the two must be emptied
    // together.
    M_by_id.clear();
    M_dummy_type = initialDummyType();
    resetDefaultType(ServerParam::i());
}

void PlayerTypeSet::resetDefaultType(const ServerParam& sparam)
{
    const PlayerType default_type(sparam);
    insert(default_type);
    M_dummy_type = default_type;
}

void PlayerTypeSet::insert(const PlayerType& param)
{
    const int max_types = PlayerParam::i().playerTypes();
    // Compared as signed numbers, so a negative type count refuses the insert instead of turning
    // into a huge limit. The test comes before the id lookup, so a duplicate offered to a full set
    // is also reported as overflow.
    if (static_cast<long>(M_player_type_map.size()) >= static_cast<long>(max_types)) {
        std::cerr << "player types over flow" << std::endl;
        return;
    }

    const std::pair<PlayerTypeMap::iterator, bool> added =
        M_player_type_map.insert(PlayerTypeMap::value_type(param.id(), param));
    // map entries stay where they are, so their addresses can be kept
    const int id = param.id();
    // For a duplicate id nothing was added, and the index already points to the first entry.
    if (added.second && 0 <= id && id < INDEXED_IDS) {
        if (static_cast<int>(M_by_id.size()) <= id) {
            // Gaps are filled with null, which lookups take as no entry: id 5 on an index of size
            // 1 makes it 6 long, with 1 to 4 null.
            M_by_id.resize(static_cast<std::size_t>(id) + 1, nullptr);
        }
        M_by_id[static_cast<std::size_t>(id)] = &added.first->second;
    }

    if (static_cast<long>(M_player_type_map.size()) == static_cast<long>(max_types)) {
        createDummyType();
    }
}

void PlayerTypeSet::createDummyType()
{
    for (const PlayerTypeMap::value_type& entry : M_player_type_map) {
        const PlayerType& candidate = entry.second;
        if (candidate.playerSpeedMax() > M_dummy_type.playerSpeedMax() ||
            (std::fabs(candidate.playerSpeedMax() - M_dummy_type.playerSpeedMax()) < 0.01 &&
             candidate.cyclesToReachMaxSpeed() < M_dummy_type.cyclesToReachMaxSpeed()))
        {
            M_dummy_type = candidate;
        }
    }
}

const PlayerType* PlayerTypeSet::getOther(int id) const
{
    if (id == Hetero_Unknown) {
        return &M_dummy_type;
    }

    const PlayerTypeMap::const_iterator it = M_player_type_map.find(id);
    if (it == M_player_type_map.end()) {
        std::cerr << "PlayerTypeSet: get : player type id error " << id << std::endl;
        return nullptr;
    }
    return &it->second;
}

std::ostream& PlayerTypeSet::print(std::ostream& os) const
{
    os << "All Player Types: " << '\n';
    for (const PlayerTypeMap::value_type& entry : M_player_type_map) {
        entry.second.print(os);
    }
    return os;
}

} // namespace brela
