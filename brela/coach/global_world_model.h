#ifndef BRELA_COACH_GLOBAL_WORLD_MODEL_H
#define BRELA_COACH_GLOBAL_WORLD_MODEL_H

#include <brela/coach/global_object.h>
#include <brela/coach/player_type_analyzer.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/game_mode.h>
#include <brela/util/game_time.h>
#include <brela/util/types.h>

#include <boost/shared_ptr.hpp>

#include <iosfwd>
#include <list>
#include <string>
#include <vector>

namespace brela {

class AudioMemory;
class GlobalVisualSensor;

/*!
  The trainer's picture of the match, kept from the server's noiseless global view.
  The player type analyzer holds a reference to its owner, so the model is not copyable.
 */
class GlobalWorldModel
{
public:
    typedef std::list<GlobalPlayerObject> PlayerCont;
    typedef std::vector<const GlobalPlayerObject*> PlayerPtrCont;

private:
    int M_client_version;
    boost::shared_ptr<AudioMemory> M_audio_memory;

    GameTime M_time;
    GameTime M_see_time;

    SideID M_our_side;
    std::string M_team_name_left;
    std::string M_team_name_right;

    GameMode M_game_mode;

    GlobalBallObject M_ball;
    PlayerCont M_players;          //!< nodes are kept (and moved) across updates
    PlayerPtrCont M_players_left;  //!< valid until the next accepted visual update
    PlayerPtrCont M_players_right; //!< every record not of the left side

    PlayerTypeAnalyzer M_player_type_analyzer;

    int M_change_count_left;
    int M_change_count_right;
    int M_player_types_left[MAX_PLAYER];
    int M_player_types_right[MAX_PLAYER];
    std::vector<int> M_player_type_used_count_left;
    std::vector<int> M_player_type_used_count_right;

    long M_last_playon_start;
    int M_freeform_allowed_count; //!< negative = unlimited
    int M_freeform_send_count;

public:
    GlobalWorldModel();

    GlobalWorldModel(const GlobalWorldModel&) = delete;
    GlobalWorldModel& operator=(const GlobalWorldModel&) = delete;

    void init(SideID side, int client_version);
    void setAudioMemory(boost::shared_ptr<AudioMemory> memory);
    void initFreeformCount();

    void setTeamName(SideID side, const std::string& name);
    void setPlayerType(SideID side, int unum, int type);
    void updatePlayMode(const GameMode& game_mode, const GameTime& current);
    //! Merges a global view of time current. A view that does not follow the previous one is
    //! reported as a gap, except the first: a trainer may join a match at any cycle.
    void updateAfterSeeGlobal(const GlobalVisualSensor& see_global, const GameTime& current);

    //! One more freeform message has been sent.
    void incFreeformSendCount() { ++M_freeform_send_count; }

    SideID ourSide() const { return M_our_side; }
    int clientVersion() const { return M_client_version; }
    const boost::shared_ptr<AudioMemory>& audioMemory() const { return M_audio_memory; }
    const GameTime& time() const { return M_time; }
    const GameTime& seeTime() const { return M_see_time; }
    const GameMode& gameMode() const { return M_game_mode; }
    const GlobalBallObject& ball() const { return M_ball; }
    const PlayerCont& players() const { return M_players; }
    const PlayerPtrCont& playersLeft() const { return M_players_left; }
    const PlayerPtrCont& playersRight() const { return M_players_right; }
    const std::string& teamNameLeft() const { return M_team_name_left; }
    const std::string& teamNameRight() const { return M_team_name_right; }
    const std::string& ourTeamName() const;

    const PlayerPtrCont& teammates() const;
    const PlayerPtrCont& opponents() const;
    const GlobalPlayerObject* teammate(int unum) const;
    const GlobalPlayerObject* opponent(int unum) const;

    const PlayerTypeAnalyzer& playerTypeAnalyzer() const { return M_player_type_analyzer; }
    int heteroID(SideID side, int unum) const;
    int changeCountLeft() const { return M_change_count_left; }
    int changeCountRight() const { return M_change_count_right; }
    const std::vector<int>& playerTypeUsedCountLeft() const
    {
        return M_player_type_used_count_left;
    }
    const std::vector<int>& playerTypeUsedCountRight() const
    {
        return M_player_type_used_count_right;
    }

    long lastPlayOnStart() const { return M_last_playon_start; }
    int freeformAllowedCount() const { return M_freeform_allowed_count; }
    int freeformSendCount() const { return M_freeform_send_count; }
    bool canSendFreeform() const;

    //! the player's kickable area: its type's when known, the server's default otherwise
    double kickableArea(const GlobalPlayerObject& p) const;
    bool existKickablePlayer() const;
    const GlobalPlayerObject* getPlayerNearestTo(const Vector2D& point) const;
    BallStatus getBallStatus() const;

    std::ostream& print(std::ostream& os) const;

private:
    void updatePlayerTypeUsedCount(SideID side);
};

} // namespace brela

#endif
