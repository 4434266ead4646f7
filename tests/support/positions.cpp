/*
 * Reads positions and squares from text and derives new FENs from old ones. The rewriting
 * functions split a FEN into fields, edit them by index (0 placement, 1 side to move, 2 castling,
 * 3 en passant) and join them again with single spaces. Only the placement is required: at(0)
 * throws on an empty FEN, while the colour and file mirrors test the field count before touching
 * later fields.
 */
#include "support/positions.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace quenmoor_test {

namespace {

std::vector<std::string> fieldsOf(const std::string& fen) {
  std::istringstream in(fen);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

std::string joined(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) text += separator;
    text += parts[i];
  }
  return text;
}

std::vector<std::string> ranksOf(const std::string& placement) {
  std::vector<std::string> ranks;
  std::stringstream in(placement);
  for (std::string rank; std::getline(in, rank, '/');) ranks.push_back(rank);
  return ranks;
}

// Digits and slashes pass through unchanged, so a whole placement can be given. The cast matters
// because the character functions are undefined for negative char values.
void swapCase(std::string& text) {
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    c = std::isupper(u) ? char(std::tolower(u)) : char(std::toupper(u));
  }
}

}  // namespace

Position positionFromFen(const std::string& fen, bool chess960) {
  Position position;
  const FenStatus status = position.setFromFen(fen, chess960);
  // An EXPECT lets the function go on to return a value; a fatal ASSERT needs a void function. The
  // caller therefore receives a position even after a refusal.
  EXPECT_TRUE(status.ok) << fen << ": " << status.reason;
  return position;
}

Position OwnedPositionsTest::at(const std::string& fen, bool chess960) {
  return positionFromFen(fen, chess960);
}

// "e4" becomes file 4, rank 3. The name must have a file letter and a rank digit, as neither is
// checked.
Square square(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list) b |= Bitboard(1) << s;
  return b;
}

Bitboard squares(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* name : names) b |= Bitboard(1) << square(name);
  return b;
}

// Cuts at the last space, whichever field follows it; text without a space comes back whole.
std::string withoutFullMove(const std::string& fen) { return fen.substr(0, fen.rfind(' ')); }

std::string withPieceAdded(const std::string& fen, Square s, char piece) {
  std::vector<std::string> fields = fieldsOf(fen);
  std::string board;  // a8 to h1 rank by rank, '.' for an empty square
  for (char c : fields.at(0)) {
    if (std::isdigit(static_cast<unsigned char>(c))) board.append(size_t(c - '0'), '.');
    else if (c != '/') board += c;
  }
  // The text starts at a8 while ranks count from 1 upwards, hence the flip: e4 is at 8 * (7 - 3) +
  // 4 = 36.
  char& target = board.at(size_t(8 * (7 - rankOf(s)) + fileOf(s)));
  if (target != '.') return {};
  target = piece;

  std::string placement;
  for (int rank = 0; rank < 8; ++rank) {
    // The run of empty squares restarts on each rank and is written before a piece or at the
    // rank's end: a pawn put on e4 of an empty rank turns "8" into "4P3".
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = board[size_t(8 * rank + file)];
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty) placement += char('0' + empty);
      empty = 0;
      placement += c;
    }
    if (empty) placement += char('0' + empty);
    if (rank < 7) placement += '/';
  }
  fields[0] = placement;
  return joined(fields, ' ');
}

std::string colourMirroredFen(const std::string& fen) {
  std::vector<std::string> fields = fieldsOf(fen);
  std::vector<std::string> ranks = ranksOf(fields.at(0));
  std::reverse(ranks.begin(), ranks.end());
  fields[0] = joined(ranks, '/');
  swapCase(fields[0]);
  if (fields.size() > 1) fields[1][0] = fields[1] == "w" ? 'b' : 'w';
  if (fields.size() > 2 && fields[2] != "-") {
    std::string& rights = fields[2];
    swapCase(rights);
    // White's letters first; within a colour the king side first ("K", or the higher file).
    auto order = [](char c) {
      const char upper = char(std::toupper(static_cast<unsigned char>(c)));
      const int side = upper == 'K' ? 100 : upper == 'Q' ? 99 : upper;
      return (std::isupper(static_cast<unsigned char>(c)) ? 1000 : 0) + side;
    };
    // Swapping case turns "KQkq" into "kqKQ"; the keys 1100, 1099, 100 and 99 restore "KQkq". File
    // letters sort by their own code, so H precedes A.
    std::sort(rights.begin(), rights.end(), [&](char a, char b) { return order(a) > order(b); });
  }
  if (fields.size() > 3 && fields[3] != "-") fields[3][1] = fields[3][1] == '3' ? '6' : '3';
  return joined(fields, ' ');
}

std::string fileMirroredFen(const std::string& fen) {
  std::vector<std::string> fields = fieldsOf(fen);
  std::vector<std::string> ranks = ranksOf(fields.at(0));
  // Each run of empty squares is a single digit, so the compressed text can be reversed directly:
  // "4P3" becomes "3P4".
  for (std::string& rank : ranks) std::reverse(rank.begin(), rank.end());
  fields[0] = joined(ranks, '/');
  // The two letters always add up to 'a' + 'h', so e becomes d. The rank digit stays.
  if (fields.size() > 3 && fields[3] != "-") fields[3][0] = char('a' + 'h' - fields[3][0]);
  return joined(fields, ' ');
}

}  // namespace quenmoor_test
