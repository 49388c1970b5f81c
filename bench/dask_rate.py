#!/usr/bin/env python3
"""The rate of analyses through Dask: 10,000 curves on a local cluster of one
worker process, then of two, and the ratio of the rates (a measurement, not a
test). Run with the module importable, e.g.

    PYTHONPATH=build/python python3 bench/dask_rate.py [--curves N] [--workers 1,2]

The curves are silicon cells from the model with parameters varied curve by
curve and a little noise, 40 points each, fitted with one diode and RS."""

import argparse
import time

import numpy
from dask.distributed import Client, LocalCluster

import junctiometer as j
from junctiometer.cluster import analyse_on_cluster


def curves(count):
    rng = numpy.random.default_rng(1)
    v = numpy.linspace(-0.2, 0.6, 40)
    out = {}
    for k in range(count):
        params = {"isc": 0.76 * rng.uniform(0.8, 1.1), "rp": rng.uniform(30, 80),
                  "is1": 3e-7 * rng.uniform(0.5, 2), "n1": rng.uniform(1.3, 1.6),
                  "rs": rng.uniform(0.02, 0.05)}
        i = j.model_current(v, params, T=306.15) + rng.normal(0, 5e-4, v.size)
        out[f"curve-{k}"] = (v, i)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--curves", type=int, default=10000)
    parser.add_argument("--workers", default="1,2")
    args = parser.parse_args()
    data = curves(args.curves)
    rates = {}
    frames = {}
    for workers in [int(w) for w in args.workers.split(",")]:
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address=None) as cluster, \
                Client(cluster) as client:
            analyse_on_cluster(client, dict(list(data.items())[:50]), T=306.15)  # warm up
            start = time.perf_counter()
            frames[workers] = analyse_on_cluster(client, data, T=306.15)
            seconds = time.perf_counter() - start
        rates[workers] = args.curves / seconds
        converged = int(frames[workers]["converged"].sum())
        print(f"{workers} worker(s): {args.curves} curves in {seconds:.2f} s, "
              f"{rates[workers]:.0f} curves/s, {converged} converged")
    base = min(rates)
    for workers, rate in rates.items():
        if workers != base:
            print(f"rate with {workers} workers / rate with {base}: {rate / rates[base]:.2f}")
    first = frames[base]
    for workers, frame in frames.items():
        if not frame.equals(first):
            print(f"rows with {workers} workers differ from those with {base}!")


if __name__ == "__main__":
    main()
