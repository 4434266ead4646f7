#include "support/magic_search.h"

#include <bit>
#include <cassert>
#include <vector>

#include "board/random.h"

namespace {

// One booster per rank of the square. Its two 6-bit fields are rotation amounts that shape the
// random candidates, so that useful multipliers turn up after few draws.
constexpr int MagicBoosters[8] = {1059, 3608, 605, 3234, 3326, 38, 2029, 3043};

// A rook has at most 12 relevant blockers, so a square never has more than 4096 occupancies.
constexpr int MaxOccupancies = 4096;

}  // namespace

void searchMagics(const int directions[4], MagicEntry magics[], Bitboard* table,
                  [[maybe_unused]] int tableSize) {
  // Scratch for one square at a time.
  std::vector<Bitboard> occupancies(MaxOccupancies), references(MaxOccupancies),
      trialBlock(MaxOccupancies);
  std::vector<uint64_t> stamps(MaxOccupancies, 0);
  uint64_t attempt = 0;

  // Every slider starts from the same fixed sequence, which makes the search reproducible.
  RandomGenerator random;
  Bitboard* block = table;

  for (Square s = SqA1; s <= SqH8; ++s) {
    MagicEntry& entry = magics[s];

    // 1. The blockers that matter.
    entry.mask = relevantOccupancy(directions, s);
    entry.shift = unsigned(64 - popCount(entry.mask));
    entry.attackBlock = block;

    // 2. Every subset of the mask (the carry-rippler walk, empty set first) with its attacks.
    int size = 0;
    Bitboard subset = 0;
    do {
      occupancies[size] = subset;
      references[size] = slidingAttacks(directions, s, subset);
      ++size;
      subset = (subset - entry.mask) & entry.mask;
    } while (subset);

    // 3. The next square's block starts right after this one.
    block += size;
    assert(block <= table + tableSize);

    // 4. Draw candidates until one places every subset without a clash.
    int booster = MagicBoosters[rankOf(s)];
    int firstRotation = booster & 63;
    int secondRotation = (booster >> 6) & 63;
    for (bool placed = false; !placed;) {
      // A multiplier that leaves few bits in the top byte cannot spread the subsets over the
      // block, so it is thrown away before the costly trial.
      do {
        uint64_t a = random.next();
        uint64_t b = random.next();
        uint64_t c = random.next();
        entry.magic = std::rotr(std::rotr(a, firstRotation) & b, secondRotation) & c;
      } while (PopCount8[(entry.magic * entry.mask) >> 56] < 6);

      // A failing candidate usually clashes after a few subsets, so rather than clearing the
      // block before every trial, a slot counts as empty unless this trial has stamped it.
      ++attempt;
      placed = true;
      for (int i = 0; i < size; ++i) {
        unsigned index = entry.index(occupancies[i]);
        if (stamps[index] == attempt && trialBlock[index] != references[i]) {
          placed = false;
          break;
        }
        stamps[index] = attempt;
        trialBlock[index] = references[i];
      }
    }

    // 5. Keep the winning layout; slots no occupancy reaches stay empty.
    for (int i = 0; i < size; ++i)
      entry.attackBlock[i] = stamps[i] == attempt ? trialBlock[i] : Bitboard(0);
  }
  assert(block == table + tableSize);
}

