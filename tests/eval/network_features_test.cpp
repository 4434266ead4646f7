// The network's inputs, accumulator and output: networks made by hand whose values can be
// worked out on paper, a recomputation written out from the definition, the accumulator kept
// move by move along random games (castling, Chess960 castling, en passant, promotions and
// captures) in every kernel form, and colour-mirrored positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/network.h"
#include "eval/network_features.h"
#include "eval/network_kernels.h"
#include "movegen/movegen.h"
#include "support/network_files.h"
#include "support/positions.h"

namespace {

using quenmoor_test::positionFromFen;

class NetworkFeatures : public quenmoor_test::EngineTablesTest {};

// The accumulator as the definition states it, from a board of piece letters: every piece adds
// its row, seen by each perspective as its own or the other side's, the board turned upside
// down for Black, and the sums wrapped to 16 bits.
std::array<std::array<int16_t, HiddenSize>, 2> referenceAccumulator(const Network& network,
                                                                    const Position& position) {
  std::array<std::array<int16_t, HiddenSize>, 2> result;
  const std::string letters = " PNBRQK";
  for (int perspective = 0; perspective < 2; ++perspective) {
    std::array<int32_t, HiddenSize> sum;
    for (int j = 0; j < HiddenSize; ++j) sum[j] = network.featureBias[j];
    for (int s = 0; s < 64; ++s) {
      const Piece piece = position.pieceOn(Square(s));
      if (piece == NoPiece) continue;
      const int colour = std::isupper(PieceLetters[piece]) ? 0 : 1;
      const int type = int(letters.find(char(std::toupper(PieceLetters[piece]))));
      const int seenSquare = perspective == 0 ? s : (7 - s / 8) * 8 + s % 8;
      const int index = (colour == perspective ? 0 : 384) + (type - 1) * 64 + seenSquare;
      for (int j = 0; j < HiddenSize; ++j) sum[j] += network.featureWeights[index][j];
    }
    for (int j = 0; j < HiddenSize; ++j)
      result[perspective][j] = int16_t(uint16_t(sum[j] & 0xFFFF));
  }
  return result;
}

int64_t referenceOutput(const Network& network,
                        const std::array<std::array<int16_t, HiddenSize>, 2>& accumulator,
                        Color sideToMove) {
  int64_t sum = network.outputBias;
  for (int half = 0; half < 2; ++half) {
    const auto& values = accumulator[half == 0 ? sideToMove : ~sideToMove];
    for (int j = 0; j < HiddenSize; ++j)
      sum += std::clamp<int64_t>(values[j], 0, 255) * network.outputWeights[half * HiddenSize + j];
  }
  return sum * 400 / (255 * 64);
}

bool sameAccumulator(const Accumulator& a, const Accumulator& b) {
  return std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

bool matchesReference(const Accumulator& a,
                      const std::array<std::array<int16_t, HiddenSize>, 2>& reference) {
  return std::equal(a.values[0], a.values[0] + HiddenSize, reference[0].begin())
      && std::equal(a.values[1], a.values[1] + HiddenSize, reference[1].begin());
}

// A network that values the side to move's material against the other side's, 5 centipawns a
// pawn: each own piece adds 6 per pawn of its value (pawn 1, knight and bishop 3, rook 5,
// queen 9) to value 0, so a side's material of at most 39 pawns stays under the clipping limit,
// and 6 * 34 = 204 is 5 centipawns (204 * 400 / 16320). Value 1 counts the own king on its
// g1 (g8 for Black), 5 centipawns for the side to move and -5 for the other.
std::unique_ptr<Network> materialNetwork() {
  auto network = quenmoor_test::zeroNetwork();
  const int pawnsWorth[] = {0, 1, 3, 3, 5, 9, 0};
  for (int type = Pawn; type <= King; ++type)
    for (int s = 0; s < 64; ++s)
      network->featureWeights[(type - 1) * 64 + s][0] = int16_t(6 * pawnsWorth[type]);
  network->featureWeights[5 * 64 + SqG1][1] = 12;
  network->outputWeights[0] = 34;
  network->outputWeights[HiddenSize] = -34;
  network->outputWeights[1] = 17;
  network->outputWeights[HiddenSize + 1] = -17;
  return network;
}

TEST_F(NetworkFeatures, AHandMadeNetworkValuesPositionsAsWorkedOut) {
  const auto network = materialNetwork();
  struct Case {
    const char* fen;
    int centipawns;
  };
  const Case cases[] = {
      {StartFen, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
      // White is a queen up: +45 to move, -45 for Black to move.
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 45},
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -45},
      // A rook against a knight and a pawn: 5 - 4 pawns.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 25},
      {"4k3/3pn3/8/8/8/8/8/R3K3 w - - 0 1", 5},
      // The kings on g1 and g8 are each side's own g1; Black's king on g1 is not.
      {"6k1/8/8/8/8/8/8/6K1 w - - 0 1", 0},
      {"6k1/8/8/8/8/8/8/4K3 w - - 0 1", -5},
      {"6k1/8/8/8/8/8/8/4K3 b - - 0 1", 5},
      {"8/8/8/4K3/8/8/8/6k1 b - - 0 1", 0},
  };
  for (const Case& c : cases) {
    const Position position = positionFromFen(c.fen);
    EXPECT_EQ(evaluateFromScratch(*network, position), c.centipawns) << c.fen;
  }
}

TEST_F(NetworkFeatures, TheOutputClipsWeighsBothHalvesAndTruncatesTowardZero) {
  auto network = quenmoor_test::zeroNetwork();
  network->outputWeights[3] = 1;                // the side to move's value 3
  network->outputWeights[HiddenSize + 7] = -2;  // the other side's value 7
  struct Case {
    int16_t ownValue, otherValue;
    int32_t bias;
    int centipawns;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {0, 0, 16320, 400},   // exactly 400
      {0, 0, 40, 0},        // 0.98 truncated
      {0, 0, -40, 0},       // -0.98 truncated toward zero, not down to -1
      {0, 0, -41, -1},      // -1.005
      {255, 0, 0, 6},       // 255 * 400 / 16320 = 6.25
      {300, 0, 0, 6},       // clipped to 255
      {32767, 0, 0, 6},
      {-1, 0, 0, 0},        // clipped to 0
      {-32768, 0, 0, 0},
      {0, 100, 0, -4},      // -200 * 400 / 16320 = -4.9
      {0, -100, 0, 0},
      {255, 255, 16320, 393},  // (16320 + 255 - 510) * 400 / 16320 = 393.75
      // The largest bias a file may hold does not overflow.
      {0, 0, 2147483647, 52634403},
  };
  for (const Case& c : cases)
    for (Color sideToMove : {White, Black}) {
      Accumulator accumulator{};
      accumulator.values[sideToMove][3] = c.ownValue;
      accumulator.values[~sideToMove][7] = c.otherValue;
      network->outputBias = c.bias;
      for (const NetworkKernels* kernels : availableNetworkKernels())
        EXPECT_EQ(networkOutput(*network, accumulator, sideToMove, *kernels), c.centipawns)
            << c.ownValue << " " << c.otherValue << " " << c.bias << " " << kernels->name;
    }
}

// Positions to play random games from: the start, castling both ways for both sides, Chess960
// set-ups where castling is open at once (the king on the rook's square after castling, the
// king staying put, the king passing over the rook), pawns about to promote with pieces to take
// on the last rank, and pawns beside pawns that may step past them.
struct GameStart {
  const char* fen;
  bool chess960;
};
const GameStart GameStarts[] = {
    {StartFen, false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", false},
    {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true},
    {"2r2k2/pppppppp/8/8/8/8/PPPPPPPP/2R2K2 w Cc - 0 1", true},
    {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", true},
    {"5rkr/pppppppp/8/8/8/8/PPPPPPPP/5RKR b HFhf - 0 1", true},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    {"1n1r1n2/PPPk1PPP/8/8/8/8/pppK1ppp/1N1R1N2 w - - 0 1", false},
    {"r3k3/1P4P1/8/8/8/8/1p4p1/R3K3 w Qq - 0 1", false},
    {"4k3/p1p1p1p1/8/1P1P1P1P/1p1p1p1p/8/P1P1P1P1/4K3 b - - 0 1", false},
    {"4k3/p1p1p1p1/8/1P1P1P1P/1p1p1p1p/8/P1P1P1P1/4K3 w - - 0 1", false},
};

// What the games are to have played at least once.
struct MovesSeen {
  int castling = 0, chess960Castling = 0, enPassant = 0, promotions = 0, underPromotions = 0,
      capturePromotions = 0, captures = 0;
};

// Plays random games from every start, keeping an accumulator move by move in every kernel
// form (alternately in place and into a new accumulator), and holds each against a fresh one
// and the reference after every move, and each form's output against the reference's.
MovesSeen playRandomGames(const Network& network, int gamesPerStart, int maxPlies,
                          uint32_t seed) {
  std::mt19937 random(seed);
  MovesSeen seen;
  const std::span<const NetworkKernels* const> forms = availableNetworkKernels();
  for (const GameStart& start : GameStarts) {
    for (int game = 0; game < gamesPerStart; ++game) {
      Position position = positionFromFen(start.fen, start.chess960);
      std::vector<UndoInfo> records(maxPlies);
      std::vector<Accumulator> accumulators(forms.size());
      for (std::size_t f = 0; f < forms.size(); ++f)
        refreshAccumulator(network, position, accumulators[f], *forms[f]);

      for (int ply = 0; ply < maxPlies; ++ply) {
        const MoveList moves(position);
        if (moves.empty()) break;
        const Move move = moves.begin()[random() % moves.size()].move;

        const FeatureChanges changes = changesOfMove(position, move);
        EXPECT_LE(changes.addedCount, 2);
        EXPECT_LE(changes.removedCount, 2);
        if (isCastling(move)) ++(position.isChess960() ? seen.chess960Castling : seen.castling);
        if (isEnPassant(move)) ++seen.enPassant;
        if (isPromotion(move)) {
          ++seen.promotions;
          if (promotionTypeOf(move) != Queen) ++seen.underPromotions;
          if (position.isCapture(move)) ++seen.capturePromotions;
        }
        if (position.isCapture(move)) ++seen.captures;

        for (std::size_t f = 0; f < forms.size(); ++f) {
          if (ply % 2 == 0) {
            applyChanges(network, accumulators[f], changes, accumulators[f], *forms[f]);
          } else {
            Accumulator child;
            applyChanges(network, accumulators[f], changes, child, *forms[f]);
            accumulators[f] = child;
          }
        }
        position.makeMove(move, records[ply]);

        Accumulator fresh;
        refreshAccumulator(network, position, fresh, PlainNetworkKernels);
        const auto reference = referenceAccumulator(network, position);
        const int64_t expected = referenceOutput(network, reference, position.sideToMove());
        EXPECT_TRUE(matchesReference(fresh, reference)) << position.toFen();
        for (std::size_t f = 0; f < forms.size(); ++f) {
          EXPECT_TRUE(sameAccumulator(accumulators[f], fresh))
              << forms[f]->name << " after " << position.toFen();
          EXPECT_EQ(networkOutput(network, accumulators[f], position.sideToMove(), *forms[f]),
                    expected)
              << forms[f]->name << " at " << position.toFen();
        }
        if (::testing::Test::HasFailure()) return seen;
      }
    }
  }
  return seen;
}

TEST_F(NetworkFeatures, TheAccumulatorKeptMoveByMoveIsTheFreshOneAlongRandomGames) {
  // Small weights, and weights over the whole 16-bit range whose sums wrap
  // and whose values lie far outside the clipping range on both sides.
  const auto placeholder = quenmoor_test::placeholderNetwork();
  const auto wide = quenmoor_test::randomNetwork(7, {});
  for (const Network* network : {placeholder.get(), wide.get()}) {
    const MovesSeen seen = playRandomGames(*network, 12, 120, 2024);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(seen.castling, 0);
    EXPECT_GT(seen.chess960Castling, 0);
    EXPECT_GT(seen.enPassant, 0);
    EXPECT_GT(seen.promotions, 0);
    EXPECT_GT(seen.underPromotions, 0);
    EXPECT_GT(seen.capturePromotions, 0);
    EXPECT_GT(seen.captures, 0);
  }
}

TEST_F(NetworkFeatures, ChangesOfANullMoveAreNone) {
  const Position position = positionFromFen(StartFen);
  const FeatureChanges changes = changesOfMove(position, NullMove);
  EXPECT_EQ(changes.addedCount, 0);
  EXPECT_EQ(changes.removedCount, 0);
  const auto network = quenmoor_test::randomNetwork(3, {});
  Accumulator parent, child;
  refreshAccumulator(*network, position, parent);
  applyChanges(*network, parent, changes, child);
  EXPECT_TRUE(sameAccumulator(parent, child));
}

TEST_F(NetworkFeatures, AColourMirroredPositionHasTheSameValue) {
  // Mirroring swaps the colours and turns the board over: White's perspective of the one is
  // Black's of the other, so the accumulators swap halves and the side to move's value stays.
  const auto network = quenmoor_test::randomNetwork(11, {.featureWeight = 600, .featureBias = 200,
                                                         .outputWeight = 127, .outputBias = 5000});
  std::mt19937 random(99);
  int positions = 0;
  for (const GameStart& start : GameStarts) {
    Position position = positionFromFen(start.fen, start.chess960);
    std::vector<UndoInfo> records(40);
    for (int ply = 0; ply < 40; ++ply, ++positions) {
      Position mirrored = position;
      mirrored.mirror();
      Accumulator original, flipped;
      refreshAccumulator(*network, position, original);
      refreshAccumulator(*network, mirrored, flipped);
      const std::size_t half = sizeof original.values[0];
      EXPECT_EQ(std::memcmp(original.values[White], flipped.values[Black], half), 0)
          << position.toFen();
      EXPECT_EQ(std::memcmp(original.values[Black], flipped.values[White], half), 0)
          << position.toFen();
      EXPECT_EQ(evaluateFromScratch(*network, position), evaluateFromScratch(*network, mirrored))
          << position.toFen();

      const MoveList moves(position);
      if (moves.empty()) break;
      position.makeMove(moves.begin()[random() % moves.size()].move, records[ply]);
    }
  }
  EXPECT_GT(positions, 300);
}

}  // namespace
