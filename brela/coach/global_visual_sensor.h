#ifndef BRELA_COACH_GLOBAL_VISUAL_SENSOR_H
#define BRELA_COACH_GLOBAL_VISUAL_SENSOR_H

#include <brela/coach/global_object.h>
#include <brela/util/game_time.h>

#include <ostream>
#include <string>
#include <vector>

namespace brela {

/*!
  \brief parser of the server's global visual message.

  Keeps only the content of the last message; the world model merges it into its own state.
*/
class GlobalVisualSensor
{
private:
    GameTime M_time;
    std::string M_team_name_left;
    std::string M_team_name_right;
    GlobalBallObject M_ball;
    std::vector<GlobalPlayerObject> M_players;

public:
    GlobalVisualSensor();

    //! selects the parser by the protocol version; errors go to standard error
    void parse(const char* msg, const double& version, const GameTime& current);

    //! "(see_global T ... ((p "TEAM" UNUM [goalie]) X Y VX VY BODY NECK [marks]) ...)"
    void parseV7(const char* msg);
    //! "(see T ... ((player TEAM UNUM [goalie]) X Y BODY NECK VX VY) ...)", below version 7
    void parseV6(const char* msg);

    const GameTime& time() const { return M_time; }
    const std::string& teamNameLeft() const { return M_team_name_left; }
    const std::string& teamNameRight() const { return M_team_name_right; }
    const GlobalBallObject& ball() const { return M_ball; }
    const std::vector<GlobalPlayerObject>& players() const { return M_players; }

    std::ostream& print(std::ostream& os) const;
};

} // namespace brela

#endif
