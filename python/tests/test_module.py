"""The module against the command line: the same numbers, the same messages."""

import io
import json
import locale
import os
import re
import tempfile
import unittest

import numpy
import pandas

import junctiometer as j
from support import EXAMPLE, cli, cli_json, synthetic_curve, write_curve


def without_log(d):
    return {k: v for k, v in d.items() if k != "log"}


def clockless(d):
    """The result with the clock times of its log lines blanked: two runs may
    fall on either side of a second."""
    d = dict(d)
    if isinstance(d.get("log"), list):
        d["log"] = [re.sub(r"^\[\d\d:\d\d:\d\d\] ", "[hh:mm:ss] ", line) for line in d["log"]]
    return d


class ModelCurrentTest(unittest.TestCase):
    def test_equals_the_model_command(self):
        v = numpy.array([-0.2, 0.0, 0.3, 0.5, 0.57, 0.6])
        cases = [  # (model, params as the command takes them, extra)
            (83, [0.76, 50, 3e-7, 1.5, 0, 2, 0.036], [0, 306.15, -10, 10, 1.12, 0, 0, 1]),
            (83, [0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036], [0, 306, -10, 10, 1.12, 0, 0, 36]),
            (82, [0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036], [0, 306, -10, 10, 1.12, 0, 0, 0]),
            (81, [0.76, 50, 3e-7, 1.5], [0, 300, -10, 10, 1.12, 0, 0, 0]),
            (7, [1, 2, 3], [0, 300, -10, 10, 1.12, 0, 0, 0]),
        ]
        for model, params, extra in cases:
            with self.subTest(model=model, params=params):
                got = j.model_current(v, params, model=model, extra=extra)
                _, want, _ = cli_json("model", "--id", model, "--params",
                                      ",".join(map(repr, params)), "--extra",
                                      ",".join(map(repr, map(float, extra))), *v)
                self.assertIsInstance(got, numpy.ndarray)
                self.assertEqual(got.tolist(), want["currents"])

    def test_names_temperature_and_cells(self):
        v = numpy.linspace(0, 21, 8)
        params = {"isc": 0.76, "rp": 1800, "is1": 3e-7, "n1": 1.48, "rs": 1.3}
        got = j.model_current(v, params, T=306.15, model="one-diode-rs", cells=36)
        _, want, _ = cli_json("model", "--id", 83, "--params", "0.76,1800,3e-7,1.48,0,0,1.3",
                              "--extra", "0,306.15", "--cells", 36, *v)
        self.assertEqual(got.tolist(), want["currents"])
        classic = j.model_current(v[:3], params, model="classic")
        _, want, _ = cli_json("model", "--id", 81, "--params", "0.76,1800,3e-7,1.48", *v[:3])
        self.assertEqual(classic.tolist(), want["currents"])

    def test_refused_arguments(self):
        for kwargs in ({"model": "three-diode"}, {"model": 12}, {"params": {"rsh": 1}},
                       {"params": [0] * 9}, {"extra": [0] * 7}, {"cells": 0.5}):
            with self.subTest(**{k: str(v) for k, v in kwargs.items()}):
                args = dict(v=[0.1], params=[0.76, 50, 3e-7, 1.5])
                args.update(kwargs)
                with self.assertRaises(ValueError):
                    j.model_current(**args)
        with self.assertRaises(ValueError):
            j.model_current(numpy.zeros((2, 2)), [0.76, 50, 3e-7, 1.5])


class AnalyseTest(unittest.TestCase):
    """analyse and analyse_file give what `junctiometer-cli analyse --json` prints."""

    CASES = [  # (keyword options, the command line's options)
        ({"T": 306.15}, ["--temp", "306.15"]),
        ({"T": 306.15, "model": "classic"}, ["--temp", "306.15", "--model", "classic"]),
        ({"T": 306.15, "model": "two-diode", "bounds": {"n1": (1, 2), "n2": (1, 3)}},
         ["--temp", "306.15", "--model", "two-diode", "--bounds", "n1=1:2,n2=1:3"]),
        ({"T": 306.15, "fix": ["rs"], "start": {"rs": 0.0364}, "area": 25.52,
          "irradiance": 1000},
         ["--temp", "306.15", "--fix", "rs", "--start", "rs=0.0364", "--area", "25.52",
          "--irradiance", "1000"]),
        ({"T": 306.15, "weights": "relative", "v_from": -0.1, "v_to": 0.55, "points": 64},
         ["--temp", "306.15", "--weights", "relative", "--from", "-0.1", "--to", "0.55",
          "--points", "64"]),
        ({"T": 306.15, "mask": (-0.1, 0.58), "smooth": 1, "iterations": 200},
         ["--temp", "306.15", "--mask", "-0.1:0.58", "--smooth", "1", "--iterations", "200"]),
    ]

    def test_file_equals_the_command_line(self):
        for options, args in self.CASES:
            with self.subTest(args=args):
                status, want, _ = cli_json("analyse", EXAMPLE, *args)
                self.assertEqual(status, 0)
                got = j.analyse_file(EXAMPLE, **options)
                self.assertEqual(clockless(got.to_dict()), clockless(want))

    def test_arrays_equal_the_command_line(self):
        v, i = j.read_text(EXAMPLE)
        for options, args in self.CASES:
            with self.subTest(args=args):
                _, want, _ = cli_json("analyse", EXAMPLE, *args)
                got = j.analyse(v, i, **options)
                self.assertEqual(without_log(got.to_dict()), without_log(want))
                self.assertEqual(got.rmse, want["rmse"])
                self.assertEqual(got.converged, want["converged"])
                self.assertEqual(got.figures, want["figures"])
                for k, p in enumerate(j.PARAMETERS):
                    if want["used"][k]:
                        self.assertEqual(got.parameters[p], want["fit"]["params"][k])
                        self.assertEqual(got.errors[p], want["errors"][k])
                    else:
                        self.assertIsNone(got.parameters[p])

    def test_pandas_row_is_the_batch_row(self):
        with tempfile.TemporaryDirectory() as tmp:
            csv = os.path.join(tmp, "out.csv")
            cli("batch", EXAMPLE, "--temp", "306.15", "--area", "25.52", "--quiet",
                "--csv", csv)
            want = pandas.read_csv(csv).iloc[0]
        got = j.analyse_file(EXAMPLE, T=306.15, area=25.52).to_series()
        pandas.testing.assert_series_equal(got, want)
        self.assertIn("efficiency (%)", got.index)

    def test_document_round_trip_and_save(self):
        v, i = j.read_text(EXAMPLE)
        with tempfile.TemporaryDirectory() as tmp:
            doc = os.path.join(tmp, "cell.ivm")
            fitted = os.path.join(tmp, "fitted.ivm")
            j.write_document(doc, v, i, T=306.15, cells=2, note="RTC France, 33 °C")
            d = j.read_document(doc)
            self.assertEqual(d.voltage.tolist(), v.tolist())
            self.assertEqual(d.current.tolist(), i.tolist())
            self.assertEqual((d.T, d.cells, d.note), (306.15, 2.0, "RTC France, 33 °C"))
            _, info, _ = cli_json("info", doc)
            self.assertEqual(d.fit, info["fitRecord"])
            self.assertEqual(d.note, info["note"])

            # The document analysed equals the command line's analysis of it,
            # and the saved fit is what the command line's -o saves.
            _, want, _ = cli_json("analyse", doc, "-o", os.path.join(tmp, "cli.ivm"))
            got = j.analyse_file(doc, save=fitted)
            self.assertEqual(clockless(got.to_dict()), clockless(want))
            self.assertEqual(got.cells, 2)
            saved = j.read_document(fitted)
            self.assertEqual(saved.fit, cli_json("info", os.path.join(tmp, "cli.ivm"))[1]
                             ["fitRecord"])
            self.assertEqual(saved.fit_current.size, want["fit"]["points"])

    def test_result_prints_its_numbers(self):
        r = j.analyse_file(EXAMPLE, T=306.15, model="classic")
        text = str(r)
        self.assertIn(f"n1   {r.parameters['n1']:.17g}  +/- ", text)
        self.assertIn("rs   not used", text)
        self.assertIn("converged=True", repr(r))


class ErrorTest(unittest.TestCase):
    """Failures raise with the command line's message (its standard error)."""

    def test_refused_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            not_iv = os.path.join(tmp, "bad.txt")
            with open(not_iv, "w") as f:
                f.write("V\tI\n0.1\t0.2\n0.05\t0.3\n0.2\t0.1\n")
            fake = os.path.join(tmp, "fake.ivm")
            with open(fake, "w") as f:
                f.write("not a document\n")
            for path in (os.path.join(tmp, "missing.txt"), not_iv, fake, tmp):
                with self.subTest(path=os.path.basename(path)):
                    status, _, message = cli("analyse", path)
                    self.assertEqual(status, 1)
                    with self.assertRaises(j.Error) as e:
                        j.analyse_file(path)
                    self.assertEqual(str(e.exception), message.rstrip("\n"))
                    self.assertIsInstance(e.exception, RuntimeError)
            with self.assertRaises(j.Error) as e:
                j.read_document(fake)
            self.assertEqual(str(e.exception), cli("info", fake)[2].rstrip("\n"))
            with self.assertRaises(j.Error) as e:
                j.read_text(not_iv)
            self.assertEqual(str(e.exception), cli("import", not_iv)[2].rstrip("\n"))
            with self.assertRaises(j.Error) as e:
                j.read_text(os.path.join(tmp, "missing.txt"))
            self.assertEqual(str(e.exception), "Cannot open file.")

    def test_refused_curves(self):
        v, i = j.read_text(EXAMPLE)
        with tempfile.TemporaryDirectory() as tmp:
            swapped = v.copy()
            swapped[[3, 4]] = swapped[[4, 3]]
            for name, (vv, ii) in {"not increasing": (swapped, i),
                                   "current above the import limit": (v, i * 1e5),
                                   "nan": (numpy.where(v > 0.3, numpy.nan, v), i)}.items():
                with self.subTest(name):
                    path = os.path.join(tmp, "c.txt")
                    write_curve(path, vv, ii)
                    message = cli("analyse", path)[2].rstrip("\n")
                    with self.assertRaises(j.Error) as e:
                        j.analyse(vv, ii)
                    self.assertEqual(str(e.exception), message)
        with self.assertRaises(ValueError):
            j.analyse(v, i[:-1])
        with self.assertRaises(j.Error):
            j.write_document(os.path.join(tempfile.gettempdir(), "x.ivm"), v, i * 1e5)

    def test_usage_errors_are_value_errors_with_the_command_lines_words(self):
        cases = [  # (keyword options, the command line's options)
            ({"model": "three-diode"}, ["--model", "three-diode"]),
            ({"fix": ["rsh"]}, ["--fix", "rsh"]),
            ({"bounds": {"n1": (2, 1)}}, ["--bounds", "n1=2.0:1.0"]),
            ({"cells": 0}, ["--cells", "0"]),
            ({"area": -1}, ["--area", "-1.0"]),
            ({"T": float("nan")}, ["--temp", "nan"]),
            ({"weights": "squared"}, ["--weights", "squared"]),
        ]
        for options, args in cases:
            with self.subTest(args=args):
                status, _, err = cli("analyse", EXAMPLE, *args, check=False)
                self.assertEqual(status, 2)
                with self.assertRaises(ValueError) as e:
                    j.analyse_file(EXAMPLE, **options)
                self.assertIn(str(e.exception), err)
                with self.assertRaises(ValueError):
                    j.analyse_many([EXAMPLE], **options)
        with self.assertRaises(TypeError):
            j.analyse_file(EXAMPLE, temperature=300)
        with self.assertRaises(TypeError):
            j.analyse([0, 1], [0, 1], delimiter="tab")
        with self.assertRaises(ValueError):
            j.analyse_file(EXAMPLE, save="fit.txt")
        with self.assertRaises(ValueError):
            j.write_document("doc.txt", [0, 1], [0, 1])

    def test_a_fit_that_did_not_converge(self):
        status, want, message = cli_json("analyse", EXAMPLE, "--iterations", "10",
                                          "--model", "two-diode", "--no-guess")
        self.assertEqual(status, 1)
        self.assertFalse(want["converged"])
        with self.assertRaises(j.FitError) as e:
            j.analyse_file(EXAMPLE, iterations=10, model="two-diode", guess=False)
        self.assertEqual(str(e.exception), message.rstrip("\n"))
        self.assertEqual(clockless(e.exception.result.to_dict()), clockless(want))
        r = j.analyse_file(EXAMPLE, iterations=10, model="two-diode", guess=False, check=False)
        self.assertEqual(r.failure, message.rstrip("\n"))
        self.assertFalse(r.converged)


class ReadTextTest(unittest.TestCase):
    def test_options_equal_the_import_command(self):
        # A descending sweep, semicolons, a line before the titles.
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "tracer.csv")
            with open(path, "w") as f:
                f.write("tracer 7\nV;I\n0.6;-0.01\n0.3;-0.7\n0;-0.76\n")
            v, i = j.read_text(path, delimiter="semicolon", skip=1)
            self.assertEqual(v.tolist(), [0, 0.3, 0.6])
            self.assertEqual(i.tolist(), [-0.76, -0.7, -0.01])
            _, want, _ = cli_json("import", path, "--delimiter", "semicolon", "--skip", 1)
            self.assertEqual(v.tolist(), want["data"][0]["values"])
            self.assertEqual(i.tolist(), want["data"][1]["values"])

            milliamperes = os.path.join(tmp, "ma.txt")
            with open(milliamperes, "w") as f:
                f.write("0\t-760\n0.3\t-700\n0.6\t-10\n")
            v, i = j.read_text(milliamperes, titles=False, current_scale=1e-3)
            self.assertEqual(i.tolist(), [-760 * 1e-3, -700 * 1e-3, -10 * 1e-3])
            with self.assertRaises(j.Error) as e:
                j.read_text(milliamperes, titles=False, current_limit=10)
            self.assertEqual(str(e.exception),
                             cli("import", milliamperes, "--no-titles",
                                 "--current-limit", 10)[2].rstrip("\n"))


class LocaleTest(unittest.TestCase):
    def test_a_german_locale_changes_nothing(self):
        want = j.analyse_file(EXAMPLE, T=306.15).to_dict()
        old = locale.setlocale(locale.LC_ALL)
        try:
            locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")
        except locale.Error:
            self.skipTest("the de_DE.UTF-8 locale is not installed")
        try:
            self.assertEqual(clockless(j.analyse_file(EXAMPLE, T=306.15).to_dict()), clockless(want))
            v, i = j.read_text(EXAMPLE)
            self.assertEqual(without_log(j.analyse(v, i, T=306.15).to_dict()),
                             without_log(want))
        finally:
            locale.setlocale(locale.LC_ALL, old)


class ManyTest(unittest.TestCase):
    """analyse_many gives the rows of `junctiometer-cli batch`, on any number of
    threads."""

    def test_files_equal_the_batch_csv(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = []
            for k in range(6):
                p = os.path.join(tmp, f"cell{k}.txt")
                write_curve(p, *synthetic_curve(k))
                paths.append(p)
            paths.insert(2, os.path.join(tmp, "missing.txt"))
            csv = os.path.join(tmp, "batch.csv")
            cli("batch", *paths, "--temp", "306.15", "--area", "25", "--jobs", "2", "--quiet",
                "--csv", csv)
            want = pandas.read_csv(csv)
            for jobs in (1, 3):
                with self.subTest(jobs=jobs):
                    got = j.analyse_many(paths, jobs=jobs, T=306.15, area=25)
                    pandas.testing.assert_frame_equal(got, want)
            self.assertEqual(want["status"][2], "Cannot open file.")

    def test_curves_and_their_names(self):
        curves = [synthetic_curve(k) for k in range(4)]
        frame = pandas.DataFrame({"V": curves[3][0], "I": curves[3][1]})
        got = j.analyse_many({"a": curves[0], "b": curves[1], "c": frame}, jobs=2, T=306.15)
        self.assertEqual(got["file"].tolist(), ["a", "b", "c"])
        for name, (v, i) in zip("ab", curves):
            pandas.testing.assert_series_equal(
                got[got["file"] == name].iloc[0].drop("file"),
                j.analyse(v, i, T=306.15, name=name).to_series().drop("file"),
                check_names=False)
        by_position = j.analyse_many(curves[:2] + [(curves[2][0], curves[2][1][:-1])],
                                     jobs=2, T=306.15)
        self.assertEqual(by_position["file"].tolist(), [0, 1, 2])
        self.assertIn("same length", by_position["status"][2])
        self.assertTrue(by_position["converged"][:2].all())


if __name__ == "__main__":
    unittest.main()
