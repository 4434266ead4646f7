// Per-thread cache of everything the evaluation derives from the pawns alone: the weighted
// pawn-structure score, the passed pawns, the squares the pawns attack and the files without own
// pawns. Each record also caches, per colour, the king shelter, which depends on the pawns plus
// the king square and the castling rights.
#pragma once

#include <memory>

#include "board/position.h"
#include "board/types.h"
#include "eval/cache_records.h"

struct PawnRecord {
  Key key;
  // Only the frontmost pawn of a file can be passed.
  Bitboard passers[2];
  Bitboard attackedSquares[2];
  // The king square and castling bits the cached shelter belongs to; NoSquare = nothing cached.
  Square shelterKingSquare[2];
  int32_t shelterCastling[2];
  // Weighted, from White's point of view.
  Score structureScore;
  // Bit f set when the colour has no pawn on file f.
  int32_t semiOpenFiles[2];
  // Positive is good for the colour.
  Score shelterScore[2];

  bool hasNoPawnOnFile(Color c, File f) const { return semiOpenFiles[c] & (1 << f); }

  // The shelter of colour c's king, from the cache when the king square and c's castling bits
  // are those it was computed for, otherwise computed and cached.
  Score kingShelter(const Position& pos, Color c) {
    const Square kingSq = pos.kingSquare(c);
    const int castling = pos.castlingRights() & (c == White ? 3 : 12);
    if (shelterKingSquare[c] == kingSq && shelterCastling[c] == castling)
      return shelterScore[c];
    return c == White ? computeShelter<White>(pos) : computeShelter<Black>(pos);
  }

private:
  template <Color Us> Score computeShelter(const Position& pos);
};

class PawnTable {
public:
  static constexpr int Size = 16384;

  PawnTable();
  PawnTable(const PawnTable&) = delete;
  PawnTable& operator=(const PawnTable&) = delete;

  // The record for the position's pawn key, computed on a miss. The pointer stays valid until
  // this table's same slot is probed again for another key.
  PawnRecord* probe(const Position& pos) {
    const Key key = pos.pawnsKey();
    PawnRecord* record = &records[key & (Size - 1)];
    if (record->key == key) return record;
    computeRecord(pos, key, *record);
    return record;
  }

  // The slot a key lands in, for callers that want to prefetch it.
  const PawnRecord* slotOf(Key key) const { return &records[key & (Size - 1)]; }

private:
  static void computeRecord(const Position& pos, Key key, PawnRecord& record);

  CacheRecords<PawnRecord> records;
};
