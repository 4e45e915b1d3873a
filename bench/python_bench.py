#!/usr/bin/python3
"""The Python module against what a Python user does without it, on one
recording, warm cache: channel 1 summed from vorun.open().records() (a map
of the file), from records(copy=True), from numpy.fromfile, from a
conversion to HDF5 read back by h5py, and from a conversion to CSV read
back by pandas. Prints the median of RUNS runs of each and the ratios.
usage: python_bench.py RECORDING VORUN_CONVERT WORK_DIR RUNS"""
import os
import statistics
import subprocess
import sys
import time

import h5py
import numpy
import pandas
import vorun

path, convert, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
name = os.path.splitext(os.path.basename(path))[0]


def with_vorun():
    return float(vorun.open(path).records()["ch1"].sum())


def with_vorun_copy():
    return float(vorun.open(path).records(copy=True)["ch1"].sum())


def with_fromfile():
    header = numpy.fromfile(path, dtype=numpy.uint8, count=512)
    names = ["time"] + ["ch%d" % c for c in range(8) if header[9] & (1 << c)]
    size = os.path.getsize(path)
    count = (size - 632) // (8 * len(names))
    records = numpy.fromfile(path, dtype=[(n, "<f8") for n in names], offset=512, count=count)
    return float(records["ch1"].sum())


def with_h5py():
    subprocess.run([convert, "--quiet", "--format", "h5", "--output-dir", work, path], check=True)
    with h5py.File(os.path.join(work, name + ".h5"), "r") as f:
        return float(f["ch1"][:].sum())


def with_pandas():
    subprocess.run([convert, "--quiet", "--output-dir", work, path], check=True)
    table = pandas.read_csv(os.path.join(work, name + ".csv"), header=None, skipinitialspace=True)
    return float(table[2].sum())


def median_seconds(fn):
    fn()  # warm-up: the recording in the page cache
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


sums = {}
results = {}
for label, fn in [("vorun records()", with_vorun), ("vorun copy=True", with_vorun_copy),
                  ("numpy.fromfile", with_fromfile), ("convert + h5py", with_h5py),
                  ("convert + pandas", with_pandas)]:
    results[label] = median_seconds(fn)
    sums[label] = fn()
    print("%-18s %8.3f s   sum %.6g" % (label, results[label], sums[label]))

# The CSV holds four decimals: its sum differs in the last digits only.
exact = [sums[k] for k in ("vorun records()", "vorun copy=True", "numpy.fromfile", "convert + h5py")]
assert len(set(exact)) == 1, sums
ours = results["vorun records()"]
print("records() / numpy.fromfile %.2fx   copy=True / numpy.fromfile %.2fx   "
      "convert + h5py / records() %.1fx   convert + pandas / records() %.1fx   (medians of %d)"
      % (ours / results["numpy.fromfile"], results["vorun copy=True"] / results["numpy.fromfile"],
         results["convert + h5py"] / ours, results["convert + pandas"] / ours, runs))
