// The key under which a book file stores a position. Books are keyed with their format's own
// published table of random numbers, independent of the engine's hashing keys, so any book
// written for that format can be read.
#pragma once

#include <cstdint>

#include "board/types.h"

class Position;

// Offsets into Random64: one number per piece kind and square, then the four castling rights,
// the eight en-passant files and the side to move.
inline constexpr int Random64PieceOffset = 0;
inline constexpr int Random64CastlingOffset = 768;
inline constexpr int Random64EnPassantOffset = 772;
inline constexpr int Random64TurnOffset = 780;
inline constexpr int Random64Size = 781;

extern const uint64_t Random64[Random64Size];

// The book key of a position: its pieces, castling rights, en-passant file (only when a pawn of
// the side to move can capture there) and whether White is to move.
Key bookKey(const Position& position);
