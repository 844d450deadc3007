#!/usr/bin/env python3
"""Plays a few levels as the models of people and checks their win rates against the rates the
level recipe intends (tools/make_levels.py, intended()).

Usage: check_balance.py BLAZERUN [LEVELS] [SEEDS]   (default levels 0,12,24; 3 seeds)

Each level is played with --balance as casual, average and skilled, SEEDS runs each. A rate
passes when it lies within TOLERANCE of the intended one: with three runs a level's rate moves in
steps of a third, so the tolerance is one run in three plus a little. Exit status 0 when every
rate passes, 1 when one does not, 2 when the report cannot be run.
"""
import csv
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_levels import intended  # noqa: E402

TOLERANCE = 0.4
PLAYERS = ("casual", "average", "skilled")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    game = sys.argv[1]
    levels = [int(x) for x in (sys.argv[2] if len(sys.argv) > 2 else "0,12,24").split(",")]
    seeds = sys.argv[3] if len(sys.argv) > 3 else "3"
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for level in levels:
            out = os.path.join(tmp, f"level{level}")
            run = subprocess.run([game, "--balance", out, "--levels", f"{level}-{level}", "--players",
                                  ",".join(PLAYERS), "--seeds", seeds, "--jobs", "4"],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print(f"level {level}: the balance report failed ({run.returncode}): {run.stderr.strip()}")
                return 2
            want = intended(level)
            for row in csv.DictReader(open(out + ".csv")):
                player = row["player"]
                got, target = float(row["win_rate"]), want[player]
                ok = abs(got - target) <= TOLERANCE
                failures += not ok
                print(f"level {level} as {player}: won {row['wins']} of {int(row['wins']) + int(row['fails'])}, "
                      f"rate {got:.2f}, intended {target:.2f} +- {TOLERANCE}: {'ok' if ok else 'OFF THE CURVE'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
