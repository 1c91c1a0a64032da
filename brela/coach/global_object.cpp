/*
 * Holds the out-of-line parts of the trainer's object records, chiefly the step that folds a
 * one-message record into one kept across cycles. setArm() marks a single observation with a count
 * of 1, update() turns such marks into run lengths, and print() shows the result as text.
 */
#include <brela/coach/global_object.h>

#include <limits>

namespace brela {

GlobalBallObject::GlobalBallObject()
    : M_pos(0.0, 0.0)
    , M_vel(0.0, 0.0)
{}

void GlobalPlayerObject::setArm(const double& angle)
{
    M_pointto_cycle = 1;
    M_pointto_angle = angle;
}

void GlobalPlayerObject::update(const GlobalPlayerObject& p)
{
    M_side = p.M_side;
    M_unum = p.M_unum;
    M_goalie = p.M_goalie;
    M_pos = p.M_pos;
    M_vel = p.M_vel;
    M_body = p.M_body;
    M_face = p.M_face;

    // counts saturate: a flood of marked observations must not overflow them
    if (p.isPointing()) {
        // Only whether p is pointing matters, not its own count: a kept record at 3 goes to 4 on a
        // marked p and to 0 on an unmarked one.
        if (M_pointto_cycle < std::numeric_limits<int>::max()) {
            ++M_pointto_cycle;
        }
        M_pointto_angle = p.M_pointto_angle;
    }
    else {
        // the last direction stays for whoever still wants to know where it pointed
        M_pointto_cycle = 0;
    }

    M_kicked = p.M_kicked;

    if (p.isTackling()) {
        if (M_tackle_cycle < std::numeric_limits<int>::max()) {
            ++M_tackle_cycle;
        }
    }
    else {
        M_tackle_cycle = 0;
    }
}

std::ostream& GlobalPlayerObject::print(std::ostream& os) const
{
    os << "Player (" << (M_side == LEFT ? "l " : "r ") << M_unum << (M_goalie ? " g) " : ") ")
       << M_pos << ' ' << M_vel << ' ' << M_body.degree() << ' ' << M_face.degree();
    if (isPointing()) {
        os << " arm:cycle=" << M_pointto_cycle << "dir=" << M_pointto_angle.degree();
    }
    if (M_kicked) {
        os << " kicked";
    }
    if (isTackling()) {
        os << " tackle=" << M_tackle_cycle;
    }
    return os;
}

} // namespace brela
