"""Analyses on a Dask cluster (``dask.distributed``).

    >>> from dask.distributed import Client
    >>> from junctiometer.cluster import analyse_on_cluster
    >>> client = Client("tcp://scheduler:8786")      # or Client(LocalCluster(...))
    >>> frame = analyse_on_cluster(client, paths, T=306.15, area=243.36)

The files or curves are cut into chunks, each chunk analysed by one task on a
worker (which needs ``junctiometer`` importable, and the files at the same
paths), and the rows gathered in order into one pandas DataFrame: the rows of
``junctiometer-cli batch`` with the same options, and of :func:`analyse_many`.
"""

import math

import junctiometer


def _analyse_chunk(pairs, args):
    """The batch rows of one chunk of (name, file or curve) pairs."""
    return junctiometer.rows_of(pairs, args, jobs=1)


def chunks_of(pairs, chunk_size):
    return [pairs[k:k + chunk_size] for k in range(0, len(pairs), chunk_size)]


def analyse_on_cluster(client, items, *, names=None, chunk_size=None, **options):
    """Maps the files or curves of ``items`` (as :func:`junctiometer.analyse_many`
    takes them) onto the workers of ``client`` and returns the DataFrame of
    their batch rows, in the order of ``items``.

    ``chunk_size``: items per task (default: about four tasks per worker
    thread, at most 500 items each). Options as :func:`junctiometer.analyse`;
    they are checked here, before anything is sent."""
    args = junctiometer.command_line_options(**options)
    pairs = junctiometer._items(items, names)
    area = options.get("area") is not None
    if not pairs:
        return junctiometer.frame_from_rows([], area=area)
    if chunk_size is None:
        threads = max(1, sum(client.nthreads().values()))
        chunk_size = min(500, max(1, math.ceil(len(pairs) / (4 * threads))))
    if int(chunk_size) < 1:
        raise ValueError("chunk_size must be 1 or more")
    futures = client.map(_analyse_chunk, chunks_of(pairs, int(chunk_size)), args=args,
                         pure=False)
    rows = [row for chunk in client.gather(futures) for row in chunk]
    return junctiometer.frame_from_rows(rows, area=area)
