// One training position as the self-play tool stores it: 32 bytes, little-endian, so that a
// file of them is an array the trainer can map straight into memory.
//
//   u64 occupancy      bit s set when square s (a1 = 0 ... h8 = 63) holds a piece
//   u8  pieces[16]     the piece codes of the occupied squares in ascending square order, two
//                      to a byte, the first of each pair in the low nibble
//   i16 score          the search's score in centipawns, from the side to move's view
//   u8  sideToMove     0 White, 1 Black
//   u8  result         the game's result from White's view: 0 Black won, 1 draw, 2 White won
//   u32 game           the number of the game the position comes from
//
// Castling rights, the en-passant square and the move counters are not kept: the network's
// inputs do not see them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "board/types.h"

class Position;

inline constexpr std::size_t TrainingRecordSize = 32;

enum class GameResult : uint8_t { BlackWins = 0, Draw = 1, WhiteWins = 2 };

struct TrainingRecord {
  std::string placementFen;  // the board part of a FEN, then the side to move ("... w")
  int score = 0;
  Color sideToMove = White;
  GameResult result = GameResult::Draw;
  uint32_t game = 0;
};

using PackedRecord = std::array<uint8_t, TrainingRecordSize>;

// The position's pieces and side to move with the score, result and game number given.
PackedRecord packRecord(const Position& position, int score, GameResult result, uint32_t game);
// The fields of a packed record; nullopt when its bytes cannot come from a position (a piece
// code out of range, more than 32 pieces, an unknown side or result).
std::optional<TrainingRecord> unpackRecord(const PackedRecord& bytes);
