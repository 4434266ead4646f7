/*
 * Tabulates middle-game and end-game piece values in piece-type order, with the blank code and the
 * king at zero.
 */
#include "board/types.h"

Value MidgamePieceValue[PieceCodeCount] = {
    0, PawnValueMidgame, KnightValueMidgame, BishopValueMidgame, RookValueMidgame,
    QueenValueMidgame, 0};
Value EndgamePieceValue[PieceCodeCount] = {
    0, PawnValueEndgame, KnightValueEndgame, BishopValueEndgame, RookValueEndgame,
    QueenValueEndgame, 0};
