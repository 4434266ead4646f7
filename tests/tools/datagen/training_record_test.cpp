// The self-play tool's record: the bytes of a known position written out by hand, and the
// board read back from random games equal to the board the engine prints.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

#include "board/position.h"
#include "movegen/movegen.h"
#include "support/engine_tables.h"
#include "support/positions.h"
#include "training_record.h"

namespace {

class TrainingRecordTest : public quenmoor_test::EngineTablesTest {};

TEST_F(TrainingRecordTest, TheStartPositionPacksToItsBytes) {
  const Position start = quenmoor_test::positionFromFen(StartFen);
  const PackedRecord bytes = packRecord(start, -5, GameResult::WhiteWins, 0x01020304);
  const PackedRecord expected = {
      0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,  // ranks 1, 2, 7 and 8
      0x24, 0x53, 0x36, 0x42,                          // R N B Q K B N R, low nibble first
      0x11, 0x11, 0x11, 0x11, 0x99, 0x99, 0x99, 0x99,  // the pawns
      0xAC, 0xDB, 0xBE, 0xCA,                          // r n b q k b n r
      0xFB, 0xFF,                                      // -5
      0x00, 0x02,                                      // White to move, White won
      0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(bytes, expected);
}

TEST_F(TrainingRecordTest, BoardsReadBackAsTheEngineWritesThem) {
  std::mt19937 random(5);
  for (int game = 0; game < 50; ++game) {
    Position position = quenmoor_test::positionFromFen(StartFen);
    std::deque<UndoInfo> records;
    for (int ply = 0; ply < 120; ++ply) {
      const MoveList moves(position);
      if (moves.empty()) break;
      const int score = int(random() % 4001) - 2000;
      const auto record = unpackRecord(packRecord(position, score, GameResult::Draw, game));
      ASSERT_TRUE(record.has_value());
      const std::string fen = position.toFen();
      EXPECT_EQ(record->placementFen, fen.substr(0, fen.find(' ') + 2));
      EXPECT_EQ(record->score, score);
      EXPECT_EQ(record->sideToMove, position.sideToMove());
      EXPECT_EQ(record->game, uint32_t(game));
      records.emplace_back();
      position.makeMove(moves.begin()[random() % moves.size()].move, records.back());
    }
  }
}

TEST_F(TrainingRecordTest, BytesNoPositionCouldGiveAreRefused) {
  const PackedRecord good = packRecord(quenmoor_test::positionFromFen(StartFen), 0,
                                       GameResult::Draw, 0);
  PackedRecord badPiece = good;
  badPiece[8] = 0x07;  // code 7 is no piece
  PackedRecord badSide = good;
  badSide[26] = 2;
  PackedRecord badResult = good;
  badResult[27] = 3;
  for (const PackedRecord& bytes : {badPiece, badSide, badResult})
    EXPECT_FALSE(unpackRecord(bytes).has_value());
}

}  // namespace
