"""Tests of the trainer's own logic: /usr/bin/python3 -m unittest test_trainer (in tools/train).

The decoder is checked against a record built by hand, the feature indices against the
colour-mirrored position, the integer inference against values worked out by hand, the file
against its layout, the float model against the integer inference of its quantised file, and
a stopped and resumed run against one that ran straight through.
"""

from __future__ import annotations

import os
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import fake_data
import qnet
import records

try:
    import torch

    import model
except ImportError:
    torch = None

HERE = os.path.dirname(os.path.abspath(__file__))
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"


def make_record(board: dict, side_to_move=0, score=0, result=1, game=0) -> np.ndarray:
    """A record built field by field from {square: code}, independently of the decoder."""
    squares = sorted(board)
    codes = [board[s] for s in squares] + [0] * (32 - len(squares))
    raw = struct.pack("<Q", sum(1 << s for s in squares))
    raw += bytes(codes[2 * i] | (codes[2 * i + 1] << 4) for i in range(16))
    raw += struct.pack("<hBBI", score, side_to_move, result, game)
    return np.frombuffer(raw, dtype=records.RECORD_DTYPE).copy()


def start_board() -> dict:
    back = [4, 2, 3, 5, 6, 3, 2, 4]  # rook, knight, bishop, queen, king, bishop, knight, rook
    board = {}
    for file in range(8):
        board[file] = back[file]
        board[8 + file] = 1
        board[48 + file] = 9
        board[56 + file] = 8 + back[file]
    return board


def mirrored(record: np.ndarray) -> np.ndarray:
    """The colour-mirrored twin: ranks flipped, colours swapped, the other side to move."""
    fen_board = {}
    pieces, _ = records._list_pieces(record.reshape(1))
    for square, colour, kind in zip(pieces.square, pieces.colour, pieces.kind):
        fen_board[int(square) ^ 56] = int((colour ^ 1) * 8 + kind)
    white_result = int(record["result"][0])
    return make_record(
        fen_board,
        side_to_move=int(record["side_to_move"][0]) ^ 1,
        score=int(record["score"][0]),
        result=2 - white_result,
    )


def bags(indices, offsets):
    return [sorted(indices[offsets[i] : offsets[i + 1]].tolist()) for i in range(len(offsets) - 1)]


def random_network(seed) -> qnet.QuantisedNetwork:
    generator = np.random.default_rng(seed)
    return qnet.QuantisedNetwork(
        feature_weights=generator.integers(-300, 300, (768, 256)).astype(np.int16),
        feature_bias=generator.integers(-100, 400, 256).astype(np.int16),
        output_weights=generator.integers(-127, 128, 512).astype(np.int8),
        output_bias=int(generator.integers(-100000, 100000)),
    )


class Records(unittest.TestCase):
    def test_start_position_decodes_to_its_pieces_and_inputs(self):
        record = make_record(start_board(), side_to_move=0, score=25, result=2)
        self.assertTrue(records.valid_records(record).all())
        self.assertEqual(records.fen(record[0]), START_FEN)
        batch = records.decode(record)[0]
        stm = bags(batch.stm_indices, batch.offsets)[0]
        other = bags(batch.other_indices, batch.offsets)[0]
        # White to move: e1's king is input 5 * 64 + 4, e8's black king 384 + 5 * 64 + 60.
        self.assertIn(324, stm)
        self.assertIn(764, stm)
        # From Black's side the board is flipped and Black's pieces are its own: e8's king is
        # e1's for it (324) and White's king on e1 is an opponent on e8 (764).
        self.assertIn(324, other)
        self.assertIn(764, other)
        # The start position is its own mirror image, so both sides see the same inputs.
        self.assertEqual(stm, other)
        self.assertEqual(len(stm), 32)
        self.assertEqual(batch.score.tolist(), [25.0])
        self.assertEqual(batch.result_for_side_to_move.tolist(), [1.0])

    def test_a_mirrored_position_has_the_same_inputs_and_value(self):
        sample = fake_data.fake_records(200, seed=7)
        twins = np.concatenate([mirrored(sample[i : i + 1]) for i in range(len(sample))])
        batch, twin_batch = records.decode(sample)[0], records.decode(twins)[0]
        self.assertEqual(bags(batch.stm_indices, batch.offsets),
                         bags(twin_batch.stm_indices, twin_batch.offsets))
        self.assertEqual(bags(batch.other_indices, batch.offsets),
                         bags(twin_batch.other_indices, twin_batch.offsets))
        np.testing.assert_array_equal(batch.result_for_side_to_move,
                                      twin_batch.result_for_side_to_move)
        network = random_network(3)
        values = qnet.evaluate(network, batch)
        np.testing.assert_array_equal(values, qnet.evaluate(network, twin_batch))
        self.assertGreater(len(set(values.tolist())), 100)  # the net does tell positions apart

    def test_black_to_move_sees_its_own_pieces_first_and_the_board_flipped(self):
        # Black to move, a black pawn on e7 (52) is the side to move's pawn on e2 (12); the
        # white king on a1 (0) is an opponent's king on a8 (384 + 320 + 56).
        record = make_record({0: 6, 52: 9, 63: 14}, side_to_move=1, result=0)
        batch = records.decode(record)[0]
        self.assertEqual(bags(batch.stm_indices, batch.offsets)[0], [12, 320 + 7, 384 + 320 + 56])
        self.assertEqual(bags(batch.other_indices, batch.offsets)[0],
                         [320, 384 + 52, 384 + 320 + 63])
        self.assertEqual(batch.result_for_side_to_move.tolist(), [1.0])  # Black won
        self.assertEqual(records.fen(record[0]), "7k/4p3/8/8/8/8/8/K7 b - - 0 1")

    def test_records_the_data_tool_would_not_write_are_invalid(self):
        kings = {4: 6, 60: 14}
        cases = {
            "valid": (make_record(kings), True),
            "code 7": (make_record({**kings, 10: 7}), False),
            "code 8": (make_record({**kings, 10: 8}), False),
            "no black king": (make_record({4: 6}), False),
            "two white kings": (make_record({**kings, 5: 6}), False),
            "side to move 2": (make_record(kings, side_to_move=2), False),
            "result 3": (make_record(kings, result=3), False),
        }
        crowded = make_record({**kings, **{s: 1 for s in range(8, 40)}})  # 34 squares set
        cases["34 occupied squares"] = (crowded, False)
        for name, (record, valid) in cases.items():
            with self.subTest(name):
                self.assertEqual(bool(records.valid_records(record)[0]), valid)
        # Decoding a mixed batch keeps the valid records alone, in their order.
        mixed = np.concatenate([make_record(kings, score=1)] + [r for r, _ in cases.values()]
                               + [make_record(kings, score=2)])
        batch, valid = records.decode(mixed)
        self.assertEqual(valid.tolist(), [True, True] + [False] * 7 + [True])
        self.assertEqual(batch.score.tolist(), [1, 0, 2])
        self.assertEqual(batch.offsets.tolist(), [0, 2, 4, 6])

    def test_a_truncated_last_record_is_ignored(self):
        sample = fake_data.fake_records(3, seed=1)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "data.bin")
            with open(path, "wb") as out:
                out.write(sample.tobytes() + b"\x01\x02\x03")
            data = records.DataSet([path, path])
            self.assertEqual(len(data), 6)
            np.testing.assert_array_equal(data.gather(np.array([4, 0])), sample[[1, 0]])
            open(path, "wb").close()
            self.assertEqual(len(records.DataSet([path])), 0)


class IntegerInference(unittest.TestCase):
    def network(self, bias=0, row=None, output_weight=1, output_bias=0):
        network = qnet.QuantisedNetwork(
            feature_weights=np.zeros((768, 256), np.int16),
            feature_bias=np.full(256, bias, np.int16),
            output_weights=np.zeros(512, np.int8),
            output_bias=output_bias,
        )
        if row is not None:
            network.feature_weights[324, 0] = row  # the side to move's own king on e1
        network.output_weights[0] = output_weight
        return network

    def test_values_worked_out_by_hand(self):
        # One white king on e1 and one black on e8, White to move: the side to move's
        # accumulator 0 is bias + row 324, the other's is bias + row 324 as well (Black's
        # king on e8 is its own king on e1), but only the first half has an output weight.
        batch = records.decode(make_record({4: 6, 60: 14}))[0]
        cases = [
            # (name, network, centipawns); sum * 400 / 16320, truncated toward zero
            ("bias alone, exact", self.network(output_bias=-16320), -400),
            ("negative bias truncates up", self.network(output_bias=-16321), -400),
            ("negative just below zero", self.network(output_bias=-40), 0),
            ("positive bias truncates down", self.network(output_bias=16321), 400),
            # -100 * 127 * 400 / 16320 = -311.3: toward zero is -311, where floor gives -312.
            ("activation", self.network(row=100, output_weight=-127), -311),
            ("activation clamps at 255", self.network(row=300, output_weight=64), 400),
            ("negative activation is 0", self.network(row=-5, output_weight=64), 0),
            # 32767 + 1 wraps to -32768 in the int16 accumulator, which then clamps to 0.
            ("accumulator wraps", self.network(bias=32767, row=1, output_weight=64), 0),
            ("accumulator at int16 max", self.network(bias=32767, output_weight=64), 400),
        ]
        for name, network, expected in cases:
            with self.subTest(name):
                self.assertEqual(int(qnet.evaluate(network, batch)[0]), expected)


class NetworkFile(unittest.TestCase):
    def test_header_layout_and_checksum(self):
        network = random_network(5)
        network.feature_weights[1, 0] = 0x1234
        network.output_weights[256] = -5  # the first weight of the other side's half
        data = qnet.to_bytes(network)
        self.assertEqual(len(data), 36 + 394244)
        magic, *fields = struct.unpack_from("<4s8I", data)
        self.assertEqual(magic, b"QNET")
        self.assertEqual(fields[:7], [1, 768, 256, 255, 64, 400, 394244])
        # FNV-1a 32-bit, checked on published vectors, then over the payload.
        self.assertEqual(qnet.fnv1a(b""), 0x811C9DC5)
        self.assertEqual(qnet.fnv1a(b"a"), 0xE40C292C)
        self.assertEqual(qnet.fnv1a(b"foobar"), 0xBF9CF968)
        self.assertEqual(fields[7], qnet.fnv1a(data[36:]))
        # Input 1's row comes right after input 0's 256 weights; then the bias, the output
        # weights (the side to move's first), the output bias.
        self.assertEqual(struct.unpack_from("<h", data, 36 + 256 * 2)[0], 0x1234)
        output_start = 36 + 768 * 256 * 2 + 256 * 2
        self.assertEqual(struct.unpack_from("<b", data, output_start + 256)[0], -5)
        self.assertEqual(struct.unpack_from("<i", data, output_start + 512)[0], network.output_bias)
        back = qnet.from_bytes(data)
        np.testing.assert_array_equal(back.feature_weights, network.feature_weights)
        np.testing.assert_array_equal(back.output_weights, network.output_weights)

    def test_damaged_files_are_refused_with_a_reason(self):
        data = qnet.to_bytes(random_network(6))
        flipped = bytearray(data)
        flipped[1000] ^= 1
        bad_hidden = bytearray(data)
        struct.pack_into("<I", bad_hidden, 12, 128)
        cases = {
            "checksum": (bytes(flipped), "checksum"),
            "truncated": (data[:-1], "payload"),
            "too short for a header": (data[:20], "header"),
            "magic": (b"QNEX" + data[4:], "starts with"),
            "hidden size": (bytes(bad_hidden), "header fields"),
        }
        for name, (damaged, reason) in cases.items():
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, reason):
                    qnet.from_bytes(damaged)

    def test_quantisation_rounds_and_clamps_to_the_types(self):
        network = qnet.quantise(
            np.full((768, 256), 3.9), np.full(256, -1 / 255), np.linspace(-3, 3, 512), -0.5
        )
        self.assertEqual(int(network.feature_weights[0, 0]), 994)  # 3.9 * 255 = 994.5 -> even
        self.assertEqual(int(network.feature_bias[0]), -1)
        self.assertEqual(int(network.output_weights.min()), -127)
        self.assertEqual(int(network.output_weights.max()), 127)
        self.assertEqual(network.output_bias, -8160)  # -0.5 * 255 * 64


@unittest.skipIf(torch is None, "PyTorch is not installed")
class FloatModel(unittest.TestCase):
    def test_quantised_file_computes_what_the_float_model_does(self):
        # The float model given the file's own values (each integer over its scale) computes
        # the engine's sum divided by 255 * 64 before truncation, so the two differ by less
        # than a centipawn; a transposed layer or swapped halves would be hundreds off.
        torch.manual_seed(2)
        network = model.Network()
        with torch.no_grad():  # spread the parameters beyond their start so every part counts
            network.feature_weights.uniform_(-0.2, 0.25)
            network.feature_bias.uniform_(-0.3, 0.6)
            network.output_weights.uniform_(-1.5, 1.5)
            network.output_bias.fill_(0.3)
        network.clip()
        quantised = qnet.from_bytes(qnet.to_bytes(network.quantised()))
        with torch.no_grad():
            network.feature_weights.copy_(torch.from_numpy(quantised.feature_weights / 255.0))
            network.feature_bias.copy_(torch.from_numpy(quantised.feature_bias / 255.0))
            network.output_weights.copy_(torch.from_numpy(quantised.output_weights / 64.0))
            network.output_bias.fill_(quantised.output_bias / (255.0 * 64.0))
        batch = records.decode(fake_data.fake_records(500, seed=11))[0]
        with torch.no_grad():
            output = network(model.Inputs.from_batch(batch))
            float_centipawns = output.double().numpy() * qnet.OUTPUT_SCALE
        integer = qnet.evaluate(quantised, batch)
        self.assertGreater(np.std(integer), 50)
        # Truncation toward zero: the integer lies between zero and the exact value.
        self.assertLess(np.abs(float_centipawns - integer).max(), 1.01)
        self.assertTrue(np.all(np.abs(integer) <= np.abs(float_centipawns) + 0.01))

    def test_the_sparse_layer_has_the_gradient_of_a_plain_embedding_bag(self):
        # The layer's own backward against torch's, on records of every size and both sides.
        batch, _ = records.decode(fake_data.fake_records(300, seed=12))
        inputs = model.Inputs.from_batch(batch)
        weights = torch.randn(769, 256, dtype=torch.float64, requires_grad=True)  # bias last
        incoming = torch.randn(2 * len(inputs), 256, dtype=torch.float64)
        ours = model.SparseLayer.apply(weights, inputs.indices, inputs.bag_starts,
                                       inputs.by_input, inputs.input_starts)
        (ours * incoming).sum().backward()
        our_gradient, weights.grad = weights.grad.clone(), None
        plain = torch.nn.functional.embedding_bag(inputs.indices, weights, inputs.bag_starts,
                                                  mode="sum")
        (plain * incoming).sum().backward()
        torch.testing.assert_close(ours, plain)
        torch.testing.assert_close(our_gradient, weights.grad)

    def test_clipping_keeps_parameters_within_their_integer_range(self):
        network = model.Network()
        with torch.no_grad():
            for parameter in network.parameters():
                parameter.fill_(100.0)
        network.clip()
        self.assertAlmostEqual(float(network.feature_weights.max()), 3.9, places=6)
        self.assertAlmostEqual(float(network.feature_bias.max()), 3.9, places=6)
        self.assertAlmostEqual(float(network.output_weights.max()), 127 / 64, places=6)
        quantised = network.quantised()
        self.assertEqual(int(quantised.feature_weights.max()), 995)  # float32 3.9 * 255
        self.assertEqual(int(quantised.output_weights.max()), 127)

    def test_targets_blend_score_and_result(self):
        score = torch.tensor([0.0, 400.0, -400.0])
        result = torch.tensor([1.0, 0.0, 0.5])
        sigmoid_one = 1 / (1 + np.exp(-1))
        cases = [(0.0, [0.5, sigmoid_one, 1 - sigmoid_one]), (1.0, [1.0, 0.0, 0.5]),
                 (0.25, [0.625, 0.75 * sigmoid_one, 0.75 * (1 - sigmoid_one) + 0.125])]
        for weight, expected in cases:
            with self.subTest(weight=weight):
                np.testing.assert_allclose(model.targets(score, result, weight).numpy(), expected,
                                           rtol=1e-6)


@unittest.skipIf(torch is None, "PyTorch is not installed")
class StopAndResume(unittest.TestCase):
    def run_trainer(self, data, output, *extra):
        command = [sys.executable, os.path.join(HERE, "train.py"), data, "--output", output,
                   "--epochs", "8", "--batch-size", "32", "--threads", "1", "--seed", "5",
                   "--report-seconds", "0.2", *extra]
        return command

    def test_a_run_stopped_and_resumed_ends_as_one_run_straight_through(self):
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "data.bin")
            fake_data.fake_records(6000, seed=4).tofile(data)
            straight = os.path.join(folder, "straight.qnet")
            subprocess.run(self.run_trainer(data, straight), check=True, capture_output=True)

            stopped = os.path.join(folder, "stopped.qnet")
            trainer = subprocess.Popen(self.run_trainer(data, stopped), stderr=subprocess.PIPE,
                                       text=True)
            for line in trainer.stderr:  # until the first report, from inside the training loop
                if line.startswith("epoch"):
                    break
            trainer.send_signal(signal.SIGINT)
            messages = trainer.communicate(timeout=60)[1]
            if trainer.returncode == 0:
                self.skipTest("the run ended before it was stopped")
            self.assertEqual(trainer.returncode, 128 + signal.SIGINT, messages)
            self.assertIn("run the same command to resume", messages)
            resumed = subprocess.run(self.run_trainer(data, stopped), check=True,
                                     capture_output=True, text=True)
            self.assertIn("resuming from", resumed.stderr)
            with open(straight, "rb") as one, open(stopped, "rb") as other:
                self.assertEqual(one.read(), other.read())
            again = subprocess.run(self.run_trainer(data, stopped), check=True,
                                   capture_output=True, text=True)
            self.assertIn("this training has finished", again.stderr)
            changed = subprocess.run(self.run_trainer(data, stopped, "--seed", "6"),
                                     capture_output=True, text=True)
            self.assertEqual(changed.returncode, 2)
            self.assertIn("--restart", changed.stderr)


if __name__ == "__main__":
    unittest.main()
