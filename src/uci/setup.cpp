#include "uci/setup.h"

#include <istream>
#include <sstream>

#include "movegen/notation.h"

void LoopPosition::reset() {
  // The position leaves the records before they go.
  position.setFromFen(StartFen, false);
  setupStates.reset();
}

std::optional<std::string> setUpPosition(Position& position, std::unique_ptr<StateStack>& states,
                                         std::istream& arguments, bool chess960) {
  // 1. The FEN: the start position, or the words up to "moves" (which is consumed). The word
  //    after "startpos" is skipped whatever it says.
  std::string word, fen;
  arguments >> word;
  if (word == "startpos") {
    fen = StartFen;
    arguments >> word;
  } else if (word == "fen") {
    while (arguments >> word && word != "moves") fen += word + ' ';
  } else {
    return std::nullopt;
  }

  // 2. A refused FEN leaves the position and its records as they were.
  FenStatus status = position.setFromFen(fen, chess960);
  if (!status) return status.reason;

  // 3. A fresh stack for the moves; the old records are no longer referred to.
  states = std::make_unique<StateStack>();

  // 4. Play the moves up to the first one that is not legal here.
  while (arguments >> word) {
    const Move m = parseMove(position, word);
    if (m == NoMove) break;
    UndoInfo& record = states->emplace_back();
    const CheckContext context(position);
    position.makeMove(m, record, context, position.givesCheck(m, context));
  }
  return std::nullopt;
}

SearchRequest parseGo(const Position& position, std::istream& arguments,
                      const SearchSettings& settings) {
  SearchRequest request = SearchRequest::forRoot(position, SearchLimits{}, settings);
  SearchLimits& limits = request.limits;

  // Each number is read with the stream's integer extraction, which leaves 0 for text that is
  // not a number and the nearest bound for one out of range, and fails the stream either way:
  // the rest of the line is then ignored.
  std::string word;
  while (arguments >> word) {
    if (word == "wtime") arguments >> limits.time[White];
    else if (word == "btime") arguments >> limits.time[Black];
    else if (word == "winc") arguments >> limits.increment[White];
    else if (word == "binc") arguments >> limits.increment[Black];
    else if (word == "movestogo") arguments >> limits.movesToGo;
    else if (word == "depth") arguments >> limits.depth;
    else if (word == "nodes") arguments >> limits.nodes;
    else if (word == "movetime") arguments >> limits.moveTime;
    else if (word == "mate") arguments >> limits.mate;
    else if (word == "infinite") limits.infinite = 1;
    else if (word == "ponder") limits.ponder = 1;
    else if (word == "searchmoves")
      // Every remaining word counts, legal or not: a text that names no legal move adds
      // NoMove, which matches no root move.
      while (arguments >> word) request.searchMoves.push_back(parseMove(position, word));
  }
  // A mate in no moves, or fewer, is nothing to look for: such a "go" is a plain one.
  if (limits.mate < 0) limits.mate = 0;
  return request;
}

std::string boardDiagram(const Position& position) {
  static const std::string Separator = "\n+---+---+---+---+---+---+---+---+";
  static const std::string EvenRow = "\n|   | . |   | . |   | . |   | . |";  // ranks 8, 6, 4, 2
  static const std::string OddRow = "\n| . |   | . |   | . |   | . |   |";   // ranks 7, 5, 3, 1

  std::string diagram;
  for (int rank = Rank8; rank >= Rank1; --rank) {
    diagram += Separator;
    std::string row = rank % 2 == 1 ? EvenRow : OddRow;
    for (int file = FileA; file <= FileH; ++file) {
      const Piece piece = position.pieceOn(makeSquare(file, rank));
      if (piece != NoPiece) row[3 + 4 * file] = PieceLetters[piece];
    }
    diagram += row;
  }
  diagram += Separator;

  std::ostringstream text;
  text << diagram << "\nFen is: " << position.toFen() << "\nKey is: " << position.positionKey();
  return text.str();
}

std::string keysText(const Position& position) {
  std::ostringstream text;
  text << std::hex << "key: " << position.positionKey()
       << "\nmaterial key: " << position.materialSignature()
       << "\npawn key: " << position.pawnsKey();
  return text.str();
}
