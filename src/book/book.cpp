#include "book/book.h"

#include <filesystem>
#include <system_error>

#include "board/clock.h"
#include "board/position.h"
#include "book/book_keys.h"
#include "movegen/movegen.h"

namespace {

// A book file is a sequence of 16-byte entries sorted by key, every field big-endian: key (8
// bytes), move (2), weight (2), and 4 bytes of learning data that nothing reads.
constexpr int EntrySize = 16;
constexpr int KeySize = 8;

// The clock picks how many draws a new book skips, below this bound.
constexpr uint64_t SkippedDrawsRange = 10000;

// A book move: destination in bits 0-5 and origin in bits 6-11, laid out as in the engine's own
// move word, then the promotion piece in bits 12-14 (0 none, 1 knight .. 4 queen).
constexpr int BookSquaresMask = 0x0FFF;
constexpr int BookPromotionShift = 12;
constexpr int BookPromotionMask = 7;
constexpr int MaxBookPromotion = 4;
// The engine's move word without its kind: squares and promotion type.
constexpr int MoveWithoutKindMask = 0x3FFF;

uint64_t bigEndian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Only a regular file (found through any symbolic links) is read: a FIFO would block the search
// thread and a device or a directory is no book.
bool isRegularFile(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
}

}  // namespace

Book::Book() : Book(uint64_t(nowMilliseconds()) % SkippedDrawsRange) {}

Book::Book(uint64_t skippedDraws) {
  for (uint64_t i = 0; i < skippedDraws; ++i) rng.next();
}

void Book::open(const std::string& fileName) {
  if (file.is_open()) file.close();
  openName.clear();
  if (!isRegularFile(fileName)) return;
  file.open(fileName, std::ios::in | std::ios::binary);
  if (file.is_open()) openName = fileName;
}

uint64_t Book::entryCount() {
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  return size > 0 ? uint64_t(size) / EntrySize : 0;
}

bool Book::readEntry(Entry& entry) {
  unsigned char bytes[EntrySize];
  if (!file.read(reinterpret_cast<char*>(bytes), EntrySize)) return false;
  entry.key = bigEndian(bytes, KeySize);
  entry.move = uint16_t(bigEndian(bytes + KeySize, 2));
  entry.weight = uint16_t(bigEndian(bytes + KeySize + 2, 2));
  return true;
}

// Binary search over the sorted keys: the first entry whose key is not below `key`, or the last
// entry when every key is below it. A failed read ends the search where it stands.
uint64_t Book::firstEntryAtOrAbove(Key key, uint64_t count) {
  uint64_t low = 0, high = count - 1;
  unsigned char bytes[KeySize];
  while (low < high && file.good()) {
    const uint64_t mid = (low + high) / 2;
    file.seekg(std::streamoff(mid * EntrySize));
    file.read(reinterpret_cast<char*>(bytes), KeySize);
    if (key <= bigEndian(bytes, KeySize))
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

Move Book::probe(const Position& position, const std::string& fileName, bool pickBest) {
  // 1. Open a newly named file; the same name with the file open is not reopened.
  if (fileName != openName) open(fileName);
  if (openName.empty()) return NoMove;

  // 2. Reading past the last entry at the previous probe left the stream failed; without this
  //    a book whose last key was probed would answer nothing ever after.
  file.clear();

  // 3. Find the position's first entry.
  const uint64_t count = entryCount();
  if (count == 0) return NoMove;
  const Key key = bookKey(position);
  const uint64_t first = firstEntryAtOrAbove(key, count);

  // 4. Walk the position's entries and choose one. With pickBest it is the heaviest, the
  //    first of equal weights: books list their heaviest entry first, and a later one of the
  //    same weight is no better. Otherwise it is drawn by weight: each entry replaces the
  //    choice so far with probability weight / running sum, which makes the final choice
  //    proportional to weight. The first entry with a weight always wins its draw, and an
  //    entry of weight 0 never does; no draw is made while the sum is 0.
  file.seekg(std::streamoff(first * EntrySize));
  int heaviest = -1;  // below every weight, so that the first entry is taken
  uint32_t sum = 0;
  Move chosen = NoMove;
  Entry entry;
  while (readEntry(entry) && entry.key == key) {
    if (pickBest) {
      const bool heavierThanAllBefore = entry.weight > heaviest;
      if (heavierThanAllBefore) {
        heaviest = entry.weight;
        chosen = entry.move;
      }
      continue;
    }
    sum += entry.weight;
    const bool drawn = sum != 0 && uint32_t(rng.next()) % sum < entry.weight;
    if (drawn) chosen = entry.move;
  }
  if (chosen == NoMove) return NoMove;

  // 5. Turn the book's promotion field into the engine's. A field beyond the queen names no
  //    piece: such an entry is malformed and gives no move.
  const int promotion = (chosen >> BookPromotionShift) & BookPromotionMask;
  if (promotion > MaxBookPromotion) return NoMove;
  Move wanted = chosen & BookSquaresMask;
  if (promotion != 0)
    wanted = makePromotionMove(originOf(wanted), destinationOf(wanted),
                               PieceType(Pawn + promotion));

  // 6. The legal move with these squares and promotion; it brings its own kind (castling is
  //    king takes rook in the book as in the engine, en passant, promotion). A plain move word
  //    must not stand for a promotion: its empty promotion bits would read as a knight.
  for (const ScoredMove& legal : MoveList(position)) {
    if ((legal.move & MoveWithoutKindMask) != (wanted & MoveWithoutKindMask)) continue;
    if (promotion == 0 && isPromotion(legal.move)) continue;
    return legal.move;
  }
  return NoMove;
}
