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
import math
import os
import queue
import signal
import sys
import threading
import time

import numpy as np

import qnet
import records

# Tuning and housekeeping constants.
BATCH_SIZE = 16384
LEARNING_RATE = 0.001
# The learning rate falls along a cosine from --lr to this fraction of it over the run.
FINAL_LEARNING_RATE_FRACTION = 0.01
# How much of the target is the game's result rather than the search's score (see README).
RESULT_WEIGHT = 0.3
EPOCHS = 10
THREADS = 4
VALIDATION_FRACTION = 0.01
VALIDATION_CHUNK = 65536
REPORT_SECONDS = 10.0
CHECKPOINT_SECONDS = 60.0
# Batches decoded ahead of the one training, by a thread of their own.
PREFETCH_BATCHES = 4
CHECKPOINT_VERSION = 1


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


def format_duration(seconds: float) -> str:
    seconds = max(0, int(seconds))
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def split_games(data: records.DataSet, fraction: float) -> np.ndarray:
    """A mask of the records held out for validation: whole games, about fraction of them.

    A game's positions are alike, so holding out records one by one would validate on the
    neighbours of training positions. The games are picked by a hash of (file, game number);
    when the fraction picks none but there are two games or more, one is held out anyway.
    """
    if fraction == 0 or len(data) == 0:
        return np.zeros(len(data), dtype=bool)
    keys = data.game_keys()
    held_out = keys < np.uint64(int(fraction * 2.0**64))
    if not held_out.any() and keys.min() != keys.max():
        held_out = keys == keys.min()
    return held_out


def epoch_order(training: np.ndarray, epoch: int, positions: int, seed: int) -> np.ndarray:
    """The record indices epoch trains on, in order: fresh shuffles of the training records,
    one after another, cut at the epoch's size. The same (seed, epoch) gives the same order,
    which is what lets a resumed run continue mid-epoch."""
    generator = np.random.default_rng([seed, epoch])
    parts, total = [], 0
    while total < positions:
        parts.append(generator.permutation(training))
        total += len(training)
    return np.concatenate(parts)[:positions]


class Stop:
    """Turns SIGINT and SIGTERM into a request the loop honours between batches; a second
    signal ends the program at once (the last checkpoint on disk is whole either way)."""

    def __init__(self):
        self.signal = None
        for number in (signal.SIGINT, signal.SIGTERM):
            signal.signal(number, self.handle)

    def handle(self, number, _frame):
        if self.signal is not None:
            raise SystemExit(128 + number)
        self.signal = number
        print("\nstopping: saving a checkpoint", file=sys.stderr, flush=True)


def decoded_batches(data, order, batch_size, first_batch):
    """Yields (batch number, model.Inputs, skipped records) from first_batch on, decoding ahead.

    Decoding runs in a thread of its own (numpy gives up the interpreter lock for most of it),
    so it overlaps with the training step. Each batch's indices are sorted before reading:
    the order within a batch does not matter, and sorted reads are kinder to the page cache.
    """
    import model

    batches = math.ceil(len(order) / batch_size)
    ready = queue.Queue(maxsize=PREFETCH_BATCHES)
    done = threading.Event()  # set when the consumer leaves, which ends the producer

    def offer(item) -> bool:
        while not done.is_set():
            try:
                ready.put(item, timeout=0.1)
                return True
            except queue.Full:
                continue
        return False

    def produce():
        try:
            for number in range(first_batch, batches):
                picked = np.sort(order[number * batch_size : (number + 1) * batch_size])
                batch, valid = records.decode(data.gather(picked))
                inputs = model.Inputs.from_batch(batch) if len(batch) else None
                if not offer((number, inputs, int((~valid).sum()))):
                    return
            offer(None)
        except BaseException as error:  # handed to the training thread, which raises it
            offer(error)

    producer = threading.Thread(target=produce, daemon=True)
    producer.start()
    try:
        while (item := ready.get()) is not None:
            if isinstance(item, BaseException):
                raise item
            yield item
    finally:
        done.set()
        producer.join()


def validation_loss(network, data, indices, result_weight):
    """The mean loss over the held-out records (None when there are none)."""
    import model
    import torch

    total, count = 0.0, 0
    with torch.no_grad():
        for start in range(0, len(indices), VALIDATION_CHUNK):
            batch, _ = records.decode(data.gather(indices[start : start + VALIDATION_CHUNK]))
            if len(batch) == 0:
                continue
            inputs = model.Inputs.from_batch(batch)
            total += float(model.loss(network(inputs), inputs, result_weight)) * len(batch)
            count += len(batch)
    return total / count if count else None


def fingerprint(options, data):
    """What a checkpoint must agree on with the command resuming it."""
    return {
        "files": [
            [os.path.realpath(path), len(file)] for path, file in zip(data.paths, data.files)
        ],
        "seed": options.seed,
        "batch_size": options.batch_size,
        "epoch_positions": options.epoch_positions,
        "validation": options.validation,
    }


def save_checkpoint(path, state):
    import torch

    temporary = f"{path}.partial"
    with open(temporary, "wb") as out:
        torch.save(state, out)
        out.flush()
        os.fsync(out.fileno())
    os.replace(temporary, path)


def train(options) -> int:
    import torch

    import model

    torch.set_num_threads(options.threads)
    torch.manual_seed(options.seed)
    data = records.DataSet(options.data)
    if len(data) == 0:
        print("the data files hold no complete record", file=sys.stderr)
        return 2
    held_out = split_games(data, options.validation)
    validation = np.flatnonzero(held_out)
    training = np.flatnonzero(~held_out)
    positions_per_epoch = options.epoch_positions or len(training)
    batches_per_epoch = math.ceil(positions_per_epoch / options.batch_size)
    total_positions = positions_per_epoch * options.epochs
    print(
        f"{len(data):,} records in {len(data.files)} file(s): {len(training):,} to train on, "
        f"{len(validation):,} held out; {options.epochs} epoch(s) of {positions_per_epoch:,} "
        f"positions, {options.threads} thread(s)",
        file=sys.stderr,
    )

    network = model.Network()
    optimizer = torch.optim.Adam(network.parameters(), lr=options.lr, foreach=True)
    checkpoint_path = f"{options.output}.checkpoint"
    expected = fingerprint(options, data)
    epoch, first_batch, elapsed_before = 0, 0, 0.0
    if os.path.exists(checkpoint_path) and not options.restart:
        try:
            # The trainer's own file beside its output, so a full unpickler is no risk (this
            # PyTorch's weights-only one cannot read the optimizer's floats).
            state = torch.load(checkpoint_path)
        except Exception as error:  # whatever a damaged file makes the unpickler raise
            print(f"cannot read {checkpoint_path} ({error}); run with --restart to start over",
                  file=sys.stderr)
            return 2
        if not isinstance(state, dict) or state.get("version") != CHECKPOINT_VERSION or state.get("fingerprint") != expected:
            print(
                f"{checkpoint_path} was saved by a run with other data or settings (files, "
                "seed, batch size, epoch positions, validation); run with --restart to start "
                "over",
                file=sys.stderr,
            )
            return 2
        network.load_state_dict(state["model"])
        optimizer.load_state_dict(state["optimizer"])
        torch.set_rng_state(state["torch_rng"])
        epoch, first_batch, elapsed_before = state["epoch"], state["batch"], state["elapsed"]
        print(
            f"resuming from {checkpoint_path}: epoch {epoch + 1}, batch {first_batch}, "
            f"{format_duration(elapsed_before)} trained",
            file=sys.stderr,
        )
    budget = options.minutes * 60
    # A run is over when its epochs are, or its time budget (counted across resumes) is spent:
    # the same command then only writes the network again, and a larger budget or more epochs
    # carry it on.
    finished = epoch >= options.epochs or bool(budget and elapsed_before >= budget)
    session_start = time.monotonic()

    def elapsed():
        return elapsed_before + time.monotonic() - session_start

    def checkpoint(epoch_now, batch_now):
        save_checkpoint(
            checkpoint_path,
            {
                "version": CHECKPOINT_VERSION,
                "fingerprint": expected,
                "model": network.state_dict(),
                "optimizer": optimizer.state_dict(),
                "torch_rng": torch.get_rng_state(),
                "epoch": epoch_now,
                "batch": batch_now,
                "elapsed": elapsed(),
            },
        )

    def write_network():
        qnet.write(options.output, network.quantised())

    stop = Stop()
    trained_here = 0
    last_report = last_checkpoint = time.monotonic()
    report_loss, report_count, report_positions = 0.0, 0, 0
    while not finished and epoch < options.epochs:
        order = epoch_order(training, epoch, positions_per_epoch, options.seed)
        epoch_loss, epoch_count, skipped = 0.0, 0, 0
        next_batch = first_batch
        out_of_time = False
        for number, inputs, skipped_here in decoded_batches(
            data, order, options.batch_size, first_batch
        ):
            skipped += skipped_here
            progress = (epoch * positions_per_epoch + number * options.batch_size) / total_positions
            if budget:
                progress = max(progress, elapsed() / budget)
            rate = FINAL_LEARNING_RATE_FRACTION + (1 - FINAL_LEARNING_RATE_FRACTION) * 0.5 * (
                1 + math.cos(math.pi * min(progress, 1.0))
            )
            for group in optimizer.param_groups:
                group["lr"] = options.lr * rate
            if inputs is not None:
                loss = model.loss(network(inputs), inputs, options.result_weight)
                optimizer.zero_grad(set_to_none=True)
                loss.backward()
                optimizer.step()
                network.clip()
                count = len(inputs)
                value = float(loss) * count
                epoch_loss += value
                epoch_count += count
                report_loss += value
                report_count += count
                report_positions += count
                trained_here += count
            next_batch = number + 1
            now = time.monotonic()
            if now - last_report >= options.report_seconds:
                speed = report_positions / (now - last_report)
                remaining = (total_positions - epoch * positions_per_epoch -
                             min(next_batch * options.batch_size, positions_per_epoch))
                left = remaining / speed if speed else 0
                if budget:
                    left = min(left, budget - elapsed())
                print(
                    f"epoch {epoch + 1}/{options.epochs} "
                    f"{100 * next_batch / batches_per_epoch:5.1f}%  "
                    f"loss {report_loss / max(report_count, 1):.6f}  "
                    f"lr {options.lr * rate:.6f}  {speed:,.0f} positions/s  "
                    f"elapsed {format_duration(elapsed())}  left {format_duration(left)}",
                    file=sys.stderr,
                    flush=True,
                )
                last_report, report_loss, report_count, report_positions = now, 0.0, 0, 0
            if stop.signal is not None:
                break
            if budget and elapsed() >= budget:
                out_of_time = True
                break
            if now - last_checkpoint >= options.checkpoint_seconds:
                checkpoint(epoch, next_batch)
                last_checkpoint = now
        if stop.signal is not None:
            if next_batch >= batches_per_epoch:
                checkpoint(epoch + 1, 0)
            else:
                checkpoint(epoch, next_batch)
            print(f"saved {checkpoint_path}; run the same command to resume", file=sys.stderr)
            return 128 + stop.signal
        if epoch_count == 0 and not out_of_time:
            print(f"no valid record to train on ({skipped:,} skipped)", file=sys.stderr)
            return 2
        held_out_loss = validation_loss(network, data, validation, options.result_weight)
        write_network()
        summary = "stopped by the time budget" if out_of_time else "done"
        print(
            f"epoch {epoch + 1}/{options.epochs} {summary}: training loss "
            + (f"{epoch_loss / epoch_count:.6f}" if epoch_count else "-")
            + ", validation loss "
            + (f"{held_out_loss:.6f}" if held_out_loss is not None else "- (no games held out)")
            + (f", {skipped:,} invalid records skipped" if skipped else "")
            + f"; wrote {options.output}",
            file=sys.stderr,
            flush=True,
        )
        if out_of_time:
            checkpoint(epoch, next_batch)
            break
        epoch, first_batch = epoch + 1, 0
        finished = epoch >= options.epochs
        checkpoint(epoch, 0)
        last_checkpoint = time.monotonic()
    if trained_here == 0:
        # Finished earlier: the same command leaves the network as the checkpoint has it.
        write_network()
        print(f"this training has finished; wrote {options.output}", file=sys.stderr)
        return 0
    seconds = time.monotonic() - session_start
    print(
        f"trained {trained_here:,} positions in {seconds:.1f} s "
        f"({trained_here / seconds:,.0f} positions/s); wrote {options.output}",
        file=sys.stderr,
    )
    return 0


def main(arguments=None) -> int:
    options = parse_arguments(arguments)
    try:
        importlib.import_module("torch")
    except ImportError:
        print(
            "train.py needs PyTorch: run it with /usr/bin/python3 with Debian's python3-torch",
            file=sys.stderr,
        )
        return 2
    try:
        return train(options)
    except OSError as error:
        print(f"train.py: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
