// Per-thread cache of everything the evaluation derives from the piece counts alone: the
// material imbalance, the game phase, the weight of the space term, the default end-game scale
// of each side and the specialised endgame evaluators that apply to the material.
#pragma once

#include <memory>

#include "board/position.h"
#include "board/types.h"
#include "eval/cache_records.h"

class EndgameRegistry;
template <typename T> class EndgameBase;

// End-game scale factors, in 64ths of the end-game half of the score.
inline constexpr ScaleFactor ScaleDraw = 0;
inline constexpr ScaleFactor ScaleNormal = 64;
inline constexpr ScaleFactor ScaleMax = 128;
// Answered by a scaling evaluator whose pattern is absent: fall back to the record's default.
inline constexpr ScaleFactor ScaleNone = 255;

// The game phase runs from 0 (pure endgame) to GamePhaseMax (full middle game), falling
// linearly with the non-pawn material of both sides (middle-game values) between two limits.
inline constexpr int GamePhaseMax = 128;
inline constexpr Value PhaseFullMaterial = 15581;
inline constexpr Value PhaseEndMaterial = 3998;

// The division is over the full span, so one unit below the upper limit is still 127.
constexpr int gamePhase(Value totalNonPawnMaterial) {
  if (totalNonPawnMaterial >= PhaseFullMaterial) return GamePhaseMax;
  if (totalNonPawnMaterial <= PhaseEndMaterial) return 0;
  return (totalNonPawnMaterial - PhaseEndMaterial) * GamePhaseMax
       / (PhaseFullMaterial - PhaseEndMaterial);
}

struct MaterialRecord {
  Key key;
  // Correction for how well the pieces of each side go together, in Value units, applied to
  // both halves of the score (White's point of view).
  int16_t imbalance;
  // Default scale of each colour, used when no scaling evaluator decides.
  uint8_t scaleFactor[2];
  // When set, this evaluator's result replaces the whole evaluation.
  EndgameBase<Value>* valueEndgame;
  // Per colour: the evaluator that may scale that colour down when it is ahead.
  EndgameBase<ScaleFactor>* scalingEndgame[2];
  // Multiplier of the space term; 0 skips the term.
  int32_t spaceMultiplier;
  int32_t phase;

  bool hasValueEndgame() const { return valueEndgame != nullptr; }

  // The value endgame's verdict, from the side to move's point of view. Only valid when
  // hasValueEndgame().
  Value evaluateValueEndgame(const Position& pos) const;

  // The scale of colour c: its scaling evaluator's answer when it has one that applies,
  // otherwise the default factor.
  ScaleFactor scaleFactorFor(const Position& pos, Color c) const;
};

class MaterialTable {
public:
  static constexpr int Size = 8192;

  // Needs the bitboards and keys: the endgame registry sets up scratch positions from FEN.
  MaterialTable();
  ~MaterialTable();
  MaterialTable(const MaterialTable&) = delete;
  MaterialTable& operator=(const MaterialTable&) = delete;

  // The record for the position's material key, computed on a miss. The pointer stays valid
  // until this table's same slot is probed again for another key.
  MaterialRecord* probe(const Position& pos) {
    const Key key = pos.materialSignature();
    MaterialRecord* record = &records[key & (Size - 1)];
    if (record->key == key) return record;
    computeRecord(pos, key, *record);
    return record;
  }

  // The slot a key lands in, for callers that want to prefetch it.
  const MaterialRecord* slotOf(Key key) const { return &records[key & (Size - 1)]; }

  const EndgameRegistry& endgames() const { return *registry; }

private:
  void computeRecord(const Position& pos, Key key, MaterialRecord& record) const;

  CacheRecords<MaterialRecord> records;
  std::unique_ptr<EndgameRegistry> registry;
};
