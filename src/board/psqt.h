// Placement bonuses for White, per piece type and square, added to the piece values when the
// piece-square Scores are built at start-up. Black reads the same tables through the
// rank-mirrored square with the sign turned, so a symmetric position scores zero.
//
// Every table is symmetric between the a/h, b/g, c/f and d/e files, so the rows below give only
// files a to d, rank 1 first; the full 64-square tables are expanded at compile time.
#pragma once

#include <array>

#include "board/types.h"

namespace PieceSquareRows {

// [rank][file a..d] as (middle game, end game).
using QuarterTable = std::array<std::array<Score, 4>, 8>;

// Short name for the (middle game, end game) pairs of the tables below.
inline constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

// Pawns like the centre, the d and e files most on the fourth rank; edge pawns are worth less.
// Ranks 1 and 8 never hold a pawn.
inline constexpr QuarterTable PawnRows = {{
    {S(0, 0), S(0, 0), S(0, 0), S(0, 0)},
    {S(-28, -8), S(-6, -8), S(4, -8), S(14, -8)},
    {S(-28, -8), S(-6, -8), S(9, -8), S(36, -8)},
    {S(-28, -8), S(-6, -8), S(17, -8), S(58, -8)},
    {S(-28, -8), S(-6, -8), S(17, -8), S(36, -8)},
    {S(-28, -8), S(-6, -8), S(9, -8), S(14, -8)},
    {S(-28, -8), S(-6, -8), S(4, -8), S(14, -8)},
    {S(0, 0), S(0, 0), S(0, 0), S(0, 0)},
}};

// Knights belong in the centre and on the enemy's side of it; corners are worst.
inline constexpr QuarterTable KnightRows = {{
    {S(-135, -104), S(-107, -79), S(-80, -55), S(-67, -42)},
    {S(-93, -79), S(-67, -55), S(-39, -30), S(-25, -17)},
    {S(-53, -55), S(-25, -30), S(1, -6), S(13, 5)},
    {S(-25, -42), S(1, -17), S(27, 5), S(41, 18)},
    {S(-11, -42), S(13, -17), S(41, 5), S(55, 18)},
    {S(-11, -55), S(13, -30), S(41, -6), S(55, 5)},
    {S(-53, -79), S(-25, -55), S(1, -30), S(13, -17)},
    {S(-193, -104), S(-67, -79), S(-39, -55), S(-25, -42)},
}};

// Bishops want the long central diagonals and dislike the back rank.
inline constexpr QuarterTable BishopRows = {{
    {S(-40, -59), S(-40, -42), S(-35, -35), S(-30, -26)},
    {S(-17, -42), S(0, -26), S(-4, -18), S(0, -11)},
    {S(-13, -35), S(-4, -18), S(8, -11), S(4, -4)},
    {S(-8, -26), S(0, -11), S(4, -4), S(17, 4)},
    {S(-8, -26), S(0, -11), S(4, -4), S(17, 4)},
    {S(-13, -35), S(-4, -18), S(8, -11), S(4, -4)},
    {S(-17, -42), S(0, -26), S(-4, -18), S(0, -11)},
    {S(-17, -59), S(-17, -42), S(-13, -35), S(-8, -26)},
}};

// Rooks only prefer the central files, equally on every rank.
inline constexpr QuarterTable RookRows = {{
    {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
    {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
    {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
    {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
    {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
    {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
    {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
    {S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)},
}};

// A queen gets a flat middle-game bonus and is drawn to the centre in the end game.
inline constexpr QuarterTable QueenRows = {{
    {S(8, -80), S(8, -54), S(8, -42), S(8, -30)},
    {S(8, -54), S(8, -30), S(8, -18), S(8, -6)},
    {S(8, -42), S(8, -18), S(8, -6), S(8, 6)},
    {S(8, -30), S(8, -6), S(8, 6), S(8, 18)},
    {S(8, -30), S(8, -6), S(8, 6), S(8, 18)},
    {S(8, -42), S(8, -18), S(8, -6), S(8, 6)},
    {S(8, -54), S(8, -30), S(8, -18), S(8, -6)},
    {S(8, -80), S(8, -54), S(8, -42), S(8, -30)},
}};

// The king hides on its back rank in the middle game and walks to the centre in the end game.
inline constexpr QuarterTable KingRows = {{
    {S(287, 18), S(311, 77), S(262, 105), S(214, 135)},
    {S(262, 77), S(287, 135), S(238, 165), S(190, 193)},
    {S(214, 105), S(238, 165), S(190, 193), S(142, 222)},
    {S(190, 135), S(214, 193), S(167, 222), S(119, 251)},
    {S(167, 135), S(190, 193), S(142, 222), S(94, 251)},
    {S(142, 105), S(167, 165), S(119, 193), S(69, 222)},
    {S(119, 77), S(142, 135), S(94, 165), S(46, 193)},
    {S(94, 18), S(119, 77), S(69, 105), S(21, 135)},
}};

// Files e to h read files d to a of the same rank.
inline constexpr std::array<Score, SquareCount> expand(const QuarterTable& quarter) {
  std::array<Score, SquareCount> full{};
  for (int s = 0; s < SquareCount; ++s) {
    int file = s & 7;
    full[s] = quarter[s >> 3][file < 4 ? file : 7 - file];
  }
  return full;
}

}  // namespace PieceSquareRows

// [piece type][square]; the NoPieceType row and the unused eighth row are zero.
inline constexpr std::array<std::array<Score, SquareCount>, 8> PieceSquareBonus = {{
    {},
    PieceSquareRows::expand(PieceSquareRows::PawnRows),
    PieceSquareRows::expand(PieceSquareRows::KnightRows),
    PieceSquareRows::expand(PieceSquareRows::BishopRows),
    PieceSquareRows::expand(PieceSquareRows::RookRows),
    PieceSquareRows::expand(PieceSquareRows::QueenRows),
    PieceSquareRows::expand(PieceSquareRows::KingRows),
    {},
}};
