#!/usr/bin/python3
"""Trains the evaluation network on self-play records and writes it as a .qnet file.

    train.py DATA [DATA ...] --output NET.qnet [--epochs 10] [--epoch-positions N]
             [--minutes M] [--threads 4] [--seed 1] [--lambda 0.3] [--lr 0.001]

Stopping it (Ctrl-C, kill) saves a checkpoint beside the output, NET.qnet.checkpoint, which
the same command resumes from; one is also saved every minute and at each epoch's end, when
the network file is written too. --restart ignores an earlier checkpoint.
"""

from __future__ import annotations

import argparse
import importlib
import os
import sys

# Defaults of the command line.
BATCH_SIZE = 16384
LEARNING_RATE = 0.001
# How much of the target is the game's result rather than the search's score: the score is
# the denser signal and carries the search's judgement of the position itself, the result
# what became of it, which corrects what the search misjudges but is noisy for any one
# position (a game won in the end passes through even and worse positions).
RESULT_WEIGHT = 0.3
EPOCHS = 10
THREADS = 4
VALIDATION_FRACTION = 0.01
REPORT_SECONDS = 10.0
CHECKPOINT_SECONDS = 60.0


def parse_arguments(arguments):
    parser = argparse.ArgumentParser(
        description="Trains the evaluation network on self-play records.",
        epilog="A stopped run is resumed by running the same command again.",
    )
    parser.add_argument("data", nargs="+", help="data files written by the data tool")
    parser.add_argument("--output", required=True, help="the .qnet file to write")
    parser.add_argument("--epochs", type=int, default=EPOCHS)
    parser.add_argument(
        "--epoch-positions", type=int, default=0, help="positions per epoch (default: all)"
    )
    parser.add_argument(
        "--minutes", type=float, default=0, help="training time budget, across resumes"
    )
    parser.add_argument("--threads", type=int, default=THREADS)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument(
        "--lambda",
        dest="result_weight",
        metavar="LAMBDA",
        type=float,
        default=RESULT_WEIGHT,
        help="weight of the game result in the target, 0 to 1 (default %(default)s)",
    )
    parser.add_argument("--lr", type=float, default=LEARNING_RATE, help="starting learning rate")
    parser.add_argument("--batch-size", type=int, default=BATCH_SIZE)
    parser.add_argument(
        "--validation",
        type=float,
        default=VALIDATION_FRACTION,
        help="fraction of the games held out for validation",
    )
    parser.add_argument("--report-seconds", type=float, default=REPORT_SECONDS)
    parser.add_argument("--checkpoint-seconds", type=float, default=CHECKPOINT_SECONDS)
    parser.add_argument("--restart", action="store_true", help="ignore an earlier checkpoint")
    options = parser.parse_args(arguments)
    if options.epochs < 1:
        parser.error("--epochs must be at least 1")
    if options.epoch_positions < 0 or options.minutes < 0:
        parser.error("--epoch-positions and --minutes must not be negative")
    if options.threads < 1 or options.batch_size < 1:
        parser.error("--threads and --batch-size must be at least 1")
    if not 0 <= options.result_weight <= 1:
        parser.error("--lambda must be between 0 and 1")
    if not 0 <= options.validation < 1:
        parser.error("--validation must be at least 0 and below 1")
    if not options.lr > 0:
        parser.error("--lr must be positive")
    for path in options.data:
        if not os.path.isfile(path):
            parser.error(f"no data file {path}")
    if not os.path.isdir(os.path.dirname(os.path.abspath(options.output))):
        parser.error(f"no folder for {options.output}")
    return options


def main(arguments=None) -> int:
    options = parse_arguments(arguments)
    # Torch's threads otherwise spin while they wait for work between its many short steps,
    # which on a machine busy with other work takes the cores from the threads that have
    # work: with 7 threads beside other jobs this ran at half the speed. It must be set
    # before the thread library starts, that is before torch is imported.
    os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")
    try:
        importlib.import_module("torch")
    except ImportError:
        print(
            "train.py needs PyTorch: run it with /usr/bin/python3 with Debian's python3-torch",
            file=sys.stderr,
        )
        return 2
    from trainer import Trainer

    try:
        return Trainer(options).run()
    except OSError as error:
        print(f"train.py: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
