#ifndef BRELA_COACH_GLOBAL_OBJECT_H
#define BRELA_COACH_GLOBAL_OBJECT_H

#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/types.h>

#include <ostream>

namespace brela {

/*!
  \brief the ball as the trainer sees it: exact, without noise.
*/
class GlobalBallObject
{
private:
    Vector2D M_pos;
    Vector2D M_vel;

public:
    GlobalBallObject();

    void setPos(const double& x, const double& y) { M_pos.assign(x, y); }
    void setVel(const double& vx, const double& vy) { M_vel.assign(vx, vy); }

    const Vector2D& pos() const { return M_pos; }
    const Vector2D& vel() const { return M_vel; }
};

/*!
  \brief one player as the trainer sees it.

  A record filled from one message carries 1 or 0 in the pointing and tackling counts; a record kept
  across cycles turns them into run lengths through update().
*/
class GlobalPlayerObject
{
private:
    SideID M_side;
    int M_unum;
    bool M_goalie;
    int M_type;
    Vector2D M_pos;
    Vector2D M_vel;
    AngleDeg M_body;
    AngleDeg M_face;
    int M_pointto_cycle;
    AngleDeg M_pointto_angle;
    bool M_kicked;
    int M_tackle_cycle;

public:
    GlobalPlayerObject()
        : M_side(NEUTRAL)
        , M_unum(-1)
        , M_goalie(false)
        , M_type(-1)
        , M_pos(Vector2D::INVALIDATED)
        , M_vel(0.0, 0.0)
        , M_body(0.0)
        , M_face(0.0)
        , M_pointto_cycle(0)
        , M_pointto_angle(0.0)
        , M_kicked(false)
        , M_tackle_cycle(0)
    {}

    // inline, like the constructor: the sensor sets them 22 times a message
    void setTeam(SideID side, int unum, bool goalie)
    {
        M_side = side;
        M_unum = unum;
        M_goalie = goalie;
        if (goalie) {
            // a goalie is always of the default type
            M_type = 0;
        }
    }
    void setPos(const double& x, const double& y) { M_pos.assign(x, y); }
    void setVel(const double& vx, const double& vy) { M_vel.assign(vx, vy); }
    void setAngle(const double& b, const double& n)
    {
        M_body = b;
        M_face = b + n;
    }
    void setArm(const double& angle);
    void setKick(bool on) { M_kicked = on; }
    void setTackle() { M_tackle_cycle = 1; }

    void update(const GlobalPlayerObject& p);

    SideID side() const { return M_side; }
    int unum() const { return M_unum; }
    bool goalie() const { return M_goalie; }
    //! the type id that setTeam() gives a goalie; -1 (unknown) otherwise
    int type() const { return M_type; }
    const Vector2D& pos() const { return M_pos; }
    const Vector2D& vel() const { return M_vel; }
    const AngleDeg& body() const { return M_body; }
    const AngleDeg& face() const { return M_face; }
    int pointtoCycle() const { return M_pointto_cycle; }
    const AngleDeg& pointtoAngle() const { return M_pointto_angle; }
    bool kicked() const { return M_kicked; }
    int tackleCycle() const { return M_tackle_cycle; }

    bool isPointing() const { return M_pointto_cycle > 0; }
    bool isTackling() const { return M_tackle_cycle > 0; }

    //! one line, without a line end
    std::ostream& print(std::ostream& os) const;
};

} // namespace brela

#endif
