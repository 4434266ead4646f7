"""The training records written by the self-play data tool, and their network inputs.

A data file is nothing but 32-byte little-endian records (a truncated last record is ignored):

    u64 occupancy      bit s set when square s holds a piece (a1 = 0, b1 = 1, ..., h8 = 63)
    u8  pieces[16]     the codes of the occupied squares in ascending square order, two a byte,
                       the first of each pair in the low nibble
    i16 score          the search's score in centipawns, side to move's point of view
    u8  side to move   0 White, 1 Black
    u8  result         of the game, White's point of view: 0 Black won, 1 draw, 2 White won
    u32 game number

A piece code is colour * 8 + type, colour 0 for White and 1 for Black, type Pawn 1 to King 6.

Decoding is vectorised: a batch of records becomes the flat lists of input indices an
EmbeddingBag takes, with no Python loop over records.
"""

from __future__ import annotations

import dataclasses
import os
from typing import Sequence

import numpy as np

RECORD_DTYPE = np.dtype(
    [
        ("occupancy", "<u8"),
        ("pieces", "u1", (16,)),
        ("score", "<i2"),
        ("side_to_move", "u1"),
        ("result", "u1"),
        ("game", "<u4"),
    ]
)
assert RECORD_DTYPE.itemsize == 32

WHITE = 0
BLACK = 1
# Of the 768 inputs of a side, those of the opponent's pieces start here; each piece type
# has 64 squares.
OPPONENT_OFFSET = 384
MAXIMUM_PIECES = 32

PIECE_LETTERS = {1: "P", 2: "N", 3: "B", 4: "R", 5: "Q", 6: "K"}


def open_records(path: str | os.PathLike) -> np.ndarray:
    """Maps a data file read-only as an array of records; a truncated last record is left out."""
    count = os.path.getsize(path) // RECORD_DTYPE.itemsize
    if count == 0:
        return np.zeros(0, dtype=RECORD_DTYPE)
    return np.memmap(path, dtype=RECORD_DTYPE, mode="r", shape=(count,))


def _occupied_squares(records: np.ndarray) -> np.ndarray:
    """A (records, 64) array of 0/1, square s at column s."""
    occupancy = np.ascontiguousarray(records["occupancy"]).astype("<u8", copy=False)
    return np.unpackbits(occupancy.view(np.uint8).reshape(-1, 8), axis=1, bitorder="little")


def _piece_codes(records: np.ndarray) -> np.ndarray:
    """A (records, 32) array of the listed piece codes, in the order the squares ascend."""
    packed = records["pieces"]
    return np.stack([packed & 0x0F, packed >> 4], axis=2).reshape(-1, 2 * 16)


@dataclasses.dataclass
class Pieces:
    """Every piece of a batch of records, one entry a piece, grouped by record."""

    record: np.ndarray  # which record of the batch the piece belongs to (ascending)
    square: np.ndarray
    colour: np.ndarray
    kind: np.ndarray  # Pawn 1 .. King 6


def _list_pieces(records: np.ndarray) -> tuple[Pieces, np.ndarray]:
    """The pieces of the records and each record's piece count.

    A piece's code sits at the rank of its square among the record's occupied squares; for a
    record with more than 32 occupied squares the rank runs past the list, which the code
    0 stands for (the record is then invalid).
    """
    occupied = _occupied_squares(records)
    counts = occupied.sum(axis=1, dtype=np.int64)
    record, square = np.nonzero(occupied)  # row-major: by record, squares ascending
    rank = np.cumsum(occupied, axis=1, dtype=np.int64)[record, square] - 1
    codes = _piece_codes(records)
    code = np.where(
        rank < MAXIMUM_PIECES, codes[record, np.minimum(rank, MAXIMUM_PIECES - 1)], 0
    ).astype(np.int64)
    pieces = Pieces(record=record, square=square, colour=code >> 3, kind=code & 7)
    return pieces, counts


def _valid(records: np.ndarray, pieces: Pieces, counts: np.ndarray) -> np.ndarray:
    good_code = (pieces.kind >= 1) & (pieces.kind <= 6)
    bad_per_record = np.bincount(pieces.record[~good_code], minlength=len(records))
    king = good_code & (pieces.kind == 6)
    size = len(records)
    white_kings = np.bincount(pieces.record[king & (pieces.colour == WHITE)], minlength=size)
    black_kings = np.bincount(pieces.record[king & (pieces.colour == BLACK)], minlength=size)
    return (
        (counts <= MAXIMUM_PIECES)
        & (bad_per_record == 0)
        & (white_kings == 1)
        & (black_kings == 1)
        & (records["side_to_move"] <= 1)
        & (records["result"] <= 2)
    )


def valid_records(records: np.ndarray) -> np.ndarray:
    """A mask of the records that can be trained on.

    Valid: at most 32 pieces, every listed code one of the twelve pieces, exactly one king of
    each colour, a side to move of 0 or 1 and a result of 0, 1 or 2. Anything else is not
    what the data tool writes, and is skipped rather than guessed at.
    """
    return _valid(records, *_list_pieces(records))


def feature_index(perspective, colour, kind, square):
    """The input a piece turns on for one perspective (works on scalars and arrays alike).

    Each side sees the board as if it were White: its own pieces in the first half, the
    opponent's in the second, and for Black the ranks flipped (square ^ 56).
    """
    return (
        np.where(colour == perspective, 0, OPPONENT_OFFSET)
        + (kind - 1) * 64
        + np.where(perspective == WHITE, square, square ^ 56)
    )


@dataclasses.dataclass
class Batch:
    """Decoded records: the EmbeddingBag inputs of both perspectives and the training targets.

    Record i's inputs are stm_indices[offsets[i]:offsets[i + 1]] (and the same slice of
    other_indices, the perspective of the side not to move); offsets has one entry more than
    there are records.
    """

    stm_indices: np.ndarray
    other_indices: np.ndarray
    offsets: np.ndarray
    score: np.ndarray  # centipawns, side to move's point of view
    result_for_side_to_move: np.ndarray  # 1 won, 0.5 drawn, 0 lost

    def __len__(self) -> int:
        return len(self.score)


def decode(records: np.ndarray) -> tuple[Batch, np.ndarray]:
    """Turns the valid records into network inputs and targets; also returns the valid mask.

    The batch holds only the valid records (see valid_records), in their order.
    """
    pieces, counts = _list_pieces(records)
    valid = _valid(records, pieces, counts)
    if not valid.all():  # rare: list the valid records' pieces again rather than filter them
        records = records[valid]
        pieces, counts = _list_pieces(records)
    side_to_move = records["side_to_move"].astype(np.int64)
    piece_side = side_to_move[pieces.record]
    stm = feature_index(piece_side, pieces.colour, pieces.kind, pieces.square)
    other = feature_index(piece_side ^ 1, pieces.colour, pieces.kind, pieces.square)
    offsets = np.zeros(len(records) + 1, dtype=np.int64)
    np.cumsum(counts, out=offsets[1:])
    white_result = records["result"].astype(np.float32) / 2
    batch = Batch(
        stm_indices=stm.astype(np.int64),
        other_indices=other.astype(np.int64),
        offsets=offsets,
        score=records["score"].astype(np.float32),
        result_for_side_to_move=np.where(side_to_move == WHITE, white_result, 1 - white_result),
    )
    return batch, valid


def fen(record) -> str:
    """The record's position as a full FEN (no castling or en passant rights are recorded)."""
    pieces, _ = _list_pieces(np.asarray(record, dtype=RECORD_DTYPE).reshape(1))
    board = {}
    for square, colour, kind in zip(pieces.square, pieces.colour, pieces.kind):
        letter = PIECE_LETTERS.get(int(kind), "?")
        board[int(square)] = letter if colour == WHITE else letter.lower()
    ranks = []
    for rank in range(7, -1, -1):
        text, empty = "", 0
        for file in range(8):
            piece = board.get(rank * 8 + file)
            if piece is None:
                empty += 1
                continue
            if empty:
                text += str(empty)
                empty = 0
            text += piece
        ranks.append(text + (str(empty) if empty else ""))
    side = "w" if int(record["side_to_move"]) == WHITE else "b"
    return "/".join(ranks) + f" {side} - - 0 1"


class DataSet:
    """One or more data files seen as one array of records, read through memory maps."""

    def __init__(self, paths: Sequence[str | os.PathLike]):
        self.paths = [os.fspath(path) for path in paths]
        self.files = [open_records(path) for path in self.paths]
        sizes = [len(file) for file in self.files]
        # starts[f] is the global index of file f's first record; starts[-1] the total.
        self.starts = np.zeros(len(sizes) + 1, dtype=np.int64)
        np.cumsum(sizes, out=self.starts[1:])

    def __len__(self) -> int:
        return int(self.starts[-1])

    def gather(self, indices: np.ndarray) -> np.ndarray:
        """The records at the given global indices, copied out, in the order given."""
        out = np.empty(len(indices), dtype=RECORD_DTYPE)
        which = np.searchsorted(self.starts, indices, side="right") - 1
        for number, file in enumerate(self.files):
            here = which == number
            if here.any():
                out[here] = file[indices[here] - self.starts[number]]
        return out

    def game_keys(self) -> np.ndarray:
        """A well-mixed 64-bit key per record, shared by the records of one game of one file."""
        keys = np.empty(len(self), dtype=np.uint64)
        for number, file in enumerate(self.files):
            game = np.asarray(file["game"]).astype(np.uint64)
            # splitmix64's finaliser over (file, game): neighbouring games land far apart.
            key = game + np.uint64(number) * np.uint64(0x9E3779B97F4A7C15)
            key ^= key >> np.uint64(30)
            key *= np.uint64(0xBF58476D1CE4E5B9)
            key ^= key >> np.uint64(27)
            key *= np.uint64(0x94D049BB133111EB)
            key ^= key >> np.uint64(31)
            keys[self.starts[number] : self.starts[number + 1]] = key
        return keys
