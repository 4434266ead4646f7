#include "support/kpk_generation.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "board/bitboard.h"

namespace {

// Distinct bits, so that the states of all successors of a position can be OR-ed together and
// the result asked whether any of them is a win, a draw or still open.
enum KpkState : uint8_t { Invalid = 0, Unknown = 1, Draw = 2, Win = 4 };

struct KpkPosition {
  Color us;
  Square blackKing;
  Square whiteKing;
  Square pawn;
};

KpkPosition decode(int index) {
  return {Color(index & 1), Square((index >> 1) & 63), Square((index >> 7) & 63),
          makeSquare(File((index >> 13) & 3), Rank(((index >> 15) & 7) + 1))};
}

// The verdicts that follow from the position itself, before looking at any move. Every draw
// and win found here is exact; the rest is left Unknown for the iteration to settle.
KpkState classify(const KpkPosition& k) {
  const Square wk = k.whiteKing, bk = k.blackKing, p = k.pawn;
  const Square q = p + 8;  // the square in front of the pawn
  const Rank pawnRank = rankOf(p);

  // 1. Two pieces on one square, or kings touching, cannot arise.
  if (wk == p || bk == p || Distance[wk][bk] <= 1) return Invalid;

  if (k.us == White) {
    // 2. White to move. A black king in check by the pawn means Black has just moved into it.
    if (StepAttacks[WhitePawn][p] & SquareBit[bk]) return Invalid;

    // The pawn promotes unless the black king can take the new queen undefended.
    if (pawnRank == Rank7 && wk != q &&
        (Distance[bk][q] > 1 || (StepAttacks[WhiteKing][wk] & SquareBit[q])))
      return Win;

    // A king planted in front of the pawn holds the draw.
    if (pawnRank <= Rank6 && bk == q) return Draw;

    // Opposition in front of a pawn that has not crossed the middle: White to move cannot gain.
    if (pawnRank <= Rank4 && wk == q && bk == q + 16) return Draw;
  } else {
    // 3. Black to move.
    Bitboard covered = StepAttacks[WhiteKing][wk] | StepAttacks[WhitePawn][p];
    // Stalemate (a lone pawn and king cannot mate here).
    if (!(StepAttacks[BlackKing][bk] & ~covered)) return Draw;

    // The pawn falls.
    if ((StepAttacks[BlackKing][bk] & SquareBit[p]) && !(StepAttacks[WhiteKing][wk] & SquareBit[p]))
      return Draw;

    if (pawnRank <= Rank6 && bk == q) return Draw;
  }

  // 4. Rook pawn draws: the defender in the corner, or the white king shut in on the a-file
  // ahead of its own pawn by the black king two files over.
  if (fileOf(p) == FileA) {
    if (bk == SqA8) return Draw;
    if (fileOf(wk) == FileA && rankOf(wk) > pawnRank && bk == wk + 2) return Draw;
  }
  return Unknown;
}

// The OR of the states of every position reachable in one move.
int successorStates(const std::vector<uint8_t>& states, const KpkPosition& k) {
  int result = 0;
  if (k.us == Black) {
    // Moves onto illegal squares (next to the white king, onto a defended pawn) land on
    // Invalid entries and add nothing.
    for (Bitboard b = StepAttacks[BlackKing][k.blackKing]; b;)
      result |= states[kpkIndex(k.whiteKing, k.pawn, popLowest(b), White)];
    return result;
  }

  for (Bitboard b = StepAttacks[WhiteKing][k.whiteKing]; b;)
    result |= states[kpkIndex(popLowest(b), k.pawn, k.blackKing, Black)];

  // A pawn on the 7th has no pushes left to try: its promotion was judged directly.
  if (rankOf(k.pawn) <= Rank6) {
    const Square q = k.pawn + 8;
    // A king on q makes the single push an Invalid entry.
    result |= states[kpkIndex(k.whiteKing, q, k.blackKing, Black)];
    if (rankOf(k.pawn) == Rank2 && q != k.whiteKing && q != k.blackKing)
      result |= states[kpkIndex(k.whiteKing, q + 8, k.blackKing, Black)];
  }
  return result;
}

}  // namespace

int generateKpkBitbase(uint32_t (&words)[KpkWordCount]) {
  std::vector<uint8_t> states(KpkIndexCount);
  for (int i = 0; i < KpkIndexCount; ++i) states[i] = classify(decode(i));

  // Passes in index order, updating in place, until one changes nothing. The side to move
  // needs one good move (White: a win; Black: a draw) and loses only when every move is bad.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < KpkIndexCount; ++i) {
      if (states[i] != Unknown) continue;
      const KpkPosition k = decode(i);
      const int reachable = successorStates(states, k);
      const KpkState good = k.us == White ? Win : Draw;
      const KpkState bad = k.us == White ? Draw : Win;
      KpkState next = (reachable & good) ? good : (reachable & Unknown) ? Unknown : bad;
      if (next != Unknown) {
        states[i] = next;
        changed = true;
      }
    }
  }

  // Only wins are kept; anything still open counts as not won.
  std::fill(std::begin(words), std::end(words), uint32_t(0));
  int undecided = 0;
  for (int i = 0; i < KpkIndexCount; ++i) {
    if (states[i] == Win) words[i >> 5] |= uint32_t(1) << (i & 31);
    undecided += states[i] == Unknown;
  }
  return undecided;
}
