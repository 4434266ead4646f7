"""The quantised network file (.qnet) the engine loads, and the engine's exact integer inference.

Layout, little-endian: a 36-byte header

    char magic[4] = "QNET"; u32 version = 1; u32 inputs = 768; u32 hidden = 256;
    u32 activationLimit = 255; u32 outputWeightScale = 64; u32 outputScale = 400;
    u32 payloadBytes; u32 checksum (FNV-1a 32-bit over the payload)

then the payload: int16 featureWeights[768][256] (row i is input i's 256 weights),
int16 featureBias[256], int8 outputWeights[512] (the side to move's half first), int32
outputBias.

The integer inference here is written from the file alone, independently of the float model,
so that what it computes is what the engine must compute.
"""

from __future__ import annotations

import dataclasses
import os
import struct

import numpy as np

MAGIC = b"QNET"
VERSION = 1
INPUTS = 768
HIDDEN = 256
# The float model's activations clip at 1; quantised, 1 is this many units.
ACTIVATION_LIMIT = 255
# Output weights are stored as int8 multiples of 1/64, which keeps 127/64 within int8.
OUTPUT_WEIGHT_SCALE = 64
# The network's output times this is centipawns.
OUTPUT_SCALE = 400

HEADER = struct.Struct("<4s8I")
PAYLOAD_BYTES = INPUTS * HIDDEN * 2 + HIDDEN * 2 + 2 * HIDDEN + 4
assert HEADER.size == 36 and PAYLOAD_BYTES == 394244

FNV_OFFSET_BASIS = 2166136261
FNV_PRIME = 16777619


def fnv1a(data: bytes) -> int:
    """FNV-1a 32-bit: each byte in order is xored in, then the value multiplied by the prime.

    A byte loop over the 394,244 bytes takes some tens of milliseconds, which a file written
    once an epoch can afford.
    """
    value = FNV_OFFSET_BASIS
    for byte in memoryview(data):
        value = ((value ^ byte) * FNV_PRIME) & 0xFFFFFFFF
    return value


@dataclasses.dataclass
class QuantisedNetwork:
    feature_weights: np.ndarray  # int16 (768, 256)
    feature_bias: np.ndarray  # int16 (256,)
    output_weights: np.ndarray  # int8 (512,), side to move's half first
    output_bias: int  # int32


def quantise(feature_weights, feature_bias, output_weights, output_bias) -> QuantisedNetwork:
    """Rounds float parameters (as the trainer's clipping leaves them) to the file's integers.

    The feature layer is scaled by the activation limit, the output weights by their own
    scale, and the output bias by both, since it is added to activation * weight products.
    Each is clamped to its type, so a parameter that escaped clipping cannot wrap.
    """
    feature_weights = np.asarray(feature_weights, dtype=np.float64).reshape(INPUTS, HIDDEN)
    feature_bias = np.asarray(feature_bias, dtype=np.float64).reshape(HIDDEN)
    output_weights = np.asarray(output_weights, dtype=np.float64).reshape(2 * HIDDEN)
    output_bias = float(np.asarray(output_bias, dtype=np.float64).reshape(()))

    def to_int16(values):
        return np.clip(np.round(values * ACTIVATION_LIMIT), -32768, 32767).astype(np.int16)

    bias = round(output_bias * ACTIVATION_LIMIT * OUTPUT_WEIGHT_SCALE)
    return QuantisedNetwork(
        feature_weights=to_int16(feature_weights),
        feature_bias=to_int16(feature_bias),
        output_weights=np.clip(np.round(output_weights * OUTPUT_WEIGHT_SCALE), -127, 127).astype(
            np.int8
        ),
        output_bias=int(min(max(bias, -(2**31)), 2**31 - 1)),
    )


def payload(network: QuantisedNetwork) -> bytes:
    return b"".join(
        [
            np.ascontiguousarray(network.feature_weights, dtype="<i2").tobytes(),
            np.ascontiguousarray(network.feature_bias, dtype="<i2").tobytes(),
            np.ascontiguousarray(network.output_weights, dtype="i1").tobytes(),
            struct.pack("<i", network.output_bias),
        ]
    )


def to_bytes(network: QuantisedNetwork) -> bytes:
    body = payload(network)
    header = HEADER.pack(
        MAGIC,
        VERSION,
        INPUTS,
        HIDDEN,
        ACTIVATION_LIMIT,
        OUTPUT_WEIGHT_SCALE,
        OUTPUT_SCALE,
        len(body),
        fnv1a(body),
    )
    return header + body


def write_atomically(path: str | os.PathLike, data: bytes) -> None:
    """Writes beside the target and renames over it: a reader never sees half a file."""
    path = os.fspath(path)
    temporary = f"{path}.partial"
    with open(temporary, "wb") as out:
        out.write(data)
        out.flush()
        os.fsync(out.fileno())
    os.replace(temporary, path)


def write(path: str | os.PathLike, network: QuantisedNetwork) -> None:
    write_atomically(path, to_bytes(network))


def from_bytes(data: bytes) -> QuantisedNetwork:
    """Reads a network file; raises ValueError saying what is wrong with one that is refused."""
    if len(data) < HEADER.size:
        raise ValueError(f"{len(data)} bytes is shorter than the {HEADER.size}-byte header")
    magic, version, inputs, hidden, limit, weight_scale, scale, size, checksum = HEADER.unpack_from(
        data
    )
    if magic != MAGIC:
        raise ValueError(f"the file starts with {magic!r}, not {MAGIC!r}")
    expected = (VERSION, INPUTS, HIDDEN, ACTIVATION_LIMIT, OUTPUT_WEIGHT_SCALE, OUTPUT_SCALE)
    found = (version, inputs, hidden, limit, weight_scale, scale)
    if found != expected:
        raise ValueError(f"header fields {found} differ from the supported {expected}")
    if size != PAYLOAD_BYTES or len(data) != HEADER.size + size:
        raise ValueError(
            f"payload of {len(data) - HEADER.size} bytes, header says {size}, "
            f"this shape needs {PAYLOAD_BYTES}"
        )
    body = data[HEADER.size :]
    if fnv1a(body) != checksum:
        raise ValueError("the checksum does not match the payload")
    weights_end = INPUTS * HIDDEN * 2
    bias_end = weights_end + HIDDEN * 2
    output_end = bias_end + 2 * HIDDEN
    return QuantisedNetwork(
        feature_weights=np.frombuffer(body, "<i2", INPUTS * HIDDEN, 0).reshape(INPUTS, HIDDEN),
        feature_bias=np.frombuffer(body, "<i2", HIDDEN, weights_end),
        output_weights=np.frombuffer(body, "i1", 2 * HIDDEN, bias_end),
        output_bias=struct.unpack_from("<i", body, output_end)[0],
    )


def read(path: str | os.PathLike) -> QuantisedNetwork:
    with open(path, "rb") as source:
        return from_bytes(source.read())


def wrap_int16(values: np.ndarray) -> np.ndarray:
    """Two's-complement wrapping into int16, as the engine's int16 accumulator adds."""
    return ((values.astype(np.int64) + 32768) % 65536) - 32768


def divide_toward_zero(numerator: np.ndarray, denominator: int) -> np.ndarray:
    """Integer division truncating toward zero, as C++ divides (Python's // floors)."""
    numerator = np.asarray(numerator, dtype=np.int64)
    return np.sign(numerator) * (np.abs(numerator) // denominator)


def accumulators(network: QuantisedNetwork, indices: np.ndarray, offsets: np.ndarray) -> np.ndarray:
    """Per record: featureBias plus the rows of its inputs, wrapped to int16 (records, 256).

    Every record has at least one input (its kings), so no segment of reduceat is empty.
    """
    rows = network.feature_weights[indices].astype(np.int64)
    sums = np.add.reduceat(rows, offsets[:-1], axis=0)
    return wrap_int16(sums + network.feature_bias.astype(np.int64))


def evaluate(network: QuantisedNetwork, batch) -> np.ndarray:
    """The engine's centipawns for each record of a decoded batch (records.Batch), int64.

    sum = outputBias + sum_j clamp(stm_j, 0, 255) * ow[j] + sum_j clamp(other_j, 0, 255) *
    ow[256 + j], then centipawns = sum * 400 / (255 * 64) truncated toward zero. The sum
    fits int32; the product with 400 is taken in 64 bits.
    """
    weights = network.output_weights.astype(np.int64)
    stm = np.clip(accumulators(network, batch.stm_indices, batch.offsets), 0, ACTIVATION_LIMIT)
    other = np.clip(accumulators(network, batch.other_indices, batch.offsets), 0, ACTIVATION_LIMIT)
    total = network.output_bias + stm @ weights[:HIDDEN] + other @ weights[HIDDEN:]
    return divide_toward_zero(total * OUTPUT_SCALE, ACTIVATION_LIMIT * OUTPUT_WEIGHT_SCALE)
