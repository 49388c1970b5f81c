"""Shared parts of the Python tests: the command line, the example, curves."""

import json
import os
import subprocess

import numpy

CLI = os.environ.get("JM_CLI", "junctiometer-cli")
EXAMPLES = os.environ.get("JM_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..",
                                                      "examples"))
EXAMPLE = os.path.join(EXAMPLES, "rtc-france-33C.txt")


def cli(*args, check=True):
    """Runs junctiometer-cli; (exit status, standard output, standard error)."""
    p = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True,
                       env=dict(os.environ, LC_ALL="C"))
    if check and p.returncode not in (0, 1):
        raise AssertionError(f"junctiometer-cli {args}: {p.returncode} {p.stderr}")
    return p.returncode, p.stdout, p.stderr


def cli_json(*args):
    status, out, err = cli(*args, "--json")
    return status, json.loads(out), err


def synthetic_curve(seed, points=40, cells=1):
    """A silicon cell's characteristic from the model with parameters that
    vary with the seed, and a little noise (in the program's sign convention:
    negative current while the cell delivers power)."""
    import junctiometer
    rng = numpy.random.default_rng(seed)
    params = {"isc": 0.76 * rng.uniform(0.8, 1.1), "rp": rng.uniform(30, 80),
              "is1": 3e-7 * rng.uniform(0.5, 2), "n1": rng.uniform(1.3, 1.6),
              "rs": rng.uniform(0.02, 0.05)}
    v = numpy.linspace(-0.2, 0.6 * cells, points)
    i = junctiometer.model_current(v, params, T=306.15, cells=cells)
    i = i + rng.normal(0, 5e-4, points)
    keep = numpy.abs(i) <= 10
    return v[keep], i[keep]


def write_curve(path, v, i):
    with open(path, "w") as f:
        f.write("V (V)\tI (A)\n")
        for a, b in zip(v, i):
            f.write(f"{a!r}\t{b!r}\n")
