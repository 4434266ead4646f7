// The forms of the network's loops: the plain form against the definition written out, and
// every vector form this processor runs against the plain one, on random rows and
// accumulators over the whole range of their types and on the extremes. Real positions go
// through every form in the accumulator's own test.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "eval/network.h"
#include "eval/network_kernels.h"

namespace {

struct alignas(64) Row {
  int16_t values[HiddenSize];
};

struct alignas(64) OutputWeights {
  int8_t values[2 * HiddenSize];
};

Row randomRow(std::mt19937& random) {
  std::uniform_int_distribution<int> value(-32768, 32767);
  Row row;
  for (int16_t& v : row.values) v = int16_t(value(random));
  return row;
}

Row filledRow(int16_t value) {
  Row row;
  std::fill(std::begin(row.values), std::end(row.values), value);
  return row;
}

// The sum of base, added and removed rows, reduced modulo 2^16 into the int16 range.
Row wrappedSum(const Row& base, const std::vector<const int16_t*>& added,
               const std::vector<const int16_t*>& removed) {
  Row out;
  for (int j = 0; j < HiddenSize; ++j) {
    int64_t sum = base.values[j];
    for (const int16_t* row : added) sum += row[j];
    for (const int16_t* row : removed) sum -= row[j];
    const int64_t reduced = ((sum % 65536) + 65536) % 65536;
    out.values[j] = int16_t(reduced >= 32768 ? reduced - 65536 : reduced);
  }
  return out;
}

int64_t definedDotProduct(const Row& own, const Row& other, const OutputWeights& weights) {
  int64_t sum = 0;
  for (int j = 0; j < HiddenSize; ++j) {
    sum += std::clamp<int64_t>(own.values[j], 0, 255) * weights.values[j];
    sum += std::clamp<int64_t>(other.values[j], 0, 255) * weights.values[HiddenSize + j];
  }
  return sum;
}

bool sameRow(const Row& a, const Row& b) {
  return std::equal(std::begin(a.values), std::end(a.values), std::begin(b.values));
}

TEST(NetworkKernels, ThePlainFormComesFirstAndTheFastestIsActive) {
  const std::span<const NetworkKernels* const> forms = availableNetworkKernels();
  ASSERT_FALSE(forms.empty());
  EXPECT_EQ(forms.front(), &PlainNetworkKernels);
  EXPECT_EQ(&activeNetworkKernels(), forms.back());
  std::set<std::string> names;
  std::string shown;
  for (const NetworkKernels* form : forms) {
    EXPECT_TRUE(names.insert(form->name).second) << form->name;
    shown += std::string(shown.empty() ? "" : ", ") + form->name;
  }
  RecordProperty("forms", shown);
  std::printf("network kernels on this processor: %s\n", shown.c_str());
}

TEST(NetworkKernels, RowSumsWrapAndAgreeInEveryFormAndEveryCount) {
  std::mt19937 random(5);
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) rows.push_back(randomRow(random));
  // The extremes, so that every step's wrap in the vector forms shows.
  rows.push_back(filledRow(32767));
  rows.push_back(filledRow(-32768));
  rows.push_back(filledRow(-1));
  const Row bases[] = {randomRow(random), filledRow(32767), filledRow(-32768), filledRow(0)};

  // Counts a move gives (up to two of each) and a refresh (many added, none removed).
  const std::pair<int, int> counts[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 1},
                                        {2, 2}, {3, 3}, {32, 0}, {40, 3}};
  std::uniform_int_distribution<std::size_t> pick(0, rows.size() - 1);
  for (const NetworkKernels* form : availableNetworkKernels())
    for (const Row& base : bases)
      for (auto [addedCount, removedCount] : counts)
        for (int trial = 0; trial < 8; ++trial) {
          std::vector<const int16_t*> added, removed;
          for (int i = 0; i < addedCount; ++i) added.push_back(rows[pick(random)].values);
          for (int i = 0; i < removedCount; ++i) removed.push_back(rows[pick(random)].values);
          const Row expected = wrappedSum(base, added, removed);

          Row out;
          form->addAndSubtractRows(base.values, out.values, added.data(), addedCount,
                                   removed.data(), removedCount);
          EXPECT_TRUE(sameRow(out, expected))
              << form->name << " " << addedCount << "+ " << removedCount << "-";
          // In place.
          Row inPlace = base;
          form->addAndSubtractRows(inPlace.values, inPlace.values, added.data(), addedCount,
                                   removed.data(), removedCount);
          EXPECT_TRUE(sameRow(inPlace, expected)) << form->name << " in place";
        }
}

TEST(NetworkKernels, ClippedDotProductsAgreeInEveryForm) {
  std::mt19937 random(8);
  std::uniform_int_distribution<int> weight(-128, 127);
  std::uniform_int_distribution<int> nearLimits(-300, 600);
  auto randomWeights = [&] {
    OutputWeights w;
    for (int8_t& v : w.values) v = int8_t(weight(random));
    return w;
  };
  auto nearClip = [&] {
    Row row;
    for (int16_t& v : row.values) v = int16_t(nearLimits(random));
    return row;
  };
  OutputWeights largest, smallest;
  std::fill(std::begin(largest.values), std::end(largest.values), int8_t(127));
  std::fill(std::begin(smallest.values), std::end(smallest.values), int8_t(-128));

  struct Case {
    Row own, other;
    OutputWeights weights;
  };
  std::vector<Case> cases = {
      // The largest sums either way: every value at its clip, every weight at its end.
      {filledRow(32767), filledRow(255), largest},
      {filledRow(255), filledRow(1000), smallest},
      {filledRow(-32768), filledRow(-1), largest},
      {filledRow(256), filledRow(0), randomWeights()},
  };
  for (int trial = 0; trial < 200; ++trial)
    cases.push_back({trial % 2 ? randomRow(random) : nearClip(),
                     trial % 3 ? nearClip() : randomRow(random), randomWeights()});

  for (const Case& c : cases) {
    const int64_t expected = definedDotProduct(c.own, c.other, c.weights);
    for (const NetworkKernels* form : availableNetworkKernels())
      EXPECT_EQ(form->clippedDotProduct(c.own.values, c.other.values, c.weights.values), expected)
          << form->name;
  }
}

}  // namespace
