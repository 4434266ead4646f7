#!/usr/bin/python3
"""Writes random records in the data tool's format, for trying the trainer without self-play.

    fake_data.py --output FILE --positions N [--seed S]

The positions look legal (one king a side, kings apart, no pawn on the first or last rank,
the side not to move not in check) and the scores follow the material, so a network trained
on them has something to learn; they are no substitute for the data tool's games.
"""

from __future__ import annotations

import argparse
import sys

import numpy as np

import records

KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_LINES = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_LINES = [(1, 1), (1, -1), (-1, 1), (-1, -1)]
PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING = range(1, 7)
VALUES = {PAWN: 100, KNIGHT: 300, BISHOP: 320, ROOK: 500, QUEEN: 900, KING: 0}
# How many of each piece besides the king a side may have.
MOST = {PAWN: 8, KNIGHT: 2, BISHOP: 2, ROOK: 2, QUEEN: 1}


def attacked(board: dict, square: int, by_colour: int) -> bool:
    """Whether a piece of by_colour attacks square on board ({square: (colour, kind)})."""
    file, rank = square % 8, square // 8

    def piece_at(f, r):
        return board.get(r * 8 + f) if 0 <= f < 8 and 0 <= r < 8 else None

    # A White pawn attacks upwards, so it stands one rank below the square it attacks.
    pawn_rank = rank - 1 if by_colour == records.WHITE else rank + 1
    for step in (-1, 1):
        if piece_at(file + step, pawn_rank) == (by_colour, PAWN):
            return True
    for steps, kind in ((KNIGHT_STEPS, KNIGHT), (KING_STEPS, KING)):
        for df, dr in steps:
            if piece_at(file + df, rank + dr) == (by_colour, kind):
                return True
    for lines, kinds in ((ROOK_LINES, (ROOK, QUEEN)), (BISHOP_LINES, (BISHOP, QUEEN))):
        for df, dr in lines:
            f, r = file + df, rank + dr
            while 0 <= f < 8 and 0 <= r < 8:
                piece = board.get(r * 8 + f)
                if piece is not None:
                    if piece[0] == by_colour and piece[1] in kinds:
                        return True
                    break
                f, r = f + df, r + dr
    return False


def random_board(rng: np.random.Generator, side_to_move: int) -> dict:
    while True:
        kings = rng.choice(64, size=2, replace=False)
        a, b = int(kings[0]), int(kings[1])
        if max(abs(a % 8 - b % 8), abs(a // 8 - b // 8)) > 1:
            break
    board = {a: (records.WHITE, KING), b: (records.BLACK, KING)}
    for colour in (records.WHITE, records.BLACK):
        for kind, most in MOST.items():
            for _ in range(int(rng.integers(0, most + 1))):
                square = int(rng.integers(8, 56) if kind == PAWN else rng.integers(0, 64))
                board.setdefault(square, (colour, kind))
    king_not_to_move = a if side_to_move == records.BLACK else b
    if attacked(board, king_not_to_move, side_to_move):
        return random_board(rng, side_to_move)
    return board


def fake_records(count: int, seed: int) -> np.ndarray:
    rng = np.random.default_rng(seed)
    out = np.zeros(count, dtype=records.RECORD_DTYPE)
    for number in range(count):
        side = int(rng.integers(0, 2))
        board = random_board(rng, side)
        squares = sorted(board)
        codes = [board[s][0] * 8 + board[s][1] for s in squares] + [0] * (32 - len(squares))
        white_material = sum(VALUES[k] for c, k in board.values() if c == records.WHITE)
        black_material = sum(VALUES[k] for c, k in board.values() if c == records.BLACK)
        white_score = white_material - black_material + int(rng.normal(0, 40))
        white_wins = 1 / (1 + np.exp(-white_score / 400))
        draw = rng.random() < 0.3
        out[number]["occupancy"] = sum(1 << s for s in squares)
        out[number]["pieces"] = [codes[2 * i] | (codes[2 * i + 1] << 4) for i in range(16)]
        out[number]["score"] = np.clip(white_score if side == records.WHITE else -white_score,
                                       -3000, 3000)
        out[number]["side_to_move"] = side
        out[number]["result"] = 1 if draw else (2 if rng.random() < white_wins else 0)
        out[number]["game"] = number // 40
    return out


def main(arguments=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True)
    parser.add_argument("--positions", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args(arguments)
    if options.positions < 0:
        parser.error("--positions must not be negative")
    fake_records(options.positions, options.seed).tofile(options.output)
    print(f"wrote {options.positions} fake records to {options.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
