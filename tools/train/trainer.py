"""The training run: epochs of batches, progress, validation, checkpoints and the network file.

A run's place is (epoch, next batch, time trained). It is saved in the checkpoint with the
network and the optimizer, and since an epoch's order follows from the seed alone, a resumed
run goes on exactly where the saved one was.
"""

from __future__ import annotations

import math
import os
import signal
import sys
import time

import numpy as np
import torch

import model
import pipeline
import qnet
import records

# The learning rate falls along a cosine from its start to this fraction of it over the run.
FINAL_LEARNING_RATE_FRACTION = 0.01
VALIDATION_CHUNK = 65536
CHECKPOINT_VERSION = 1


def format_duration(seconds: float) -> str:
    seconds = max(0, int(seconds))
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def say(text: str) -> None:
    print(text, file=sys.stderr, flush=True)


class Stop:
    """Turns SIGINT and SIGTERM into a request the loop honours between batches; a second
    signal ends the program at once (the checkpoint on disk is whole either way)."""

    def __init__(self):
        self.signal = None
        for number in (signal.SIGINT, signal.SIGTERM):
            signal.signal(number, self.handle)

    def handle(self, number, _frame):
        if self.signal is not None:
            raise SystemExit(128 + number)
        self.signal = number
        say("\nstopping: saving a checkpoint")


def save_atomically(path: str, state: dict) -> None:
    temporary = f"{path}.partial"
    with open(temporary, "wb") as out:
        torch.save(state, out)
        out.flush()
        os.fsync(out.fileno())
    os.replace(temporary, path)


class Trainer:
    def __init__(self, options):
        self.options = options
        torch.set_num_threads(options.threads)
        torch.manual_seed(options.seed)
        self.data = records.DataSet(options.data)
        held_out = pipeline.split_games(self.data, options.validation)
        self.validation = np.flatnonzero(held_out)
        self.training = np.flatnonzero(~held_out)
        self.epoch_positions = options.epoch_positions or len(self.training)
        self.batches_per_epoch = math.ceil(self.epoch_positions / options.batch_size)
        self.total_positions = self.epoch_positions * options.epochs
        self.budget = options.minutes * 60
        self.network = model.Network()
        self.optimizer = torch.optim.Adam(self.network.parameters(), lr=options.lr, foreach=True)
        self.checkpoint_path = f"{options.output}.checkpoint"
        # Where the run is: the epoch, the next batch in it, the training time before this
        # process started.
        self.epoch, self.batch, self.elapsed_before = 0, 0, 0.0
        self.started = time.monotonic()
        self.stop = Stop()

    def fingerprint(self) -> dict:
        """What a checkpoint must agree on with the command resuming it."""
        return {
            "files": [
                [os.path.realpath(path), len(file)]
                for path, file in zip(self.data.paths, self.data.files)
            ],
            "seed": self.options.seed,
            "batch_size": self.options.batch_size,
            "epoch_positions": self.options.epoch_positions,
            "validation": self.options.validation,
        }

    def elapsed(self) -> float:
        return self.elapsed_before + time.monotonic() - self.started

    def save(self) -> None:
        save_atomically(
            self.checkpoint_path,
            {
                "version": CHECKPOINT_VERSION,
                "fingerprint": self.fingerprint(),
                "model": self.network.state_dict(),
                "optimizer": self.optimizer.state_dict(),
                "torch_rng": torch.get_rng_state(),
                "epoch": self.epoch,
                "batch": self.batch,
                "elapsed": self.elapsed(),
            },
        )

    def resume(self) -> str | None:
        """Takes up the checkpoint's run; says why when it cannot."""
        try:
            # The trainer's own file beside its output, so a full unpickler is no risk (this
            # PyTorch's weights-only one cannot read the optimizer's floats).
            state = torch.load(self.checkpoint_path)
        except Exception as error:  # whatever a damaged file makes the unpickler raise
            return f"cannot read {self.checkpoint_path} ({error})"
        if not isinstance(state, dict) or state.get("version") != CHECKPOINT_VERSION:
            return f"{self.checkpoint_path} is not a checkpoint of this trainer"
        if state.get("fingerprint") != self.fingerprint():
            return (
                f"{self.checkpoint_path} was saved by a run with other data or settings "
                "(files, seed, batch size, epoch positions, validation)"
            )
        self.network.load_state_dict(state["model"])
        self.optimizer.load_state_dict(state["optimizer"])
        torch.set_rng_state(state["torch_rng"])
        self.epoch, self.batch = state["epoch"], state["batch"]
        self.elapsed_before = state["elapsed"]
        self.started = time.monotonic()
        say(
            f"resuming from {self.checkpoint_path}: epoch {self.epoch + 1}, batch {self.batch}, "
            f"{format_duration(self.elapsed_before)} trained"
        )
        return None

    def finished(self) -> bool:
        """Over when the epochs are, or the time budget (counted across resumes) is spent."""
        return self.epoch >= self.options.epochs or bool(
            self.budget and self.elapsed() >= self.budget
        )

    def positions_done(self) -> int:
        return self.epoch * self.epoch_positions + min(
            self.batch * self.options.batch_size, self.epoch_positions
        )

    def learning_rate(self) -> float:
        """The cosine schedule, at the run's progress by positions or by time, whichever is
        further along, so that a time budget still ends on a small rate."""
        progress = self.positions_done() / self.total_positions
        if self.budget:
            progress = max(progress, self.elapsed() / self.budget)
        cosine = 0.5 * (1 + math.cos(math.pi * min(progress, 1.0)))
        fraction = FINAL_LEARNING_RATE_FRACTION + (1 - FINAL_LEARNING_RATE_FRACTION) * cosine
        return self.options.lr * fraction

    def step(self, inputs: model.Inputs, learning_rate: float) -> float:
        for group in self.optimizer.param_groups:
            group["lr"] = learning_rate
        loss = model.loss(self.network(inputs), inputs, self.options.result_weight)
        self.optimizer.zero_grad(set_to_none=True)
        loss.backward()
        self.optimizer.step()
        self.network.clip()
        return float(loss)

    def validation_loss(self) -> float | None:
        """The mean loss over the held-out records (None when there are none)."""
        total, count = 0.0, 0
        with torch.no_grad():
            for inputs in pipeline.validation_batches(self.data, self.validation, VALIDATION_CHUNK):
                loss = model.loss(self.network(inputs), inputs, self.options.result_weight)
                total += float(loss) * len(inputs)
                count += len(inputs)
        return total / count if count else None

    def write_network(self) -> None:
        qnet.write(self.options.output, self.network.quantised())

    def report(self, loss: float, positions: int, seconds: float, learning_rate: float) -> None:
        speed = positions / seconds if seconds > 0 else 0
        left = (self.total_positions - self.positions_done()) / speed if speed else 0
        if self.budget:
            left = min(left, self.budget - self.elapsed())
        say(
            f"epoch {self.epoch + 1}/{self.options.epochs} "
            f"{100 * self.batch / self.batches_per_epoch:5.1f}%  loss {loss:.6f}  "
            f"lr {learning_rate:.6f}  {speed:,.0f} positions/s  "
            f"elapsed {format_duration(self.elapsed())}  left {format_duration(left)}"
        )

    def run_epoch(self) -> tuple[str, int]:
        """Trains from the run's place to the end of the epoch, a stop or the time budget.

        Returns how it ended ("done", "stopped", "out of time") and the positions trained.
        """
        options = self.options
        order = pipeline.epoch_order(self.training, self.epoch, self.epoch_positions, options.seed)
        epoch_loss, epoch_count, skipped = 0.0, 0, 0
        report_loss, report_count = 0.0, 0
        last_report = last_checkpoint = time.monotonic()
        ending = "done"
        for number, inputs, skipped_here in pipeline.decoded_batches(
            self.data, order, options.batch_size, self.batch
        ):
            skipped += skipped_here
            learning_rate = self.learning_rate()
            if inputs is not None:
                loss = self.step(inputs, learning_rate) * len(inputs)
                epoch_loss, epoch_count = epoch_loss + loss, epoch_count + len(inputs)
                report_loss, report_count = report_loss + loss, report_count + len(inputs)
            self.batch = number + 1
            now = time.monotonic()
            if now - last_report >= options.report_seconds:
                self.report(report_loss / max(report_count, 1), report_count,
                            now - last_report, learning_rate)
                last_report, report_loss, report_count = now, 0.0, 0
            if self.stop.signal is not None:
                ending = "stopped"
                break
            if self.budget and self.elapsed() >= self.budget:
                ending = "out of time"
                break
            if now - last_checkpoint >= options.checkpoint_seconds:
                self.save()
                last_checkpoint = now
        if ending == "stopped":
            return ending, epoch_count
        if epoch_count == 0 and ending == "done":
            say(f"no valid record to train on ({skipped:,} skipped)")
            return "no data", 0
        held_out = self.validation_loss()
        self.write_network()
        say(
            f"epoch {self.epoch + 1}/{options.epochs} "
            + ("done" if ending == "done" else "stopped by the time budget")
            + ": training loss "
            + (f"{epoch_loss / epoch_count:.6f}" if epoch_count else "-")
            + ", validation loss "
            + (f"{held_out:.6f}" if held_out is not None else "- (no games held out)")
            + (f", {skipped:,} invalid records skipped" if skipped else "")
            + f"; wrote {options.output}"
        )
        return ending, epoch_count

    def run(self) -> int:
        options = self.options
        if len(self.data) == 0:
            say("the data files hold no complete record")
            return 2
        say(
            f"{len(self.data):,} records in {len(self.data.files)} file(s): "
            f"{len(self.training):,} to train on, {len(self.validation):,} held out; "
            f"{options.epochs} epoch(s) of {self.epoch_positions:,} positions, "
            f"{options.threads} thread(s)"
        )
        if os.path.exists(self.checkpoint_path) and not options.restart:
            refusal = self.resume()
            if refusal is not None:
                say(f"{refusal}; run with --restart to start over")
                return 2
        trained = 0
        while not self.finished():
            ending, positions = self.run_epoch()
            trained += positions
            if ending == "no data":
                return 2
            if ending == "stopped":
                if self.batch >= self.batches_per_epoch:
                    self.epoch, self.batch = self.epoch + 1, 0
                self.save()
                say(f"saved {self.checkpoint_path}; run the same command to resume")
                return 128 + self.stop.signal
            if ending == "done":
                self.epoch, self.batch = self.epoch + 1, 0
            self.save()
        if trained == 0:
            # Over before this process began: the same command writes the network again.
            self.write_network()
            say(f"this training has finished; wrote {options.output}")
            return 0
        seconds = time.monotonic() - self.started
        say(
            f"trained {trained:,} positions in {seconds:.1f} s "
            f"({trained / seconds:,.0f} positions/s); wrote {options.output}"
        )
        return 0
