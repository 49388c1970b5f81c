"""Junctiometer for Python: I-V analysis of solar cells with the two-diode model.

The functions run the program's own code (the code of ``junctiometer-cli``):
``analyse`` gives the numbers ``junctiometer-cli analyse`` gives, ``analyse_many``
the rows of ``junctiometer-cli batch``. Keyword options are those of the command
line (``T`` is ``--temp``; see :func:`analyse`).

    >>> import junctiometer as j
    >>> v, i = j.read_text("examples/rtc-france-33C.txt")
    >>> r = j.analyse(v, i, T=306.15)
    >>> r.parameters["rs"], r.rmse, r.converged
"""

import copy
import io
import json
import math
import os
from concurrent.futures import ThreadPoolExecutor

from . import _core
from ._core import Error, __version__

__all__ = [
    "Error", "FitError", "Result", "PARAMETERS", "MODEL_IDS",
    "model_current", "analyse", "analyse_file", "analyse_many",
    "read_text", "read_document", "write_document", "Document",
    "batch_header", "frame_from_rows",
]

#: The seven parameters of the two-diode model, in the program's order.
PARAMETERS = ("isc", "rp", "is1", "n1", "is2", "n2", "rs")
#: Model names and the model function each evaluates (model_current).
MODEL_IDS = {"classic": 81, "one-diode": 81, "one-diode-rs": 83, "two-diode": 83}


class FitError(Error):
    """The fit ran but its result is not to be trusted (the iteration limit,
    a curve far from the data): the program's message, with ``result``."""

    def __init__(self, message, result):
        super().__init__(message)
        self.result = result


# ---------------------------------------------------------------------------
# Options: keyword arguments become the command line's options, which the
# program's own parser reads.

def _number(name, value):
    if isinstance(value, bool):
        raise TypeError(f"{name} must be a number, not a bool")
    try:
        x = float(value)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a number: {value!r}") from None
    # repr gives the shortest text that reads back as exactly this number.
    return repr(x)


def _integer(name, value):
    if isinstance(value, bool) or int(value) != value:
        raise TypeError(f"{name} must be a whole number: {value!r}")
    return str(int(value))


def _names(name, value):
    if isinstance(value, str):
        return value
    return ",".join(str(v) for v in value)


def _pair(name, value):
    lo, hi = value
    return f"{_number(name, lo)}:{_number(name, hi)}"


def _arguments(T=None, model=None, cells=None, fix=None, start=None, bounds=None,
               area=None, irradiance=None, weights=None, sign=None, current_scale=None,
               current_limit=None, sweep=None, points=None, v_from=None, v_to=None, mask=None, smooth=None,
               iterations=None, damping=None, tolerance=None, current_range=None,
               guess=True, settings=None, delimiter=None, skip=None, titles=None):
    args = []

    def add(option, text):
        args.extend((option, text))

    if T is not None:
        add("--temp", _number("T", T))
    if model is not None:
        add("--model", str(model))
    if cells is not None:
        add("--cells", _integer("cells", cells))
    if fix:
        add("--fix", _names("fix", fix))
    if start:
        add("--start", ",".join(f"{k}={_number(k, v)}" for k, v in dict(start).items()))
    if bounds:
        add("--bounds", ",".join(f"{k}={_pair(k, v)}" for k, v in dict(bounds).items()))
    if area is not None:
        add("--area", _number("area", area))
    if irradiance is not None:
        add("--irradiance", _number("irradiance", irradiance))
    if weights is not None:
        add("--weights", str(weights))
    if sign is not None:
        add("--sign", str(sign))
    if current_scale is not None:
        add("--current-scale", _number("current_scale", current_scale))
    if current_limit is not None:
        add("--current-limit", _number("current_limit", current_limit))
    if sweep is not None:
        add("--sweep", _integer("sweep", sweep))
    if points is not None:
        add("--points", _integer("points", points))
    if v_from is not None:
        add("--from", _number("v_from", v_from))
    if v_to is not None:
        add("--to", _number("v_to", v_to))
    if mask is not None:
        add("--mask", _pair("mask", mask))
    if smooth is not None:
        add("--smooth", _integer("smooth", smooth))
    if iterations is not None:
        add("--iterations", _integer("iterations", iterations))
    if damping is not None:
        add("--damping", _number("damping", damping))
    if tolerance is not None:
        add("--tolerance", _number("tolerance", tolerance))
    if current_range is not None:
        add("--range", _pair("current_range", current_range))
    if not guess:
        args.append("--no-guess")
    if settings is not None:
        add("--settings", os.fspath(settings))
    if delimiter is not None:
        add("--delimiter", str(delimiter))
    if skip is not None:
        add("--skip", _integer("skip", skip))
    if titles is not None:
        args.append("--titles" if titles else "--no-titles")
    return args


_IMPORT_OPTIONS = ("delimiter", "skip", "titles")


def command_line_options(**options):
    """The ``junctiometer-cli analyse`` options that the keyword options stand
    for (ValueError when the command line would refuse them)."""
    args = _arguments(**options)
    _core.check_options(args)
    return args


# ---------------------------------------------------------------------------
# Results

class Result:
    """One analysis: what ``junctiometer-cli analyse --json`` prints, as
    attributes; ``to_dict()`` gives that JSON object, ``to_series()`` the
    ``batch`` CSV row as a pandas Series."""

    def __init__(self, data, row, failure, name, area):
        self._data = data
        self._row = row
        self._area = area
        self.name = name
        #: the program's message when the fit is not to be trusted, else ""
        self.failure = failure
        fit = data["fit"]
        used = data["used"]
        self.model = data["model"]
        self.cells = data["cells"]
        self.T = fit["extra"][1]
        self.converged = data["converged"]
        self.rmse = data["rmse"]
        self.status = data["status"]
        self.warning = data["warning"]
        self.iterations = fit["iterations"]
        self.chi = fit["chi"]
        #: fitted values by name; None for a parameter the model does not have
        self.parameters = {p: (fit["params"][k] if used[k] else None)
                           for k, p in enumerate(PARAMETERS)}
        #: standard errors by name (0 for held parameters; None when unused)
        self.errors = {p: (data["errors"][k] if used[k] else None)
                       for k, p in enumerate(PARAMETERS)}
        self.ci95 = {p: (tuple(c) if c is not None else None)
                     for p, c in zip(PARAMETERS, data["ci95"])}
        self.fixed = [p for k, p in enumerate(PARAMETERS) if used[k] and not fit["free"][k]]
        self.performance = data["performance"]
        self.figures = data["figures"]
        self.is300 = data["is300"]
        self.report = data["report"]
        self.log = data["log"]

    def to_dict(self):
        """The JSON object of ``junctiometer-cli analyse --json`` (a copy)."""
        return copy.deepcopy(self._data)

    def to_row(self):
        """The ``batch`` CSV row of this analysis, as text."""
        return self._row

    def to_series(self):
        """The ``batch`` row as a pandas Series (index: the CSV header)."""
        return frame_from_rows([self._row], area=self._area).iloc[0]

    def __repr__(self):
        params = ", ".join(f"{p}={v:.6g}" for p, v in self.parameters.items() if v is not None)
        return (f"Result(model={self.model!r}, T={self.T:g}, {params}, "
                f"rmse={self.rmse:.4g}, converged={self.converged})")

    def __str__(self):
        lines = [f"Model: {self.model}, cells {self.cells:g}, T {self.T:.17g} K"]
        for p, v in self.parameters.items():
            if v is None:
                lines.append(f"  {p:4s} not used")
            elif p in self.fixed:
                lines.append(f"  {p:4s} {v:.17g}  (fixed)")
            else:
                lines.append(f"  {p:4s} {v:.17g}  +/- {self.errors[p]:.3g}")
        lines.append(f"RMSE {self.rmse:.17g} A, converged: {self.converged}")
        if self.figures:
            f = self.figures
            lines.append(f"ISC {f['isc']:.6g} A, VOC {f['voc']:.6g} V, "
                         f"PMAX {f['pmax']:.6g} W, FF {f['ff']:.4g} %")
        if self.failure:
            lines.append(self.failure)
        return "\n".join(lines)


def _result(answer, name, area, check):
    text, row, failure, ran = answer
    if not ran:
        raise Error(failure)
    result = Result(json.loads(text), row, failure, name, area)
    if failure and check:
        raise FitError(failure, result)
    return result


def analyse(v, i, *, check=True, save=None, name="", **options):
    """Analyses a characteristic given as voltages ``v`` (V) and currents ``i``
    (A), as ``junctiometer-cli analyse`` analyses a text file holding them.

    Options (``None`` leaves the program's default): ``T`` (K), ``model``
    ("one-diode-rs", "classic", "two-diode"), ``cells``, ``fix`` (names),
    ``start`` ({name: value}), ``bounds`` ({name: (lo, hi)}), ``area`` (cm2),
    ``irradiance`` (W/m2), ``weights`` ("absolute", "relative"), ``sign``
    ("keep", "flip", "auto"), ``current_scale``, ``current_limit``, ``sweep``, ``points``, ``v_from``,
    ``v_to``, ``mask`` ((from, to) V), ``smooth``, ``iterations``, ``damping``,
    ``tolerance``, ``current_range`` ((min, max) A), ``guess`` (True),
    ``settings`` (a folder). Names of parameters: isc, rp, is1, n1, is2, n2, rs.

    ``save`` names an ".ivm" file to save the fitted document in. Raises
    :class:`Error` with the program's message when the data are refused or
    the fit cannot run, and :class:`FitError` (with ``.result``) when the fit
    did not converge or lies far from the data, unless ``check=False``.
    """
    for key in _IMPORT_OPTIONS:
        if options.get(key) is not None:
            raise TypeError(f"{key} applies to files only")
    args = _arguments(**options)
    save = os.fspath(save) if save is not None else None
    return _result(_core.analyse_curve(v, i, args, name, save), name,
                   options.get("area") is not None, check)


def analyse_file(path, *, check=True, save=None, **options):
    """Analyses an ".ivm" document or a tracer's text file as
    ``junctiometer-cli analyse PATH`` does; options as :func:`analyse`, and
    for text files ``delimiter`` ("tab", "semicolon", "space"), ``skip`` and
    ``titles``."""
    path = os.fspath(path)
    args = _arguments(**options)
    save = os.fspath(save) if save is not None else None
    return _result(_core.analyse_file(path, args, path, save), path,
                   options.get("area") is not None, check)


# ---------------------------------------------------------------------------
# Many curves

def batch_header(area=False):
    """The header of the ``batch`` CSV (a list of column names)."""
    return _core.batch_header(area).split(",")


def frame_from_rows(rows, area=False):
    """A pandas DataFrame of ``batch`` CSV rows, read as ``pandas.read_csv``
    reads the command line's CSV file."""
    import pandas
    text = _core.batch_header(area) + "\n" + "".join(r + "\n" for r in rows)
    return pandas.read_csv(io.StringIO(text))


def _curve(item):
    """(v, i) of a curve: a pair of sequences, a mapping or DataFrame with
    columns "V" and "I" (else its first two columns)."""
    if hasattr(item, "columns"):
        columns = list(item.columns)
        if "V" in columns and "I" in columns:
            return item["V"].to_numpy(float), item["I"].to_numpy(float)
        return item.iloc[:, 0].to_numpy(float), item.iloc[:, 1].to_numpy(float)
    if isinstance(item, dict):
        return item["V"], item["I"]
    v, i = item
    return v, i


def _is_path(item):
    return isinstance(item, (str, bytes, os.PathLike))


def _items(items, names):
    """(name, item) pairs: a mapping's keys, the given names, a path itself,
    or the curve's position."""
    if isinstance(items, dict):
        pairs = list(items.items())
    else:
        items = list(items)
        if names is None:
            names = [os.fspath(x) if _is_path(x) else str(k) for k, x in enumerate(items)]
        names = list(names)
        if len(names) != len(items):
            raise ValueError(f"{len(names)} names for {len(items)} items")
        pairs = list(zip(names, items))
    return [(str(n), x) for n, x in pairs]


def _row(name, item, args):
    """The batch row of one file or curve (never raises for a bad file or
    curve: its message goes into the status column, as batch does)."""
    if _is_path(item):
        return _core.analyse_file(os.fspath(item), args, name, None, False)[1]
    v, i = _curve(item)
    try:
        return _core.analyse_curve(v, i, args + ["--delimiter", "tab", "--skip", "0",
                                                 "--titles"], name, None, False)[1]
    except ValueError as e:
        # Curves that cannot be read as a characteristic (v and i of different
        # lengths): the row says so, as for a refused file.
        return _core_row_of_failure(name, str(e))


def _core_row_of_failure(name, message):
    columns = len(batch_header(False))
    quoted = '"' + message.replace('"', '""') + '"'
    cells = [_csv_field(name)] + [""] * (columns - 1)
    cells[batch_header(False).index("status")] = quoted
    return ",".join(cells)


def _csv_field(text):
    if any(c in text for c in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def rows_of(pairs, args, jobs=1):
    """Batch rows of (name, file or curve) pairs, in order, on ``jobs`` threads
    (the analyses release the GIL and run in parallel)."""
    if jobs is None:
        jobs = os.cpu_count() or 1
    jobs = max(1, min(int(jobs), len(pairs) or 1))
    if jobs == 1:
        return [_row(n, x, args) for n, x in pairs]
    with ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(lambda p: _row(p[0], p[1], args), pairs))


def analyse_many(items, jobs=None, *, names=None, **options):
    """Analyses many files or curves on ``jobs`` threads (default: every core)
    and returns a pandas DataFrame with one ``batch`` row each, in order.

    ``items``: paths, curves ((v, i) pairs, or DataFrames with columns "V" and
    "I"), or a mapping of names to either. A row's ``file`` is the path, the
    mapping's key, the name given in ``names``, or the curve's position. A file
    or curve that fails has its message in ``status``; the others still run.
    Options as :func:`analyse`."""
    args = command_line_options(**options)
    pairs = _items(items, names)
    return frame_from_rows(rows_of(pairs, args, jobs), area=options.get("area") is not None)


# ---------------------------------------------------------------------------
# Files and the model

def read_text(path, *, delimiter=None, skip=None, titles=None, current_scale=None,
              current_limit=None, sweep=None, settings=None):
    """The voltages and currents of a tracer's text file, read as
    ``junctiometer-cli import`` reads it (checked as a characteristic, a
    descending sweep put in ascending order): a pair of numpy arrays."""
    args = _arguments(delimiter=delimiter, skip=skip, titles=titles,
                      current_scale=current_scale, current_limit=current_limit,
                      sweep=sweep, settings=settings)
    return _core.read_text(os.fspath(path), args)


class Document:
    """An ".ivm" document's contents: ``voltage``, ``current`` (numpy arrays),
    ``voltage_masks``/``current_masks`` (mask bytes), ``fit_voltage``,
    ``fit_current``, ``note``, ``fit`` (the fit record as ``info --json``
    gives it), ``model``, ``cells``, ``T``."""

    def __init__(self, fields):
        self.fit = json.loads(fields.pop("fit_json"))
        for key, value in fields.items():
            setattr(self, key, value)

    @property
    def parameters(self):
        return dict(zip(PARAMETERS, self.fit["params"][:7]))

    def __repr__(self):
        return (f"Document({len(self.voltage)} points, model={self.model!r}, "
                f"T={self.T:g}, note={self.note[:40]!r})")


def read_document(path):
    """Reads an ".ivm" document as File > Open does (Error with the reader's
    message for a refused file)."""
    return Document(_core.read_document(os.fspath(path)))


def write_document(path, v, i, *, T=None, cells=None, note=""):
    """Saves a new ".ivm" document holding the characteristic (checked as a
    text file's would be), with its note, temperature (K) and cells in series.
    The file is replaced only when completely written."""
    _core.write_document(os.fspath(path), v, i,
                         None if T is None else float(T),
                         None if cells is None else int(_integer("cells", cells)),
                         str(note))


def model_current(v, params, T=300.0, model="one-diode-rs", cells=1, extra=None):
    """The model current at each voltage of ``v`` (numpy array in, numpy array
    out), as ``junctiometer-cli model`` evaluates it.

    ``params``: a sequence in the order isc, rp, is1, n1, is2, n2, rs, or a
    mapping by those names (missing ones 0). ``model``: a name of
    :data:`MODEL_IDS` or a model id (7, 81, 82, 83). ``extra``: the eight extra
    data (default: a new document's, with ``T`` and ``cells``)."""
    if isinstance(params, dict):
        unknown = set(params) - set(PARAMETERS)
        if unknown:
            raise ValueError(f"unknown parameters: {sorted(unknown)}")
        params = [float(params.get(p, 0.0)) for p in PARAMETERS]
    else:
        params = [float(p) for p in params]
    if isinstance(model, str):
        if model not in MODEL_IDS:
            raise ValueError(f"model must be one of {sorted(MODEL_IDS)} or an id: {model!r}")
        model_id = MODEL_IDS[model]
        if model_id == 81:
            params = params[:4]
    else:
        model_id = int(model)
        if model_id not in (7, 81, 82, 83):
            raise ValueError(f"model id must be 7, 81, 82 or 83: {model!r}")
    if extra is None:
        if not (math.isfinite(float(T)) and int(cells) == cells and cells >= 1):
            raise ValueError("T must be finite and cells a whole number of 1 or more")
        extra = [0.0, float(T), -10.0, 10.0, 1.12, 1e-12, 1e-12, float(cells)]
    import numpy
    return _core.model_current(numpy.asarray(v, dtype=float), params, model_id,
                               [float(e) for e in extra])
