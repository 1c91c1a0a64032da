#ifndef BRELA_UTIL_TYPES_H
#define BRELA_UTIL_TYPES_H

namespace brela {

//! Number of players per team; per-player tables are indexed by uniform number - 1.
constexpr int MAX_PLAYER = 11;
//! Player type id of the default type.
constexpr int Hetero_Default = 0;
//! Player type id meaning "not known".
constexpr int Hetero_Unknown = -1;
//! Uniform number meaning "not known".
constexpr int Unum_Unknown = -1;

enum SideID
{
    LEFT = 1,
    NEUTRAL = 0,
    RIGHT = -1,
};

//! The server's own play mode numbering; the values go over the wire and must not change.
enum PlayMode
{
    PM_Null = 0,
    PM_BeforeKickOff = 1,
    PM_TimeOver = 2,
    PM_PlayOn = 3,
    PM_KickOff_Left = 4,
    PM_KickOff_Right = 5,
    PM_KickIn_Left = 6,
    PM_KickIn_Right = 7,
    PM_FreeKick_Left = 8,
    PM_FreeKick_Right = 9,
    PM_CornerKick_Left = 10,
    PM_CornerKick_Right = 11,
    PM_GoalKick_Left = 12,
    PM_GoalKick_Right = 13,
    PM_AfterGoal_Left = 14,
    PM_AfterGoal_Right = 15,
    PM_Drop_Ball = 16,
    PM_OffSide_Left = 17,
    PM_OffSide_Right = 18,
    PM_PK_Left = 19,
    PM_PK_Right = 20,
    PM_FirstHalfOver = 21,
    PM_Pause = 22,
    PM_Human = 23,
    PM_Foul_Charge_Left = 24,
    PM_Foul_Charge_Right = 25,
    PM_Foul_Push_Left = 26,
    PM_Foul_Push_Right = 27,
    PM_Foul_MultipleAttacker_Left = 28,
    PM_Foul_MultipleAttacker_Right = 29,
    PM_Foul_BallOut_Left = 30,
    PM_Foul_BallOut_Right = 31,
    PM_Back_Pass_Left = 32,
    PM_Back_Pass_Right = 33,
    PM_Free_Kick_Fault_Left = 34,
    PM_Free_Kick_Fault_Right = 35,
    PM_CatchFault_Left = 36,
    PM_CatchFault_Right = 37,
    PM_IndFreeKick_Left = 38,
    PM_IndFreeKick_Right = 39,
    PM_PenaltySetup_Left = 40,
    PM_PenaltySetup_Right = 41,
    PM_PenaltyReady_Left = 42,
    PM_PenaltyReady_Right = 43,
    PM_PenaltyTaken_Left = 44,
    PM_PenaltyTaken_Right = 45,
    PM_PenaltyMiss_Left = 46,
    PM_PenaltyMiss_Right = 47,
    PM_PenaltyScore_Left = 48,
    PM_PenaltyScore_Right = 49,
    PM_MAX = 50,
};

//! Where the ball is, as the world model classifies it.
enum BallStatus
{
    Ball_Null = 0,
    Ball_InField = 1,
    Ball_GoalL = 2,
    Ball_GoalR = 3,
    Ball_OutOfField = 4,
    Ball_MAX = 5,
};

} // namespace brela

#endif
