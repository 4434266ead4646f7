// FEN text from the fuzzer, read in standard and in Chess960 notation. A refused text must
// leave the position it was read into byte for byte as it was. An accepted one must be
// self-consistent, come back unchanged through toFen, agree with its own move generator,
// notation and mirror image, evaluate without undefined behaviour, and survive a short random
// game of made and unmade moves with every incremental value still equal to its recomputation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "board/position.h"
#include "eval/evaluate.h"
#include "fuzz_support.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "search/search.h"
#include "uci/uci.h"

namespace {

// Plies of the random game played from every accepted position, and move words tried on it.
constexpr int RandomGamePlies = 8;
constexpr int RandomMoveWords = 32;

// The position a text is read into: a game in progress, so that a refused text has records
// and a look-back chain to keep.
const Position& previousPosition() {
  static UndoInfo records[2];
  static Position position = [] {
    Position p;
    p.setFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false);
    p.makeMove(makeMove(SqE1, SqF1), records[0]);
    p.makeMove(makeMove(SqH3, SqG2), records[1]);
    return p;
  }();
  return position;
}

// The rook a standard "K" or "Q" letter names: the first own rook from the corner toward the
// king. A right read from a file letter may name an inner rook, which the standard letters
// written back by toFen cannot express; only then may the rook squares of a round trip differ.
bool rightsWrittenExactly(const Position& position) {
  if (position.isChess960()) return true;
  for (Color c = White; c <= Black; ++c)
    for (CastlingSide side : {KingSide, QueenSide}) {
      if (!position.canCastle(c, side)) continue;
      const Square king = position.kingSquare(c);
      const Piece rook = makePiece(c, Rook);
      Square outermost = NoSquare;
      if (side == KingSide) {
        for (Square s = relativeSquare(c, SqH1); s > king && outermost == NoSquare; --s)
          if (position.pieceOn(s) == rook) outermost = s;
      } else {
        for (Square s = relativeSquare(c, SqA1); s < king && outermost == NoSquare; ++s)
          if (position.pieceOn(s) == rook) outermost = s;
      }
      if (position.castlingRookSquare(c, side) != outermost) return false;
    }
  return true;
}

// Every legal move is pseudo-legal and legal by the search's own tests, and its UCI text
// reads back as that move; any move word the search's tests pass is in the legal list.
void checkMoves(Position& position, const std::string& input, std::mt19937_64& random) {
  const MoveList legal(position);
  const Bitboard pinned = position.pinnedPieces();
  const int count = legalMoveCount(position);
  if (count < MaxMoves) FUZZ_CHECK(count == legal.size(), input);

  const Key key = position.positionKey();
  for (const ScoredMove& entry : legal) {
    const Move m = entry.move;
    FUZZ_CHECK(position.isPseudoLegal(m) && position.isLegal(m, pinned), input);
    // With its king off the e-file, a standard castling text may also be a plain king step;
    // the text then names one of the two. Chess960 castling takes an own rook: never shared.
    const std::string text = uciMove(m, position.isChess960());
    const Move parsed = parseMove(position, text);
    FUZZ_CHECK(parsed == m || (!position.isChess960() && parsed != NoMove
                               && uciMove(parsed, false) == text),
               input + " -> " + position.toFen() + ": " + text);
    if (position.isCapture(m)) (void)position.exchangeValue(m);
    (void)sanMove(position, m);
    FUZZ_CHECK(position.positionKey() == key, input);
  }

  // Move words as a table entry or a killer slot might hold them, from another position or
  // garbled: wholly random, from one of our pieces, and legal moves with their kind,
  // promotion or destination changed. Whatever the search's tests pass must be legal.
  constexpr Move KindAndPromotionBits = 0xF000;
  constexpr Move DestinationBits = 0x3F;
  for (int i = 0; i < RandomMoveWords; ++i) {
    Move m = Move(random() & 0xFFFF);
    const Move near = legal.empty() ? NoMove : legal.begin()[random() % legal.size()].move;
    switch (i % 4) {
      case 1:
        if (Bitboard own = position.pieces(position.sideToMove())) {
          for (int skip = int(random() % popCount(own)); skip > 0; --skip) own &= own - 1;
          m = Move((m & ~(0x3F << 6)) | (lowestSquare(own) << 6));
        }
        break;
      case 2: m = near ^ (m & KindAndPromotionBits); break;
      case 3: m = (near & ~DestinationBits) | (m & DestinationBits); break;
      default: break;
    }
    if (legal.size() < MaxMoves && position.isPseudoLegal(m) && position.isLegal(m, pinned))
      FUZZ_CHECK(legal.contains(m), input + " -> " + position.toFen() + ": move word "
                                        + std::to_string(m));
  }
}

// A short random game: every move is made with the check information the search uses, the
// prediction of check must match the checkers found, and the position must stay consistent.
// Unmaking everything must give back the position exactly.
void playRandomGame(Position& position, const std::string& input, std::mt19937_64& random) {
  const Position start = position;
  UndoInfo records[RandomGamePlies];
  Move played[RandomGamePlies];
  NullMoveBackup nullBackup;
  int plies = 0;
  bool nullMoveMade = false;
  // What a failure report shows: the text read, then the moves played from it.
  std::string game = input + " -> " + position.toFen() + " moves";

  for (; plies < RandomGamePlies; ++plies) {
    // Once per game, between two moves, pass the turn and take it back.
    if (!nullMoveMade && !position.inCheck() && random() % 4 == 0) {
      nullMoveMade = true;
      const Key before = position.positionKey();
      position.makeNullMove(nullBackup);
      FUZZ_CHECK(position.isConsistent(), game + " (null move)");
      position.unmakeNullMove(nullBackup);
      FUZZ_CHECK(position.positionKey() == before && position.isConsistent(),
                 game + " (null move undone)");
    }
    const MoveList legal(position);
    if (legal.empty()) break;
    const Move m = legal.begin()[random() % legal.size()].move;
    const CheckContext context(position);
    const bool check = position.givesCheck(m, context);
    position.makeMove(m, records[plies], context, check);
    played[plies] = m;
    game += " " + uciMove(m, position.isChess960());
    FUZZ_CHECK(position.isConsistent(), game);
    FUZZ_CHECK(check == position.inCheck(), game);
  }
  while (plies > 0) position.unmakeMove(played[--plies]);
  FUZZ_CHECK(position.isConsistent(), game + " (all undone)");
  PositionComparison comparison;
  comparison.listOrder = false;  // a piece taken and put back goes to the end of its list
  const std::string difference = positionDifference(position, start, comparison);
  FUZZ_CHECK(difference.empty(), game + " (all undone): " + difference);
}

void checkAccepted(Position& position, const std::string& input) {
  FUZZ_CHECK(position.isConsistent(), input);

  // 1. The text written back reads as the same position and is written the same again.
  const std::string fen = position.toFen();
  Position reread;
  FUZZ_CHECK(bool(reread.setFromFen(fen, position.isChess960())), input + " -> " + fen);
  FUZZ_CHECK(reread.toFen() == fen, input + " -> " + fen);
  // Both texts place the pieces in board order, so even the piece lists come out alike.
  PositionComparison comparison;
  comparison.castlingRooks = rightsWrittenExactly(position);
  const std::string difference = positionDifference(position, reread, comparison);
  FUZZ_CHECK(difference.empty(), input + " -> " + fen + ": " + difference);

  // 2. The mirror image is consistent, and mirroring twice gives the placement back.
  Position mirrored = position;
  mirrored.mirror();
  FUZZ_CHECK(mirrored.isConsistent(), input);
  FUZZ_CHECK(mirrored.placementScore() == -position.placementScore(), input);
  mirrored.mirror();
  FUZZ_CHECK(mirrored.positionKey() == position.positionKey(), input);
  FUZZ_CHECK(mirrored.checkers() == position.checkers(), input);

  // 3. The evaluation of any position the reader takes is defined behaviour.
  Value margin;
  (void)evaluate(position, margin, fuzzEngine().pool().mainThread().worker().evaluationCaches());

  // 4. Moves, then a short game, from a generator seeded by the text itself.
  std::mt19937_64 random(std::hash<std::string>{}(input));
  checkMoves(position, input, random);
  playRandomGame(position, input, random);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzEngine();
  const std::string input(reinterpret_cast<const char*>(data), size);

  for (bool chess960 : {false, true}) {
    Position position = previousPosition();
    unsigned char before[sizeof(Position)];
    std::memcpy(before, static_cast<const void*>(&position), sizeof(Position));

    const FenStatus status = position.setFromFen(input, chess960);
    if (!status) {
      FUZZ_CHECK(!status.reason.empty(), input);
      FUZZ_CHECK(std::memcmp(before, static_cast<const void*>(&position), sizeof(Position)) == 0,
                 input);
      continue;
    }
    FUZZ_CHECK(position.isChess960() == chess960, input);
    checkAccepted(position, input);
  }
  return 0;
}
