/*
 * Turns a position with its score, result and game number into a 32-byte record and back. Packing
 * and unpacking both walk the occupancy from its lowest set bit up, so the n-th occupied square
 * owns the n-th nibble; the two loops must keep the same order. Multi-byte fields go through the
 * shift helpers, which fix the byte order whatever the host's.
 */
#include "training_record.h"

#include <bit>

#include "board/position.h"

namespace {

void putLittleEndian(uint8_t* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

uint64_t getLittleEndian(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
  return value;
}

bool isPieceCode(int code) {
  return (code >= WhitePawn && code <= WhiteKing) || (code >= BlackPawn && code <= BlackKing);
}

}  // namespace

PackedRecord packRecord(const Position& position, int score, GameResult result, uint32_t game) {
  PackedRecord bytes{};
  const Bitboard occupancy = position.pieces();
  putLittleEndian(bytes.data(), occupancy, 8);
  int slot = 0;
  for (Bitboard rest = occupancy; rest; rest &= rest - 1, ++slot) {
    const int code = position.pieceOn(Square(std::countr_zero(rest)));
    // Slot 5 lands in the high nibble of byte 10; the OR relies on the array starting zeroed.
    bytes[8 + slot / 2] |= uint8_t(slot % 2 == 0 ? code : code << 4);
  }
  // The score must fit 16 signed bits: -150 becomes 0xFF6A, stored as 6A FF.
  putLittleEndian(bytes.data() + 24, uint16_t(int16_t(score)), 2);
  bytes[26] = uint8_t(position.sideToMove());
  bytes[27] = uint8_t(result);
  putLittleEndian(bytes.data() + 28, game, 4);
  return bytes;
}

std::optional<TrainingRecord> unpackRecord(const PackedRecord& bytes) {
  const Bitboard occupancy = getLittleEndian(bytes.data(), 8);
  // Checked before the loop, since a 33rd piece would read its code from the score's bytes.
  if (std::popcount(occupancy) > 32 || bytes[26] > 1 || bytes[27] > 2) return std::nullopt;

  char board[SquareCount] = {};
  int slot = 0;
  for (Bitboard rest = occupancy; rest; rest &= rest - 1, ++slot) {
    const int code = (bytes[8 + slot / 2] >> (slot % 2 == 0 ? 0 : 4)) & 15;
    if (!isPieceCode(code)) return std::nullopt;
    board[std::countr_zero(rest)] = PieceLetters[code];
  }

  TrainingRecord record;
  for (int rank = Rank8; rank >= Rank1; --rank) {
    int empty = 0;
    for (int file = FileA; file <= FileH; ++file) {
      const char piece = board[rank * 8 + file];
      if (!piece) {
        ++empty;
        continue;
      }
      // An empty run is written before the piece ending it: pawns on a and d give "P2P4".
      if (empty) record.placementFen += char('0' + empty);
      empty = 0;
      record.placementFen += piece;
    }
    if (empty) record.placementFen += char('0' + empty);
    if (rank != Rank1) record.placementFen += '/';
  }
  record.sideToMove = Color(bytes[26]);
  record.placementFen += record.sideToMove == White ? " w" : " b";
  // Narrowing to 16 bits first restores the sign.
  record.score = int16_t(uint16_t(getLittleEndian(bytes.data() + 24, 2)));
  record.result = GameResult(bytes[27]);
  record.game = uint32_t(getLittleEndian(bytes.data() + 28, 4));
  return record;
}
