#!/usr/bin/env python3
"""Analyses a folder of I-V curves, writes one CSV row per curve and plots the
efficiency and the series resistance over time.

    python3 examples/analyse_folder.py FOLDER [--area CM2] [--temp K] [--out DIR]
    python3 examples/analyse_folder.py --demo          # makes a folder of curves first

Each curve is a tracer's text file (voltage, tab, current in A; a titles row);
its date comes from a name such as "2024-05-17.txt" (else from the file's
modification time). Writes OUT/results.csv (the rows of `junctiometer-cli batch`
with a "time" column) and OUT/trend.png. Runs without a display (Agg).
"""

import argparse
import datetime
import os
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy  # noqa: E402
import pandas  # noqa: E402

import junctiometer as j  # noqa: E402


def demo_folder(folder, days=60):
    """A cell traced once a day while its series resistance grows and its
    photocurrent fades a little."""
    os.makedirs(folder, exist_ok=True)
    rng = numpy.random.default_rng(7)
    v = numpy.linspace(-0.2, 0.6, 40)
    start = datetime.date(2024, 5, 1)
    for day in range(days):
        params = {"isc": 0.76 * (1 - 0.001 * day), "rp": 50, "is1": 3.1e-7, "n1": 1.48,
                  "rs": 0.036 * (1 + 0.01 * day)}
        i = j.model_current(v, params, T=306.15) + rng.normal(0, 4e-4, v.size)
        with open(os.path.join(folder, f"{start + datetime.timedelta(days=day)}.txt"), "w") as f:
            f.write("V (V)\tI (A)\n")
            f.writelines(f"{a!r}\t{b!r}\n" for a, b in zip(v, i))
    return folder


def time_of(path):
    name = os.path.splitext(os.path.basename(path))[0]
    try:
        return pandas.Timestamp(datetime.date.fromisoformat(name))
    except ValueError:
        return pandas.Timestamp(os.path.getmtime(path), unit="s")


def main(argv=None):
    parser = argparse.ArgumentParser(description="Efficiency and RS of a folder of curves")
    parser.add_argument("folder", nargs="?")
    parser.add_argument("--demo", action="store_true", help="make a folder of curves first")
    parser.add_argument("--area", type=float, default=25.52, help="cell area (cm2)")
    parser.add_argument("--temp", type=float, default=306.15, help="cell temperature (K)")
    parser.add_argument("--out", default="out", help="folder for results.csv and trend.png")
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    folder = args.folder or (demo_folder(os.path.join(args.out, "curves")) if args.demo else None)
    if folder is None:
        parser.error("give a FOLDER or --demo")

    paths = sorted(os.path.join(folder, f) for f in os.listdir(folder)
                   if f.endswith((".txt", ".dat", ".csv", ".ivm")))
    rows = j.analyse_many(paths, jobs=os.cpu_count(), T=args.temp, area=args.area)
    rows.insert(1, "time", [time_of(p) for p in paths])
    csv = os.path.join(args.out, "results.csv")
    rows.to_csv(csv, index=False)

    good = rows[rows["converged"] == True].sort_values("time")  # noqa: E712
    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(8, 6))
    top.plot(good["time"], good["efficiency (%)"], "o-")
    top.set_ylabel("efficiency (%)")
    bottom.plot(good["time"], good["RS (Ohm)"] * 1000, "o-", color="tab:red")
    bottom.set_ylabel("RS (mOhm)")
    bottom.set_xlabel("date")
    fig.autofmt_xdate()
    fig.suptitle(f"{len(good)} of {len(rows)} curves fitted")
    png = os.path.join(args.out, "trend.png")
    fig.savefig(png, dpi=100)
    print(f"{len(rows)} curves, {len(good)} fitted: {csv}, {png}")
    return 0 if len(good) else 1


if __name__ == "__main__":
    sys.exit(main())
