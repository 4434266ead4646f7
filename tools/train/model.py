"""The float network the trainer fits, its loss, and its quantisation into a .qnet file.

acc_p = W1 x_p + b1 for each perspective p (one 768x256 layer both share), h_p = clamp(acc_p,
0, 1), out = W2 . concat(h_side_to_move, h_other) + b2; out * 400 is the centipawn score.
"""

from __future__ import annotations

import dataclasses

import numpy as np
import torch
from torch import nn

import qnet

# The activation clamp is at 1, which the engine stores as 255, so a feature weight of 3.9 is
# 995 units at most (float32's 3.9 is a hair above it): the engine's int16 accumulator adds
# 32 pieces and the bias without overflow unless nearly all of them sit at the limit together
# (33 * 995 = 32835), which trained weights do not.
FEATURE_LIMIT = 3.9
# An int8 output weight holds 127/64 at most.
OUTPUT_WEIGHT_LIMIT = 127 / qnet.OUTPUT_WEIGHT_SCALE
# Centipawns per unit of the win-probability logit: sigmoid(cp / K) maps a score to an
# expected result.
SCORE_SCALE = 400.0
# Up to 32 inputs are on at once (about 18 in self-play positions): feature weights of +-0.1
# start the accumulators within the clamp's working range instead of saturating it.
INITIAL_FEATURE_WEIGHT = 0.1


# The feature bias is trained as one more input, on in every bag: the layer's table is the
# 768 weight rows with the bias row after them. Adding the bias to every accumulator and
# summing its gradient back over the batch would cost more than the rest of the layer.
BIAS_INPUT = qnet.INPUTS


@dataclasses.dataclass
class Inputs:
    """A batch laid out for the network: two bags of inputs a record, then the targets.

    Bag 2r holds the bias input and record r's inputs seen by the side to move, bag 2r + 1
    the bias input and those seen by the other side, so the (2 * records, 256) accumulators
    viewed as (records, 512) are already concat(side to move, other). by_input lists, for
    each input in turn (the bias last), the bags it is on (input_starts[i] is where input i's
    list starts): the layer's gradient read the other way round.
    """

    indices: torch.Tensor
    bag_starts: torch.Tensor
    by_input: torch.Tensor
    input_starts: torch.Tensor
    score: torch.Tensor
    result_for_side_to_move: torch.Tensor

    def __len__(self) -> int:
        return self.score.numel()

    @staticmethod
    def from_batch(batch) -> "Inputs":
        """Lays out a records.Batch (numpy work, done in the decoding thread)."""
        record_count = len(batch)
        counts = np.diff(batch.offsets)
        record = np.repeat(np.arange(record_count), counts)
        rank = np.arange(len(batch.stm_indices)) - batch.offsets[record]  # place in its record
        # Record r's two bags take 2 * (counts[r] + 1) entries, starting at 2 * (offsets[r] + r).
        first_bag = 2 * (batch.offsets[:-1] + np.arange(record_count))
        second_bag = first_bag + counts + 1
        indices = np.empty(2 * (len(batch.stm_indices) + record_count), dtype=np.int64)
        indices[first_bag] = BIAS_INPUT
        indices[second_bag] = BIAS_INPUT
        indices[first_bag[record] + 1 + rank] = batch.stm_indices
        indices[second_bag[record] + 1 + rank] = batch.other_indices
        bag_starts = np.empty(2 * record_count, dtype=np.int64)
        bag_starts[0::2] = first_bag
        bag_starts[1::2] = second_bag
        bag = np.repeat(np.arange(2 * record_count), np.repeat(counts + 1, 2))
        # A stable sort of 16-bit keys is a radix sort in numpy: linear, not n log n.
        order = np.argsort(indices.astype(np.int16), kind="stable")
        input_starts = np.zeros(BIAS_INPUT + 1, dtype=np.int64)
        np.cumsum(np.bincount(indices, minlength=BIAS_INPUT + 1)[:-1], out=input_starts[1:])
        return Inputs(
            indices=torch.from_numpy(indices),
            bag_starts=torch.from_numpy(bag_starts),
            by_input=torch.from_numpy(bag[order]),
            input_starts=torch.from_numpy(input_starts),
            score=torch.from_numpy(np.ascontiguousarray(batch.score, dtype=np.float32)),
            result_for_side_to_move=torch.from_numpy(
                np.ascontiguousarray(batch.result_for_side_to_move, dtype=np.float32)
            ),
        )


class SparseLayer(torch.autograd.Function):
    """Sums the weight rows of each bag's inputs; the gradient is the same sum turned round.

    The gradient of row i is the sum of the incoming gradients of the bags input i is on,
    which is again an embedding-bag sum, over the bags listed by input. Torch's own backward
    sorts every index of the batch on each step, and costs several times the forward pass;
    here the list by input is made by the decoding thread ahead of time.
    """

    @staticmethod
    def forward(context, weights, inputs_indices, bag_starts, by_input, input_starts):
        context.save_for_backward(by_input, input_starts)
        return torch.nn.functional.embedding_bag(inputs_indices, weights, bag_starts, mode="sum")

    @staticmethod
    def backward(context, gradient):
        by_input, input_starts = context.saved_tensors
        weights_gradient = torch.nn.functional.embedding_bag(
            by_input, gradient.contiguous(), input_starts, mode="sum"
        )
        return weights_gradient, None, None, None, None


class Network(nn.Module):
    def __init__(self):
        super().__init__()
        self.feature_weights = nn.Parameter(
            torch.empty(qnet.INPUTS, qnet.HIDDEN).uniform_(
                -INITIAL_FEATURE_WEIGHT, INITIAL_FEATURE_WEIGHT
            )
        )
        self.feature_bias = nn.Parameter(torch.zeros(qnet.HIDDEN))
        bound = 1 / np.sqrt(2 * qnet.HIDDEN)  # a linear layer's usual start
        self.output_weights = nn.Parameter(torch.empty(2 * qnet.HIDDEN).uniform_(-bound, bound))
        self.output_bias = nn.Parameter(torch.zeros(()))

    def forward(self, inputs: Inputs):
        """The network's output (centipawns / 400) for each record of the batch."""
        table = torch.cat([self.feature_weights, self.feature_bias.unsqueeze(0)])
        accumulators = SparseLayer.apply(
            table, inputs.indices, inputs.bag_starts, inputs.by_input, inputs.input_starts
        )
        hidden = torch.nn.functional.hardtanh(accumulators, 0.0, 1.0)
        return hidden.view(len(inputs), 2 * qnet.HIDDEN) @ self.output_weights + self.output_bias

    def clip(self):
        """Keeps the parameters where quantisation represents them (run after each step)."""
        with torch.no_grad():
            self.feature_weights.clamp_(-FEATURE_LIMIT, FEATURE_LIMIT)
            self.feature_bias.clamp_(-FEATURE_LIMIT, FEATURE_LIMIT)
            self.output_weights.clamp_(-OUTPUT_WEIGHT_LIMIT, OUTPUT_WEIGHT_LIMIT)

    def quantised(self) -> qnet.QuantisedNetwork:
        return qnet.quantise(
            self.feature_weights.detach().numpy(),
            self.feature_bias.detach().numpy(),
            self.output_weights.detach().numpy(),
            self.output_bias.detach().numpy(),
        )


def targets(score, result_for_side_to_move, result_weight: float):
    """The expected result the loss aims at: the search's score blended with the game's result.

    result_weight 0 trains on the scores alone, 1 on the results alone.
    """
    return (1 - result_weight) * torch.sigmoid(score / SCORE_SCALE) + (
        result_weight * result_for_side_to_move
    )


def loss(output, inputs: Inputs, result_weight: float):
    """Mean squared error between expected results: sigmoid(predicted centipawns / K) vs target."""
    predicted = torch.sigmoid(output * (qnet.OUTPUT_SCALE / SCORE_SCALE))
    target = targets(inputs.score, inputs.result_for_side_to_move, result_weight)
    return torch.mean((predicted - target) ** 2)
