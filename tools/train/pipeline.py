"""What the trainer feeds on: the validation split, each epoch's order, and decoded batches.

The order of an epoch follows from the seed and the epoch's number alone, so a run resumed
from a checkpoint sees exactly the batches it would have seen.
"""

from __future__ import annotations

import math
import queue
import threading
from typing import Iterator

import numpy as np

import model
import records

# Batches decoded ahead of the one training, by a thread of their own.
PREFETCH_BATCHES = 4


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
    """The record indices an epoch trains on, in order.

    Fresh shuffles of the training records one after another, cut at the epoch's size, so an
    epoch larger than the data sees every record before any twice.
    """
    generator = np.random.default_rng([seed, epoch])
    parts, total = [], 0
    while total < positions:
        parts.append(generator.permutation(training))
        total += len(training)
    return np.concatenate(parts)[:positions]


def decoded_batches(
    data: records.DataSet, order: np.ndarray, batch_size: int, first_batch: int
) -> Iterator[tuple[int, model.Inputs | None, int]]:
    """Yields (batch number, inputs, invalid records skipped) from first_batch on.

    Decoding runs ahead in a thread of its own (numpy and torch give up the interpreter lock
    for most of their work), so it overlaps with the training step. The inputs are None for a
    batch without a valid record. Each batch's indices are sorted before reading: the order
    within a batch does not matter to the gradient, and sorted reads suit the page cache.
    """
    batches = math.ceil(len(order) / batch_size)
    ready: queue.Queue = queue.Queue(maxsize=PREFETCH_BATCHES)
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


def validation_batches(data: records.DataSet, indices: np.ndarray, size: int):
    """The held-out records as model inputs, a chunk at a time, skipping invalid ones."""
    for start in range(0, len(indices), size):
        batch, _ = records.decode(data.gather(indices[start : start + size]))
        if len(batch):
            yield model.Inputs.from_batch(batch)
