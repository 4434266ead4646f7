#!/usr/bin/python3
"""Writes test cases for the engine's network inference: positions and their exact values.

    export_cases.py --network NET.qnet --output CASES.txt [--cases 100] DATA [DATA ...]

Each line is `<FEN> ; <centipawns>`, the value computed here in integers from the quantised
file alone (not from the float model), as the engine must compute it for the side to move.
The positions are spread evenly over the data's valid records. Needs numpy, not PyTorch.
"""

from __future__ import annotations

import argparse
import sys

import numpy as np

import qnet
import records


def cases(network: qnet.QuantisedNetwork, data: records.DataSet, count: int) -> list[str]:
    # Four times as many evenly spaced records as wanted are read, enough to pass over the
    # rare invalid one without reading the whole data set.
    wanted = np.unique(np.linspace(0, len(data) - 1, num=min(count * 4, len(data)), dtype=np.int64))
    chunk = data.gather(wanted)
    chunk = chunk[records.valid_records(chunk)][:count]
    values = qnet.evaluate(network, records.decode(chunk)[0])
    return [f"{records.fen(record)} ; {int(value)}" for record, value in zip(chunk, values)]


def main(arguments=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("data", nargs="+", help="data files to take the positions from")
    parser.add_argument("--network", required=True, help="the .qnet file")
    parser.add_argument("--output", required=True, help="the text file of cases to write")
    parser.add_argument("--cases", type=int, default=100, help="how many (default %(default)s)")
    options = parser.parse_args(arguments)
    if options.cases < 1:
        parser.error("--cases must be at least 1")
    try:
        network = qnet.read(options.network)
    except (OSError, ValueError) as error:
        print(f"cannot use {options.network}: {error}", file=sys.stderr)
        return 2
    try:
        data = records.DataSet(options.data)
    except OSError as error:
        print(f"cannot read the data: {error}", file=sys.stderr)
        return 2
    if len(data) == 0:
        print("the data files hold no complete record", file=sys.stderr)
        return 2
    lines = cases(network, data, options.cases)
    with open(options.output, "w", encoding="ascii") as out:
        out.write("".join(line + "\n" for line in lines))
    print(f"wrote {len(lines)} cases to {options.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
