// Specialised knowledge for material balances the general evaluation handles badly.
//
// A value endgame replaces the whole evaluation and returns a Value from the side to move's
// point of view. A scaling endgame only recognises drawish patterns and returns the factor, in
// 64ths, by which the end-game half of the general evaluation is multiplied; it answers
// ScaleNone when its pattern is absent.
//
// Each material table owns an EndgameRegistry that maps material keys to the evaluators of the
// named balances. The generic evaluators (lone king, minors only and the four generic scaling
// patterns) are not looked up by key: the material table attaches them by its own rules, and
// they are shared process-wide objects, one per strong colour.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "board/types.h"

class Position;

// The numbers are fixed; 10 separates the value kinds from the scaling kinds.
enum EndgameType : int {
  // Value endgames
  LoneKing = 0,
  KBNK = 1,
  KPK = 2,
  KRKP = 3,
  KRKB = 4,
  KRKN = 5,
  KQKR = 6,
  KBBKN = 7,
  KNNK = 8,
  MinorsOnly = 9,

  // Scaling endgames
  BishopRookPawns = 11,
  QueenVsRookPawns = 12,
  KRPKR = 13,
  KRPPKRP = 14,
  RookPawnsVsKing = 15,
  KBPKB = 16,
  KBPPKB = 17,
  KBPKN = 18,
  KNPK = 19,
  PawnVsPawn = 20
};

constexpr bool isScalingEndgame(EndgameType type) { return type > MinorsOnly; }

// T is Value or ScaleFactor.
template <typename T>
class EndgameBase {
 public:
  virtual ~EndgameBase() = default;
  virtual Color strongSide() const = 0;
  virtual T operator()(const Position& pos) const = 0;
};

template <EndgameType E, typename T = Value>
class Endgame final : public EndgameBase<T> {
 public:
  explicit Endgame(Color strong) : strongColor(strong), weakColor(~strong) {}
  Color strongSide() const override { return strongColor; }
  T operator()(const Position& pos) const override;

 private:
  Color strongColor;
  Color weakColor;
};

// Every evaluation operator is an explicit specialisation defined in endgame.cpp.
template <> Value Endgame<LoneKing, Value>::operator()(const Position&) const;
template <> Value Endgame<KBNK, Value>::operator()(const Position&) const;
template <> Value Endgame<KPK, Value>::operator()(const Position&) const;
template <> Value Endgame<KRKP, Value>::operator()(const Position&) const;
template <> Value Endgame<KRKB, Value>::operator()(const Position&) const;
template <> Value Endgame<KRKN, Value>::operator()(const Position&) const;
template <> Value Endgame<KQKR, Value>::operator()(const Position&) const;
template <> Value Endgame<KBBKN, Value>::operator()(const Position&) const;
template <> Value Endgame<KNNK, Value>::operator()(const Position&) const;
template <> Value Endgame<MinorsOnly, Value>::operator()(const Position&) const;
template <> ScaleFactor Endgame<BishopRookPawns, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<QueenVsRookPawns, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<KRPKR, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<KRPPKRP, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<RookPawnsVsKing, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<KBPKB, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<KBPPKB, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<KBPKN, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<KNPK, ScaleFactor>::operator()(const Position&) const;
template <> ScaleFactor Endgame<PawnVsPawn, ScaleFactor>::operator()(const Position&) const;

// The material key of a code such as "KBNK" (the strong side's pieces, then the weak side's,
// each list starting with its king) when `strongSide` holds the first list. Returns 0 for text
// that is not such a code.
Key materialKeyOf(std::string_view code, Color strongSide);

// Owns one evaluator per registered code and strong colour. Built once per material table and
// unchanged afterwards; lookups return nullptr for material without an evaluator.
class EndgameRegistry {
 public:
  EndgameRegistry();

  EndgameBase<Value>* valueEndgameFor(Key materialKey) const;
  EndgameBase<ScaleFactor>* scalingEndgameFor(Key materialKey) const;

 private:
  template <EndgameType E>
  void add(std::string_view code);

  std::map<Key, std::unique_ptr<EndgameBase<Value>>> valueEndgames;
  std::map<Key, std::unique_ptr<EndgameBase<ScaleFactor>>> scalingEndgames;
};

// The generic evaluators, one shared object per strong colour.
EndgameBase<Value>* loneKingEndgame(Color strongSide);
EndgameBase<Value>* minorsOnlyEndgame(Color strongSide);
EndgameBase<ScaleFactor>* bishopRookPawnsEndgame(Color strongSide);
EndgameBase<ScaleFactor>* queenVsRookPawnsEndgame(Color strongSide);
EndgameBase<ScaleFactor>* rookPawnsVsKingEndgame(Color strongSide);
EndgameBase<ScaleFactor>* pawnVsPawnEndgame(Color strongSide);
