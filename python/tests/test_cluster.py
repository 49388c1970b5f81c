"""The Dask path: a local cluster of two worker processes gives the rows of
`junctiometer-cli batch`, in order."""

import os
import tempfile
import unittest

import pandas
from dask.distributed import Client, LocalCluster

import junctiometer as j
from junctiometer.cluster import analyse_on_cluster
from support import EXAMPLE, cli, synthetic_curve, write_curve


class ClusterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                   host="127.0.0.1", dashboard_address=None)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def test_files_give_the_batch_rows(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = [EXAMPLE]
            for k in range(9):
                p = os.path.join(tmp, f"string{k}.txt")
                write_curve(p, *synthetic_curve(k))
                paths.append(p)
            paths.insert(4, os.path.join(tmp, "missing.txt"))
            for options, args in [({"T": 306.15}, ["--temp", "306.15"]),
                                  ({"T": 306.15, "model": "two-diode", "area": 25.5},
                                   ["--temp", "306.15", "--model", "two-diode", "--area",
                                    "25.5"])]:
                with self.subTest(args=args):
                    csv = os.path.join(tmp, "batch.csv")
                    cli("batch", *paths, *args, "--quiet", "--csv", csv)
                    want = pandas.read_csv(csv)
                    # Small chunks, so that both workers take part.
                    got = analyse_on_cluster(self.client, paths, chunk_size=3, **options)
                    pandas.testing.assert_frame_equal(got, want)
                    self.assertEqual(got["status"][4], "Cannot open file.")
            ran_on = self.client.run(lambda: os.getpid())
            self.assertEqual(len(set(ran_on.values())), 2)

    def test_curves_equal_analyse_many(self):
        curves = {f"inverter-{k}": synthetic_curve(100 + k) for k in range(12)}
        got = analyse_on_cluster(self.client, curves, T=306.15)
        want = j.analyse_many(curves, jobs=1, T=306.15)
        pandas.testing.assert_frame_equal(got, want)
        self.assertEqual(got["file"].tolist(), list(curves))
        self.assertTrue(got["converged"].all())

    def test_options_are_checked_before_sending(self):
        with self.assertRaises(ValueError) as e:
            analyse_on_cluster(self.client, [EXAMPLE], model="three-diode")
        self.assertIn("--model must be one-diode-rs, classic or two-diode", str(e.exception))
        with self.assertRaises(ValueError):
            analyse_on_cluster(self.client, [EXAMPLE], chunk_size=0)
        empty = analyse_on_cluster(self.client, [])
        self.assertEqual(list(empty.columns), j.batch_header())
        self.assertEqual(len(empty), 0)


if __name__ == "__main__":
    unittest.main()
