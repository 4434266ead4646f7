"""The float network the trainer fits, its loss, and its quantisation into a .qnet file.

acc_p = W1 x_p + b1 for each perspective p (one 768x256 layer both share), h_p = clamp(acc_p,
0, 1), out = W2 . concat(h_side_to_move, h_other) + b2; out * 400 is the centipawn score.
"""

from __future__ import annotations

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


class Network(nn.Module):
    def __init__(self):
        super().__init__()
        self.features = nn.EmbeddingBag(qnet.INPUTS, qnet.HIDDEN, mode="sum")
        self.feature_bias = nn.Parameter(torch.zeros(qnet.HIDDEN))
        self.output = nn.Linear(2 * qnet.HIDDEN, 1)
        # About 30 inputs are on at once: weights of +-0.1 start the accumulators near the
        # clamp's working range instead of saturating it (EmbeddingBag starts at N(0, 1)).
        with torch.no_grad():
            self.features.weight.uniform_(-0.1, 0.1)

    def forward(self, stm_indices, other_indices, offsets):
        """The network's output (centipawns / 400) for each record of a batch.

        Both perspectives go through the shared layer in one call: the side not to move's
        bags follow the side to move's, their offsets shifted past the first list.
        """
        records = offsets.numel() - 1
        indices = torch.cat([stm_indices, other_indices])
        bag_starts = torch.cat([offsets[:-1], offsets[:-1] + stm_indices.numel()])
        accumulators = self.features(indices, bag_starts) + self.feature_bias
        hidden = accumulators.clamp(0.0, 1.0)
        both = torch.cat([hidden[:records], hidden[records:]], dim=1)
        return self.output(both).squeeze(1)

    def clip(self):
        """Keeps the parameters where quantisation represents them (run after each step)."""
        with torch.no_grad():
            self.features.weight.clamp_(-FEATURE_LIMIT, FEATURE_LIMIT)
            self.feature_bias.clamp_(-FEATURE_LIMIT, FEATURE_LIMIT)
            self.output.weight.clamp_(-OUTPUT_WEIGHT_LIMIT, OUTPUT_WEIGHT_LIMIT)

    def quantised(self) -> qnet.QuantisedNetwork:
        return qnet.quantise(
            self.features.weight.detach().numpy(),
            self.feature_bias.detach().numpy(),
            self.output.weight.detach().numpy(),
            self.output.bias.detach().numpy(),
        )


def targets(score, result_for_side_to_move, result_weight: float):
    """The expected result the loss aims at: the search's score blended with the game's result.

    result_weight 0 trains on the scores alone, 1 on the results alone.
    """
    return (1 - result_weight) * torch.sigmoid(score / SCORE_SCALE) + (
        result_weight * result_for_side_to_move
    )


def loss(output, target):
    """Mean squared error between expected results: sigmoid(predicted centipawns / K) vs target."""
    predicted = torch.sigmoid(output * (qnet.OUTPUT_SCALE / SCORE_SCALE))
    return torch.mean((predicted - target) ** 2)


def tensors(batch):
    """A records.Batch as the torch tensors forward and targets take (sharing numpy's memory)."""
    return (
        torch.from_numpy(batch.stm_indices),
        torch.from_numpy(batch.other_indices),
        torch.from_numpy(batch.offsets),
        torch.from_numpy(np.ascontiguousarray(batch.score)),
        torch.from_numpy(np.ascontiguousarray(batch.result_for_side_to_move, dtype=np.float32)),
    )
