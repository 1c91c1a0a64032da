// What a drill must satisfy before it is played. Each refusal starts with the offending key as a
// drill file writes it ("setup.players[2].unum: 12 is outside 1..11"), so that the file reader
// can point at its line and a C++ user still knows which field is meant.

#include <brela/drill/drill.h>
#include <brela/drill/drill_text.h>
#include <brela/trainer/trainer_command.h>

#include <cmath>

namespace brela {

namespace {

constexpr int MAX_UNUM = 11;
constexpr int MAX_LAUNCH_AFTER = 1000;
constexpr int MAX_CAPTURED_CYCLES = 1000;
// Caps end.untouched as well as end.out_of_time.
constexpr int MAX_TIME_LIMIT = 100000;

// Far beyond any field, and small enough that no sum, square or command text of the drill's
// numbers overflows.
constexpr double MAX_MAGNITUDE = 1000.0;

// The bound is inclusive: 1000 and -1000 pass, while 1000.5, an infinity and a NaN do not.
bool usable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= MAX_MAGNITUDE;
}

bool usable(const Vector2D& p)
{
    return usable(p.x) && usable(p.y);
}

// Looser than usable(): it only selects the wording of a refusal. A coordinate of 2000 is finite
// but not usable.
bool finite(const Vector2D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool isSide(SideID side)
{
    return side == LEFT || side == RIGHT;
}

// Anything but LEFT and RIGHT reads "any", so the callers check the side before they put this text
// into a message.
std::string sideText(SideID side)
{
    return side == LEFT ? "left" : side == RIGHT ? "right" : "any";
}

std::string playerText(const PlayerRef& player)
{
    return sideText(player.side) + ' ' + std::to_string(player.unum);
}

std::string outside(const std::string& path, long value, long lo, long hi)
{
    return path + ": " + std::to_string(value) + " is outside " + std::to_string(lo) + ".." +
           std::to_string(hi);
}

// value is the text of what was given; finite tells which of the two faults it has.
std::string unusable(const std::string& path, const std::string& value, bool finite)
{
    return path + ": " + value +
           (finite ? " is outside -" + numberText(MAX_MAGNITUDE) + ".." + numberText(MAX_MAGNITUDE)
                   : std::string(" is not a finite number"));
}

// Call this only once usable() has failed: the text claims a fault without testing for one. One
// bad coordinate decides for the pair, so (NaN, 5) is reported as not finite and (2000, 5) as out
// of range.
std::string unusable(const std::string& path, const Vector2D& p)
{
    return unusable(path, pointText(p), finite(p));
}

std::string unusable(const std::string& path, double v)
{
    return unusable(path, numberText(v), std::isfinite(v));
}

// Shows both bounds as one range and does not say which of them is at fault.
std::string unusable(const std::string& path, double lo, double hi)
{
    return unusable(path, '[' + numberText(lo) + ", " + numberText(hi) + ']',
                    std::isfinite(lo) && std::isfinite(hi));
}

// Letters, digits, '_' and '-': the name goes into CSV rows and log lines as it is.
bool plainName(const std::string& name)
{
    // Needs its own test, because the loop below would accept a name without characters.
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        // Spelled out as ranges rather than left to isalnum(), whose answer depends on the locale
        // and which must not be given a negative char.
        const bool ok = ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z') ||
                        ('0' <= c && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// As in the other checks here, an empty text means that no fault was found. NEUTRAL is refused as
// well, so a caller that allows "any side" has to handle it before calling.
std::string checkSide(SideID side, const std::string& path)
{
    if (!isSide(side)) {
        return path + ": " + std::to_string(static_cast<int>(side)) +
               " is not a side (left or right)";
    }
    return std::string();
}

// The number is looked at only when the side is good, so a reference with both wrong reports its
// side.
std::string checkPlayer(const PlayerRef& player, const std::string& path)
{
    std::string error = checkSide(player.side, path + ".side");
    if (error.empty() && (player.unum < 1 || player.unum > MAX_UNUM)) {
        error = outside(path + ".unum", player.unum, 1, MAX_UNUM);
    }
    return error;
}

// path names the placement; the key of the shape is added as a file writes it.
std::string checkArea(const Area& area, const std::string& path, bool spot_allowed)
{
    // Each kind checks only the fields it uses; leftovers in the others do not matter. Within a
    // kind, usable() has to come before the comparisons of bounds, because a comparison with NaN
    // is false and an inverted range test would let it through.
    switch (area.kind) {
    case Area::POINT:
        // As a region, a spot would contain only a ball at exactly its coordinates, since
        // Area::contains() compares a POINT for equality.
        if (!spot_allowed) {
            return path + ".spot: a region needs a rectangle, a circle or a ring";
        }
        if (!usable(area.center)) {
            return unusable(path + ".spot", area.center);
        }
        return std::string();
    case Area::RECTANGLE:
        if (!usable(area.min)) {
            return unusable(path + ".rectangle.min", area.min);
        }
        if (!usable(area.max)) {
            return unusable(path + ".rectangle.max", area.max);
        }
        // Equal bounds pass: a rectangle from (0, -10) to (0, 10) is a line, and draw() then draws
        // only y. Area::rectangle() sorts its corners, so an inverted pair comes from fields set
        // directly.
        if (area.max.x < area.min.x || area.max.y < area.min.y) {
            return path + ".rectangle: an inverted range: max " + pointText(area.max) +
                   " is below min " + pointText(area.min);
        }
        return std::string();
    case Area::CIRCLE:
        if (!usable(area.center)) {
            return unusable(path + ".circle.center", area.center);
        }
        if (!usable(area.radius_max)) {
            return unusable(path + ".circle.radius", area.radius_max);
        }
        // Stricter than the rectangle, which may have no width: a circle of radius 0 is refused.
        if (area.radius_max <= 0.0) {
            return path + ".circle.radius: " + numberText(area.radius_max) + " is not above 0";
        }
        return std::string();
    case Area::RING:
        if (!usable(area.center)) {
            return unusable(path + ".ring.center", area.center);
        }
        if (!usable(area.radius_min) || !usable(area.radius_max)) {
            return unusable(path + ".ring.radius", area.radius_min, area.radius_max);
        }
        if (area.radius_min < 0.0) {
            return path + ".ring.radius: the inner radius " + numberText(area.radius_min) +
                   " is negative";
        }
        // Equal radii pass: a ring from 5 to 5 is the circle line itself, for which draw() draws a
        // direction but no radius.
        if (area.radius_max < area.radius_min) {
            return path + ".ring.radius: an inverted range: " + numberText(area.radius_max) +
                   " is below " + numberText(area.radius_min);
        }
        // After the two tests above, only a ring from 0 to 0 can still fail here.
        if (area.radius_max <= 0.0) {
            return path + ".ring.radius: the outer radius " + numberText(area.radius_max) +
                   " is not above 0";
        }
        return std::string();
    }
    // Every named kind has returned by now, so this is reached only by a number cast to the enum.
    return path + ": " + std::to_string(static_cast<int>(area.kind)) + " is not a kind of area";
}

std::string checkFacing(const Facing& facing, const std::string& path)
{
    switch (facing.kind) {
    // Neither kind carries a number of its own, so angle and point are not looked at.
    case Facing::NONE:
    case Facing::BALL:
        return std::string();
    case Facing::ANGLE:
        // Held to the general bound, not to one turn: 720 degrees passes, 1080 does not.
        return usable(facing.angle) ? std::string() : unusable(path + ".face", facing.angle);
    case Facing::POINT:
        return usable(facing.point) ? std::string() : unusable(path + ".face", facing.point);
    }
    return path + ".face: " + std::to_string(static_cast<int>(facing.kind)) +
           " is not a kind of facing";
}

// where a player or a parked side goes, and which way it faces
std::string checkPlacement(const Area& area, const Facing& facing, const std::string& path)
{
    // The facing is checked only once the area has passed, so one fault is reported at a time.
    std::string error = checkArea(area, path, true);
    return error.empty() ? checkFacing(facing, path) : error;
}

// The say command carries its text bare, inside parentheses.
bool sayable(const std::string& text)
{
    for (const char c : text) {
        // Bytes outside ASCII are refused whether char is signed or not: as negative values they
        // fall below 0x20, as positive ones above 0x7e. An empty text passes, which is how a drill
        // says nothing.
        if (c < 0x20 || c > 0x7e || c == '(' || c == ')' || c == '"') {
            return false;
        }
    }
    return true;
}

// Checks a drill part by part and stops at the first fault, so a drill with several shows them one
// after another. The order matters: ball() and launch() look players up in a list that players()
// has already found well formed and free of duplicates.
class Checker
{
private:
    // A reference, not a copy: the drill must outlive the checker and stay unchanged while run()
    // works.
    const Drill& M_drill;

public:
    explicit Checker(const Drill& drill)
        : M_drill(drill)
    {}

    std::string run() const
    {
        std::string error = general();
        if (error.empty()) {
            error = players();
        }
        if (error.empty()) {
            error = ball();
        }
        if (error.empty()) {
            error = parking();
        }
        if (error.empty()) {
            error = launch();
        }
        if (error.empty()) {
            error = end();
        }
        return error;
    }

private:
    //! the index into Drill::players of that player, -1 when it is not listed
    int listed(const PlayerRef& player) const
    {
        // Compares side and number together, so left 7 and right 7 are different players. The
        // first match is returned, which players() needs to find a duplicate.
        for (std::size_t i = 0; i < M_drill.players.size(); ++i) {
            if (M_drill.players[i].player == player) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::string general() const
    {
        if (!plainName(M_drill.name)) {
            // plainName() gives false for an empty name too, so the two cases are told apart here
            // for the message.
            return M_drill.name.empty()
                       ? std::string("name: a drill needs one")
                       : "name: only letters, digits, '_' and '-' can name a drill";
        }
        if (M_drill.start != Drill::Start::AT_ONCE && M_drill.start != Drill::Start::AFTER_END) {
            return "start: " + std::to_string(static_cast<int>(M_drill.start)) +
                   " is not a way to start";
        }
        // An empty name marks a mode that has no text for the command. PM_Null is let through
        // first, because the set-up then leaves the play mode alone.
        if (M_drill.play_mode != PM_Null && playModeName(M_drill.play_mode)[0] == '\0') {
            return "setup.play_mode: " + std::to_string(static_cast<int>(M_drill.play_mode)) +
                   " is not a play mode a trainer can set";
        }
        if (!sayable(M_drill.say)) {
            return "setup.say: the say command cannot carry control characters, non-ASCII, "
                   "parentheses or double quotes";
        }
        return std::string();
    }

    std::string players() const
    {
        // Holds the index of the goalkeeper's placement, -1 while there is none, so that a second
        // one can be reported together with the first.
        int goalie[2] = {-1, -1}; // by side: right, left
        for (std::size_t i = 0; i < M_drill.players.size(); ++i) {
            const PlayerPlacement& p = M_drill.players[i];
            const std::string path = "setup.players[" + std::to_string(i) + ']';
            std::string error = checkPlayer(p.player, path);
            if (error.empty()) {
                error = checkPlacement(p.area, p.facing, path);
            }
            if (!error.empty()) {
                return error;
            }
            const int first = listed(p.player);
            // A player listed once is found at its own index. If entry 3 repeats entry 1, listed()
            // gives 1 for both, so entry 1 passes and entry 3 is refused with a pointer to entry
            // 1.
            if (first != static_cast<int>(i)) {
                return path + ".unum: " + playerText(p.player) +
                       " is listed twice (setup.players[" + std::to_string(first) + "])";
            }
            if (p.goalie) {
                // checkPlayer() has passed by now, so a side that is not LEFT is RIGHT. The
                // reference lets the assignment below record the index in the array.
                int& seen = goalie[p.player.side == LEFT ? 1 : 0];
                if (seen >= 0) {
                    return path + ".goalie: " + sideText(p.player.side) +
                           " has a goalkeeper already (setup.players[" + std::to_string(seen) +
                           "])";
                }
                seen = static_cast<int>(i);
            }
        }
        return std::string();
    }

    std::string ball() const
    {
        // The contents of ball are not judged when the set-up does not place it.
        if (!M_drill.place_ball) {
            return std::string();
        }
        const BallPlacement& b = M_drill.ball;
        // The number alone decides between the two forms. With one, area is ignored and offset is
        // checked; without one, area is checked and offset is ignored, even if at_player names a
        // side.
        if (b.at_player.unum != Unum_Unknown) {
            std::string error = checkPlayer(b.at_player, "setup.ball.at_player");
            // The ball's spot is derived from the player's spot of the same set-up, and only a
            // listed player has one.
            if (error.empty() && listed(b.at_player) < 0) {
                error = "setup.ball.at_player: " + playerText(b.at_player) +
                        " is not a listed player (setup.players)";
            }
            if (error.empty() && !usable(b.offset)) {
                error = unusable("setup.ball.offset", b.offset);
            }
            if (!error.empty()) {
                return error;
            }
        }
        else {
            const std::string error = checkArea(b.area, "setup.ball", true);
            if (!error.empty()) {
                return error;
            }
        }
        // Applies to both forms. The bound is per component and guards the arithmetic; it is not a
        // speed a ball could reach.
        if (!usable(b.velocity)) {
            return unusable("setup.ball.velocity", b.velocity);
        }
        return std::string();
    }

    std::string parking() const
    {
        bool parked[2] = {false, false}; // by side: right, left
        for (std::size_t i = 0; i < M_drill.parking.size(); ++i) {
            const Parking& p = M_drill.parking[i];
            const std::string path = "setup.park[" + std::to_string(i) + ']';
            std::string error = checkSide(p.side, path + ".side");
            if (error.empty()) {
                error = checkPlacement(p.area, p.facing, path);
            }
            if (!error.empty()) {
                return error;
            }
            // One entry per side at most: each moves all the side's unlisted players, so a second
            // would send the same players to another area.
            bool& seen = parked[p.side == LEFT ? 1 : 0];
            if (seen) {
                return path + ".side: " + sideText(p.side) + " is parked twice";
            }
            seen = true;
        }
        return std::string();
    }

    std::string launch() const
    {
        const Launch& l = M_drill.launch;
        // A launch that is switched off may hold any numbers.
        if (!l.enabled) {
            return std::string();
        }
        // Counting starts at 1, the first step spent waiting after the set-up; 0 would name no
        // step.
        if (l.after_cycles < 1 || l.after_cycles > MAX_LAUNCH_AFTER) {
            return outside("launch.after", l.after_cycles, 1, MAX_LAUNCH_AFTER);
        }
        // Only the target in use is checked: target_player here, target_point in the other branch.
        if (l.at_player) {
            std::string error = checkPlayer(l.target_player, "launch.at_player");
            if (error.empty() && listed(l.target_player) < 0) {
                error = "launch.at_player: " + playerText(l.target_player) +
                        " is not a listed player (setup.players)";
            }
            if (!error.empty()) {
                return error;
            }
        }
        else if (!usable(l.target_point)) {
            return unusable("launch.at", l.target_point);
        }
        if (!usable(l.speed_min)) {
            return unusable("launch.speed_min", l.speed_min);
        }
        // Zero is refused because a launch has to move the ball.
        if (l.speed_min <= 0.0) {
            return "launch.speed_min: " + numberText(l.speed_min) + " is not above 0";
        }
        if (!usable(l.speed_max)) {
            return unusable("launch.speed_max", l.speed_max);
        }
        if (l.speed_max < 0.0) {
            return "launch.speed_max: " + numberText(l.speed_max) + " is negative";
        }
        // A speed_max of 0 stands for the server's maximum, which is not known here, so it is
        // exempt: 2 with 0 passes, 2 with 1.5 is refused, and 2 with 2 is a fixed speed.
        if (l.speed_max > 0.0 && l.speed_max < l.speed_min) {
            return "launch.speed_max: an inverted range: " + numberText(l.speed_max) +
                   " is below speed_min " + numberText(l.speed_min);
        }
        if (!usable(l.deviation_min) || !usable(l.deviation_max)) {
            return unusable("launch.deviation", l.deviation_min, l.deviation_max);
        }
        // Equal bounds are a fixed deviation, as in the default of 0 to 0. The order counts: -30
        // to 30 passes, 30 to -30 does not.
        if (l.deviation_max < l.deviation_min) {
            return "launch.deviation: an inverted range: " + numberText(l.deviation_max) +
                   " is below " + numberText(l.deviation_min);
        }
        return std::string();
    }

    std::string end() const
    {
        const EndConditions& e = M_drill.end;
        // Settings of a condition that is not enabled are skipped, here and for the two below.
        if (e.captured) {
            // NEUTRAL is the default, so this usually means that no side was given; checkSide()
            // would only report it as a bare number.
            if (e.captured_side == NEUTRAL) {
                return "end.captured.side: captured needs the side that captures";
            }
            std::string error = checkSide(e.captured_side, "end.captured.side");
            if (error.empty() && (e.captured_cycles < 1 || e.captured_cycles > MAX_CAPTURED_CYCLES))
            {
                error = outside("end.captured.cycles", e.captured_cycles, 1, MAX_CAPTURED_CYCLES);
            }
            if (!error.empty()) {
                return error;
            }
        }
        if (e.reached) {
            const PlayerRef& who = e.reached_by;
            // checkPlayer() does not fit here, as it insists on a side. Allowed are no side and no
            // number (any player), a side alone (any player of it), and a side with a number in
            // 1..11.
            if (who.side == NEUTRAL) {
                if (who.unum != Unum_Unknown) {
                    return "end.reached.unum: a number needs a side (left or right)";
                }
            }
            else {
                std::string error = checkSide(who.side, "end.reached.side");
                if (error.empty() && who.unum != Unum_Unknown &&
                    (who.unum < 1 || who.unum > MAX_UNUM)) {
                    error = outside("end.reached.unum", who.unum, 1, MAX_UNUM);
                }
                if (!error.empty()) {
                    return error;
                }
            }
        }
        if (e.out_of_region) {
            // Passing false refuses a POINT, which is also the default kind, so a condition
            // enabled without setting its region is caught.
            const std::string error = checkArea(e.region, "end.out_of_region", false);
            if (!error.empty()) {
                return error;
            }
        }
        // 0 passes because it switches the condition off, while the message names the range of a
        // real limit: -1 gives "end.untouched: -1 is outside 1..100000".
        if (e.untouched < 0 || e.untouched > MAX_TIME_LIMIT) {
            return outside("end.untouched", e.untouched, 1, MAX_TIME_LIMIT);
        }
        if (e.time_limit < 0 || e.time_limit > MAX_TIME_LIMIT) {
            return outside("end.out_of_time", e.time_limit, 1, MAX_TIME_LIMIT);
        }
        for (std::size_t i = 0; i < e.custom.size(); ++i) {
            const std::string path = "end.custom[" + std::to_string(i) + ']';
            if (!plainName(e.custom[i].name)) {
                return path + ".name: only letters, digits, '_' and '-' can name an outcome";
            }
            // Calling an empty std::function throws std::bad_function_call, so it is refused
            // before an episode can reach it.
            if (!e.custom[i].holds) {
                return path + ".holds: a condition needs a function";
            }
        }
        // The two cycle counts have no flag of their own and count as enabled when above 0. This
        // comes last, so a fault in a particular condition is reported before the lack of any.
        const bool any = e.goal || e.captured || e.reached || e.untouched > 0 || e.out_of_bounds ||
                         e.out_of_region || e.time_limit > 0 || e.stopped || !e.custom.empty();
        if (!any) {
            return "end: no end condition: an episode would never end";
        }
        return std::string();
    }
};

} // namespace

bool Drill::needsReferee() const
{
    // captured counts the goalkeeper's catch, which only the referee announces; out_of_bounds
    // counts the referee's kick-ins, corner kicks and goal kicks.
    return end.goal || end.captured || end.out_of_bounds || end.stopped;
}

std::string Drill::check() const
{
    // The checker lives only for this expression and changes nothing in the drill, so the check
    // can be repeated after each edit.
    return Checker(*this).run();
}

} // namespace brela
