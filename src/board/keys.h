// Zobrist keys and the piece-square Score table, drawn and built once by initKeys().
#pragma once

#include "board/types.h"

extern Key PieceSquareKey[2][8][SquareCount];
extern Key EnPassantKey[8];
extern Key CastlingKey[16];
extern Key SideKey;
extern Key ExclusionKey;

// Piece value plus placement bonus for every piece code on every square; black entries are the
// negated white entries of the mirrored square.
extern Score PieceSquareScore[16][SquareCount];

// Runs once at start, after initBitboards() and before any position is set up.
void initKeys();
