#include "search/tt.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/address_space.h"
#include "support/limited_table_memory.h"

namespace {

// With "Hash" 4 the table has 65536 clusters; a key's low 16 bits pick its cluster and its
// upper 32 bits identify it there.
constexpr int SmallTableMegabytes = 4;

Key keyFor(uint32_t high, uint64_t cluster) { return (Key(high) << 32) | cluster; }

class TranspositionTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table.resize(SmallTableMegabytes); }
  TranspositionTable table;
};

TEST(TranspositionTableSizing, ClusterCountIsTheLargestPowerOfTwoThatFits) {
  struct Case {
    int megabytes;
    uint64_t clusters;
  };
  const Case cases[] = {
      {4, 65536},    {5, 65536},       {6, 65536},          {7, 65536},
      {8, 131072},   {32, 524288},     {1000, 8388608},     {1024, 16777216},
      {8192, uint64_t(1) << 27},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranspositionTable::clusterCountFor(c.megabytes), c.clusters) << c.megabytes;
}

TEST(TranspositionTableSizing, OutOfRangeSizesStayUsable) {
  // The option registry keeps "Hash" within 4..8192; anything else must still give a table
  // whose index bits never reach the 32 key bits kept in the entries.
  EXPECT_EQ(TranspositionTable::clusterCountFor(0), 1u);
  EXPECT_EQ(TranspositionTable::clusterCountFor(-5), 1u);
  EXPECT_EQ(TranspositionTable::clusterCountFor(16384), uint64_t(1) << 27);
}

TEST_F(TranspositionTableTest, ResizeKeepsContentsOnlyWhenTheClusterCountStays) {
  const Key key = keyFor(0xABCD, 77);
  table.store(key, 100, ExactBound, 10, 0x1234, 20, 30);

  table.resize(7);  // the same 65536 clusters
  ASSERT_NE(table.probe(key), nullptr);
  EXPECT_EQ(table.probe(key)->value(), 100);

  table.resize(8);  // twice as many: a fresh, empty table
  EXPECT_EQ(table.clusterCount(), 131072u);
  EXPECT_EQ(table.probe(key), nullptr);
}

TEST_F(TranspositionTableTest, StoreAndProbeRoundTripEveryField) {
  const Key key = keyFor(0xDEADBEEF, 12345);
  table.nextGeneration();
  table.store(key, -29997, LowerBound, NoDepth, 49415, NoValue, -8);

  const TableEntry* entry = table.probe(key);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->keyHigh(), 0xDEADBEEFu);
  EXPECT_EQ(entry->move(), 49415);
  EXPECT_EQ(entry->bound(), LowerBound);
  EXPECT_EQ(entry->generation(), 1);
  EXPECT_EQ(entry->value(), -29997);
  EXPECT_EQ(entry->depth(), NoDepth);
  EXPECT_EQ(entry->staticEval(), NoValue);
  EXPECT_EQ(entry->staticMargin(), -8);
  EXPECT_TRUE(entry->hasLowerBound());
  EXPECT_FALSE(entry->hasUpperBound());

  // Same cluster, other upper half: not found.
  EXPECT_EQ(table.probe(keyFor(0xDEADBEEE, 12345)), nullptr);
}

TEST_F(TranspositionTableTest, ExactBoundPassesBothBoundTests) {
  const Key key = keyFor(5, 5);
  table.store(key, 0, ExactBound, 2, NoMove, 0, 0);
  EXPECT_TRUE(table.probe(key)->hasLowerBound());
  EXPECT_TRUE(table.probe(key)->hasUpperBound());
}

TEST_F(TranspositionTableTest, KeyWithZeroUpperHalfMatchesAnEmptyEntry) {
  const TableEntry* entry = table.probe(keyFor(0, 999));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->bound(), NoBound);
  EXPECT_EQ(entry->move(), NoMove);
  EXPECT_EQ(entry->value(), 0);
  EXPECT_EQ(entry->depth(), 0);
}

TEST_F(TranspositionTableTest, StoreWithoutMoveKeepsTheMoveOfTheSameKeyOnly) {
  const uint64_t cluster = 31;
  const Key key = keyFor(1, cluster);
  table.store(key, 50, LowerBound, 8, 0x0421, 10, 0);
  table.store(key, -20, UpperBound, 12, NoMove, 11, 1);
  const TableEntry* entry = table.probe(key);
  EXPECT_EQ(entry->move(), 0x0421);
  EXPECT_EQ(entry->value(), -20);
  EXPECT_EQ(entry->bound(), UpperBound);
  EXPECT_EQ(entry->depth(), 12);
  EXPECT_EQ(entry->staticEval(), 11);

  // A victim of another key does not inherit the move it replaces.
  for (uint32_t high = 2; high <= 4; ++high)
    table.store(keyFor(high, cluster), 0, LowerBound, 20, 0x0822, 0, 0);
  const Key newcomer = keyFor(9, cluster);
  table.store(newcomer, 0, UpperBound, 2, NoMove, 0, 0);
  ASSERT_NE(table.probe(newcomer), nullptr);
  EXPECT_EQ(table.probe(newcomer)->move(), NoMove);
}

// Fills one cluster with four entries (slot order = array order), marks some as belonging to
// the current search, stores a fifth key and reports the slot it took.
struct Resident {
  bool current;
  BoundKind bound;
  Depth depth;
};

int victimSlot(TranspositionTable& table, const std::vector<Resident>& residents) {
  const uint64_t cluster = 4242;
  table.clear();
  for (size_t i = 0; i < residents.size(); ++i)
    table.store(keyFor(uint32_t(100 + i), cluster), 0, residents[i].bound, residents[i].depth,
                NoMove, 0, 0);
  table.nextGeneration();
  for (size_t i = 0; i < residents.size(); ++i)
    if (residents[i].current) table.touch(table.probe(keyFor(uint32_t(100 + i), cluster)));

  table.store(keyFor(7777, cluster), 0, LowerBound, 1, NoMove, 0, 0);
  const TableCluster* c = table.clusterOf(keyFor(0, cluster));
  int found = -1;
  for (int slot = 0; slot < ClusterSize; ++slot)
    if (c->entries[slot].keyHigh() == 7777) found = slot;
  return found;
}

TEST_F(TranspositionTableTest, ReplacementPrefersOldThenShallowThenLowerSlot) {
  struct Case {
    const char* name;
    std::vector<Resident> residents;
    int victim;
  };
  const Case cases[] = {
      {"all older: the shallowest, first of equals",
       {{false, LowerBound, 8}, {false, LowerBound, 4}, {false, UpperBound, 6},
        {false, LowerBound, 4}},
       1},
      {"all current: again the shallowest",
       {{true, LowerBound, 8}, {true, LowerBound, 4}, {true, UpperBound, 6},
        {true, LowerBound, 2}},
       3},
      {"equal depths: the lowest slot",
       {{false, UpperBound, 4}, {false, UpperBound, 4}, {false, UpperBound, 4},
        {false, UpperBound, 4}},
       0},
      {"an older non-exact entry goes before shallower current ones",
       {{true, LowerBound, 2}, {true, LowerBound, 4}, {false, UpperBound, 10},
        {true, LowerBound, 6}},
       2},
      {"an older shallow entry without exact bound is replaced",
       {{false, UpperBound, 12}, {false, UpperBound, 2}, {false, UpperBound, 14},
        {false, UpperBound, 16}},
       1},
      {"the same entry with an exact bound is protected like a current one",
       {{false, UpperBound, 12}, {false, ExactBound, 2}, {false, UpperBound, 14},
        {false, UpperBound, 16}},
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(victimSlot(table, c.residents), c.victim) << c.name;
}

TEST_F(TranspositionTableTest, EmptyOrOwnEntryIsWrittenBeforeAnyVictim) {
  const uint64_t cluster = 600;
  table.store(keyFor(1, cluster), 0, ExactBound, 30, NoMove, 0, 0);
  table.store(keyFor(2, cluster), 0, ExactBound, 30, NoMove, 0, 0);
  table.store(keyFor(1, cluster), 5, LowerBound, 1, NoMove, 0, 0);  // its own slot 0
  table.store(keyFor(3, cluster), 0, LowerBound, 40, NoMove, 0, 0);  // empty slot 2
  const TableCluster* c = table.clusterOf(keyFor(0, cluster));
  EXPECT_EQ(c->entries[0].keyHigh(), 1u);
  EXPECT_EQ(c->entries[0].depth(), 1);
  EXPECT_EQ(c->entries[1].keyHigh(), 2u);
  EXPECT_EQ(c->entries[2].keyHigh(), 3u);
  EXPECT_EQ(c->entries[3].keyHigh(), 0u);
}

TEST_F(TranspositionTableTest, ClearEmptiesButKeepsTheGeneration) {
  table.nextGeneration();
  table.nextGeneration();
  const Key key = keyFor(3, 3);
  table.store(key, 1, ExactBound, 2, 0x0111, 3, 4);
  table.clear();
  EXPECT_EQ(table.probe(key), nullptr);
  EXPECT_EQ(table.generation(), 2);
}

// Writes an entry into every cluster, so that no page of the table is left untouched.
void fillEveryCluster(TranspositionTable& table) {
  for (uint64_t cluster = 0; cluster < table.clusterCount(); ++cluster)
    table.store(keyFor(uint32_t(cluster + 1), cluster), 5, ExactBound, 6, 0x0222, 7, 8);
}

bool everyByteIsZero(const TranspositionTable& table) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(table.clusterOf(0));
  return std::all_of(bytes, bytes + table.sizeInBytes(), [](unsigned char b) { return b == 0; });
}

// How many of the table's small pages the system holds for it right now.
size_t presentPages(const TranspositionTable& table) {
  constexpr size_t PageSize = 4096;
  std::vector<unsigned char> present((table.sizeInBytes() + PageSize - 1) / PageSize);
  void* start = const_cast<TableCluster*>(table.clusterOf(0));
  if (mincore(start, table.sizeInBytes(), present.data()) != 0) return 0;
  return size_t(std::count_if(present.begin(), present.end(),
                              [](unsigned char page) { return (page & 1) != 0; }));
}

size_t pageCount(const TranspositionTable& table) { return table.sizeInBytes() / 4096; }

TEST_F(TranspositionTableTest, NewAndClearedTablesAreEmptyWithEveryPagePresent) {
  // A search right after a resize or a clear must not wait for the system to find and zero
  // the table's pages, so they are all there already, and read as zero.
  EXPECT_EQ(presentPages(table), pageCount(table));
  EXPECT_TRUE(everyByteIsZero(table));

  fillEveryCluster(table);
  table.clear();
  EXPECT_EQ(presentPages(table), pageCount(table));
  EXPECT_TRUE(everyByteIsZero(table));

  // Big enough to be faulted in and cleared by several threads.
  fillEveryCluster(table);
  table.resize(64);
  EXPECT_EQ(presentPages(table), pageCount(table));
  EXPECT_TRUE(everyByteIsZero(table));
  fillEveryCluster(table);
  table.clear();
  EXPECT_TRUE(everyByteIsZero(table));
  EXPECT_EQ(presentPages(table), pageCount(table));

  // Faulting in again keeps whatever the table holds.
  const Key key = keyFor(0xBEEF, 12345);
  table.store(key, 9, LowerBound, 10, 0x0333, 11, 12);
  table.prefault();
  ASSERT_NE(table.probe(key), nullptr);
  EXPECT_EQ(table.probe(key)->value(), 9);
}

// Sizes a table within a memory limit after an earlier size, in megabytes (0: none).
struct LimitedResize {
  const char* name;
  int earlier;
  size_t limitMegabytes;
  int asked;
  ResizeOutcome outcome;
  int heldMegabytes;
};

TEST(TranspositionTableFallback, ARefusedSizeFallsBackToTheEarlierOrTheLargestThatFits) {
  const LimitedResize cases[] = {
      {"within the limit", 4, 16, 16, ResizeOutcome::AsAsked, 16},
      {"the earlier size again", 8, 16, 64, ResizeOutcome::FellBack, 8},
      {"a smaller size within the limit", 16, 16, 8, ResizeOutcome::AsAsked, 8},
      {"earlier size refused too: largest power of two below it", 32, 12, 64,
       ResizeOutcome::FellBack, 8},
      {"an odd limit rounds down to a power of two", 64, 47, 1024, ResizeOutcome::FellBack, 32},
      {"nothing down to four megabytes", 16, 3, 64, ResizeOutcome::NoTable, 0},
      {"a first sizing has nothing to fall back to", 0, 16, 64, ResizeOutcome::NoTable, 0},
  };
  for (const LimitedResize& c : cases) {
    LimitedTableMemory memory(SIZE_MAX);
    TranspositionTable table;
    table.useMemory(memory);
    const Key key = keyFor(0xFACE, 1);
    if (c.earlier > 0) {
      ASSERT_EQ(table.resize(c.earlier), ResizeOutcome::AsAsked) << c.name;
      table.store(key, 3, ExactBound, 4, 0x0444, 5, 6);
    }

    memory.limit = c.limitMegabytes << 20;
    EXPECT_EQ(table.resize(c.asked), c.outcome) << c.name;
    EXPECT_EQ(table.sizeInBytes(), size_t(c.heldMegabytes) << 20) << c.name;
    if (table.clusterCount() == 0) continue;
    // A table that fell back is a new one: empty, with its pages present.
    EXPECT_EQ(table.probe(key), nullptr) << c.name;
    EXPECT_TRUE(everyByteIsZero(table)) << c.name;
    EXPECT_EQ(presentPages(table), pageCount(table)) << c.name;
  }
}

TEST_F(TranspositionTableTest, GenerationWrapsAndTouchAdoptsIt) {
  const Key key = keyFor(8, 8);
  table.store(key, 0, LowerBound, 2, NoMove, 0, 0);
  for (int i = 0; i < 255; ++i) table.nextGeneration();
  EXPECT_EQ(table.generation(), 255);
  table.nextGeneration();
  EXPECT_EQ(table.generation(), 0);
  table.nextGeneration();
  TableEntry* entry = table.probe(key);
  EXPECT_EQ(entry->generation(), 0);
  table.touch(entry);
  EXPECT_EQ(entry->generation(), 1);
}

TEST(MateDistance, ValuesCountFromTheNodeInTheTable) {
  // Mate in 3 plies found at ply 5 is mate in 8 from the root: stored as 29997 and read back
  // at ply 7 as 29990.
  EXPECT_EQ(toTableValue(29992, 5), 29997);
  EXPECT_EQ(fromTableValue(29997, 7), 29990);
  EXPECT_EQ(toTableValue(-29992, 5), -29997);
  EXPECT_EQ(fromTableValue(-29997, 7), -29990);

  // The mate thresholds convert; ordinary values do not.
  EXPECT_EQ(toTableValue(MateInMaxPlyValue, 3), MateInMaxPlyValue + 3);
  EXPECT_EQ(toTableValue(MatedInMaxPlyValue, 3), MatedInMaxPlyValue - 3);
  EXPECT_EQ(toTableValue(29899, 3), 29899);
  EXPECT_EQ(fromTableValue(-29899, 3), -29899);
  EXPECT_EQ(toTableValue(0, 40), 0);

  // The conversion survives the 16-bit field.
  TranspositionTable table;
  table.resize(SmallTableMegabytes);
  table.store(keyFor(1, 1), toTableValue(-29992, 5), ExactBound, 4, NoMove, 0, 0);
  EXPECT_EQ(fromTableValue(table.probe(keyFor(1, 1))->value(), 7), -29990);
}

// Runs in a child: the limit holds for the whole process. Reports the outcomes of a resize the
// system refuses, after an earlier size and as a first sizing, and ends.
void resizeWithinTightAddressSpace() {
  limitAddressSpace();
  TranspositionTable table, fresh;
  const bool earlierObtained = table.resize(SmallTableMegabytes) == ResizeOutcome::AsAsked;
  const bool fellBack = table.resize(8192) == ResizeOutcome::FellBack &&
                        table.clusterCount() == TranspositionTable::clusterCountFor(4);
  const bool freshRefused = fresh.resize(8192) == ResizeOutcome::NoTable;
  std::fprintf(stderr, "earlier %d, fell back %d, first sizing refused %d\n", earlierObtained,
               fellBack, freshRefused);
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(TranspositionTableDeathTest, SystemRefusalFallsBackOrReportsNoTable) {
  // The child is a fresh run of this program.
  allowFailedAllocations();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(resizeWithinTightAddressSpace(), ::testing::ExitedWithCode(0),
              "earlier 1, fell back 1, first sizing refused 1\n");
}

}  // namespace
