// Bytes from the fuzzer as an opening book file, probed from a few positions both by weight
// and for the best move: whatever the file holds, each answer is NoMove or a legal move of the
// position probed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "board/position.h"
#include "book/book.h"
#include "fuzz_support.h"
#include "movegen/movegen.h"

namespace {

// The start position and the positions after 1. e4, 1. e4 d5 and 1. e4 d5 2. e5 f5 (en
// passant possible), whose keys the seed books hold; then positions with castling and
// promotions on the board.
const char* const ProbedFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
};

// A folder of its own under the system's temporary folder, made on the first input, which holds
// the one book file each input is written to; removed with everything in it when the fuzzer
// exits, so that a run leaves nothing behind (a crash keeps it, for the input it held).
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenmoor_fuzz_book_XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) fuzzFailure("cannot make a temporary folder", "");
    folder = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string bookFile() const { return (folder / "book.bin").string(); }

 private:
  std::filesystem::path folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzEngine();
  static const ScratchFolder scratch;
  static const std::string fileName = scratch.bookFile();
  {
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  const std::string input(reinterpret_cast<const char*>(data), size);

  // A new reader for every file, with a fixed sequence of weighted draws so that a run can
  // be replayed.
  Book book(0);
  for (const char* fen : ProbedFens) {
    Position position;
    position.setFromFen(fen, false);
    const MoveList legal(position);
    for (bool pickBest : {true, false}) {
      const Move m = book.probe(position, fileName, pickBest);
      FUZZ_CHECK(m == NoMove || legal.contains(m), input + " at " + fen);
    }
  }
  return 0;
}
