// Core value types of the engine: squares, colours, pieces, the 16-bit move word, search
// values, the packed middle-game/end-game Score, depths, castling rights, keys and bitboards.
// Their numeric codes matter: tables are indexed by them and several routines do arithmetic
// on them (colour of a piece by a shift, black piece by OR-ing 8, mirrored square by XOR 56).
#pragma once

#include <array>
#include <cstdint>

using Bitboard = uint64_t;
using Key = uint64_t;

// ---------------------------------------------------------------------------------------------
// Squares, files, ranks

enum Square : int {
  SqA1, SqB1, SqC1, SqD1, SqE1, SqF1, SqG1, SqH1,
  SqA2, SqB2, SqC2, SqD2, SqE2, SqF2, SqG2, SqH2,
  SqA3, SqB3, SqC3, SqD3, SqE3, SqF3, SqG3, SqH3,
  SqA4, SqB4, SqC4, SqD4, SqE4, SqF4, SqG4, SqH4,
  SqA5, SqB5, SqC5, SqD5, SqE5, SqF5, SqG5, SqH5,
  SqA6, SqB6, SqC6, SqD6, SqE6, SqF6, SqG6, SqH6,
  SqA7, SqB7, SqC7, SqD7, SqE7, SqF7, SqG7, SqH7,
  SqA8, SqB8, SqC8, SqD8, SqE8, SqF8, SqG8, SqH8,
  NoSquare,
  SquareCount = 64
};

enum File : int { FileA, FileB, FileC, FileD, FileE, FileF, FileG, FileH };
enum Rank : int { Rank1, Rank2, Rank3, Rank4, Rank5, Rank6, Rank7, Rank8 };

// ---------------------------------------------------------------------------------------------
// Colours, piece types, pieces

enum Color : int { White, Black, NoColor };

enum PieceType : int { NoPieceType, Pawn, Knight, Bishop, Rook, Queen, King };

enum Piece : int {
  NoPieceCode = 0,
  WhitePawn = 1, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen, WhiteKing,
  BlackPawn = 9, BlackKnight, BlackBishop, BlackRook, BlackQueen, BlackKing,
  NoPiece = 16,
  PieceCodeCount = 17
};

// Indexed by Piece: upper case white, lower case black; 0, 7 and 8 are blanks.
inline constexpr char PieceLetters[] = " PNBRQK  pnbrqk";

// ---------------------------------------------------------------------------------------------
// Moves: bits 0-5 destination, 6-11 origin, 12-13 promotion type - 2, 14-15 kind.
// Castling is stored as "king takes own rook"; en passant goes to the en-passant square.

using Move = int;

enum MoveKind : int {
  NormalMove = 0,
  PromotionMove = 0x4000,
  EnPassantMove = 0x8000,
  CastlingMove = 0xC000
};

inline constexpr Move NoMove = 0;
inline constexpr Move NullMove = 65;  // origin = destination = b1

// ---------------------------------------------------------------------------------------------
// Values, in the side-to-move's view

using Value = int;

inline constexpr int MaxPly = 100;

inline constexpr Value ZeroValue = 0;
inline constexpr Value DrawValue = 0;
inline constexpr Value KnownWinValue = 15000;
inline constexpr Value MateValue = 30000;
inline constexpr Value InfiniteValue = 30001;
inline constexpr Value NoValue = 30002;
inline constexpr Value MateInMaxPlyValue = MateValue - MaxPly;
inline constexpr Value MatedInMaxPlyValue = -MateValue + MaxPly;

// Middle-game and end-game values packed in one integer so that one addition updates both.
using Score = int;

inline constexpr Value PawnValueMidgame = 198;
inline constexpr Value PawnValueEndgame = 258;
inline constexpr Value KnightValueMidgame = 817;
inline constexpr Value KnightValueEndgame = 846;
inline constexpr Value BishopValueMidgame = 836;
inline constexpr Value BishopValueEndgame = 857;
inline constexpr Value RookValueMidgame = 1270;
inline constexpr Value RookValueEndgame = 1278;
inline constexpr Value QueenValueMidgame = 2521;
inline constexpr Value QueenValueEndgame = 2558;

// A table by piece code from one value per piece type: a black piece is worth what the white
// one is, and kings and blanks are worth 0.
constexpr std::array<Value, PieceCodeCount> valuesByPieceCode(Value pawn, Value knight,
                                                              Value bishop, Value rook,
                                                              Value queen) {
  constexpr int BlackOffset = int(BlackPawn) - int(WhitePawn);
  const Value byType[] = {0, pawn, knight, bishop, rook, queen};
  std::array<Value, PieceCodeCount> values{};
  for (int type = Pawn; type <= Queen; ++type)
    values[type] = values[type + BlackOffset] = byType[type];
  return values;
}

// Indexed by Piece. The white codes are the bare piece types, so indexing by a PieceType works
// as well.
inline constexpr std::array<Value, PieceCodeCount> MidgamePieceValue =
    valuesByPieceCode(PawnValueMidgame, KnightValueMidgame, BishopValueMidgame,
                      RookValueMidgame, QueenValueMidgame);
inline constexpr std::array<Value, PieceCodeCount> EndgamePieceValue =
    valuesByPieceCode(PawnValueEndgame, KnightValueEndgame, BishopValueEndgame,
                      RookValueEndgame, QueenValueEndgame);

// ---------------------------------------------------------------------------------------------
// Depths in half-plies

using Depth = int;

inline constexpr Depth OnePly = 2;
inline constexpr Depth NoDepth = -254;

// ---------------------------------------------------------------------------------------------
// Castling rights: four bits, king side then queen side, White then Black

enum CastlingRights : int {
  NoCastling = 0,
  WhiteKingSide = 1,
  WhiteQueenSide = 2,
  BlackKingSide = 4,
  BlackQueenSide = 8,
  AllCastling = 15
};

enum CastlingSide : int { KingSide, QueenSide };

// End-game scale in 64ths; the named constants live with the material table.
using ScaleFactor = int;

// ---------------------------------------------------------------------------------------------
// Helpers

constexpr Square makeSquare(File f, Rank r) { return Square(r * 8 + f); }
constexpr Square makeSquare(int f, int r) { return Square(r * 8 + f); }
constexpr File fileOf(Square s) { return File(s & 7); }
constexpr Rank rankOf(Square s) { return Rank(s >> 3); }
constexpr Square flipSquare(Square s) { return Square(s ^ 56); }  // rank mirror: e2 <-> e7
constexpr Square mirrorFile(Square s) { return Square(s ^ 7); }   // file mirror: b3 <-> g3
constexpr Rank relativeRank(Color c, Rank r) { return Rank(r ^ (c * 7)); }
constexpr Rank relativeRank(Color c, Square s) { return relativeRank(c, rankOf(s)); }
constexpr Square relativeSquare(Color c, Square s) { return Square(s ^ (c * 56)); }
constexpr bool isSquare(int s) { return s >= SqA1 && s <= SqH8; }
// a1 is dark: a square is dark when its file and rank are both even or both odd.
constexpr bool isDarkSquare(Square s) { return (((s >> 3) ^ s) & 1) == 0; }
constexpr bool oppositeColors(Square a, Square b) { return isDarkSquare(a) != isDarkSquare(b); }

constexpr Color operator~(Color c) { return Color(c ^ 1); }
constexpr int pawnPush(Color c) { return c == White ? 8 : -8; }

constexpr Piece makePiece(Color c, PieceType t) { return Piece((c << 3) | t); }
constexpr PieceType typeOf(Piece p) { return PieceType(p & 7); }
constexpr Color colorOf(Piece p) { return Color(p >> 3); }

constexpr Square originOf(Move m) { return Square((m >> 6) & 0x3F); }
constexpr Square destinationOf(Move m) { return Square(m & 0x3F); }
constexpr MoveKind kindOf(Move m) { return MoveKind(m & 0xC000); }
constexpr PieceType promotionTypeOf(Move m) { return PieceType(((m >> 12) & 3) + 2); }
constexpr bool isOk(Move m) { return originOf(m) != destinationOf(m); }
constexpr bool isSpecial(Move m) { return (m & 0xC000) != 0; }
constexpr bool isCastling(Move m) { return (m & 0xC000) == CastlingMove; }
constexpr bool isPromotion(Move m) { return (m & 0xC000) == PromotionMove; }
constexpr bool isEnPassant(Move m) { return (m & 0xC000) == EnPassantMove; }

constexpr Move makeMove(Square from, Square to) { return Move(to | (from << 6)); }
constexpr Move makePromotionMove(Square from, Square to, PieceType promotion) {
  return Move(to | (from << 6) | PromotionMove | ((promotion - 2) << 12));
}
constexpr Move makeEnPassantMove(Square from, Square to) {
  return Move(to | (from << 6) | EnPassantMove);
}
constexpr Move makeCastlingMove(Square kingFrom, Square rookFrom) {
  return Move(rookFrom | (kingFrom << 6) | CastlingMove);
}

constexpr Value mateIn(int ply) { return MateValue - ply; }
constexpr Value matedIn(int ply) { return ply - MateValue; }

constexpr Score makeScore(int mg, int eg) { return Score(mg * 65536 + eg); }
constexpr Value midgameValue(Score s) { return Value((s + 32768) >> 16); }
constexpr Value endgameValue(Score s) { return Value((s & 0x7FFF) - (s & 0x8000)); }

// Multiplies each half by the matching half of a weight given in 256ths, truncating toward zero.
constexpr Score applyWeight(Score s, Score weight) {
  return makeScore(midgameValue(s) * midgameValue(weight) / 256,
                   endgameValue(s) * endgameValue(weight) / 256);
}

constexpr CastlingRights castlingRight(Color c, CastlingSide side) {
  return CastlingRights(1 << (2 * c + side));
}

// Wherever the king and rook start (Chess960 too), castling ends with the king on the g- or
// c-file and the rook on the f- or d-file of their own first rank.
constexpr Square castlingKingTo(Color c, CastlingSide side) {
  return relativeSquare(c, side == KingSide ? SqG1 : SqC1);
}
constexpr Square castlingRookTo(Color c, CastlingSide side) {
  return relativeSquare(c, side == KingSide ? SqF1 : SqD1);
}
// Castling is stored as the king taking its own rook: the rook's side of the king names it.
constexpr CastlingSide castlingSideOf(Square kingFrom, Square rookFrom) {
  return kingFrom < rookFrom ? KingSide : QueenSide;
}

// Enumerations used as loop counters.
#define QUENMOOR_ENABLE_INCREMENT(T)                                   \
  constexpr T& operator++(T& x) { return x = T(int(x) + 1); }         \
  constexpr T& operator--(T& x) { return x = T(int(x) - 1); }
QUENMOOR_ENABLE_INCREMENT(Square)
QUENMOOR_ENABLE_INCREMENT(File)
QUENMOOR_ENABLE_INCREMENT(Rank)
QUENMOOR_ENABLE_INCREMENT(Color)
QUENMOOR_ENABLE_INCREMENT(PieceType)
QUENMOOR_ENABLE_INCREMENT(Piece)
#undef QUENMOOR_ENABLE_INCREMENT

constexpr Square operator+(Square s, int step) { return Square(int(s) + step); }
constexpr Square operator-(Square s, int step) { return Square(int(s) - step); }
constexpr Square& operator+=(Square& s, int step) { return s = s + step; }
constexpr Square& operator-=(Square& s, int step) { return s = s - step; }
