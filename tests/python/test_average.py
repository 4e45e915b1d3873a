"""average() and stats(): the converter's exact averaging, the same
doubles as the HDF5 output's columns, and the figures of --stats."""
import json
import math

import h5py
import numpy
import pytest
import vorun
from conftest import convert, ramp


def awkward(n, period=1):
    """Values whose sums a naive float average gets wrong, and NaN, inf."""
    rows = ramp(n, period=period)
    rows[::3, 1] = 1e16
    rows[1::3, 1] = 1.0
    rows[2::3, 1] = -1e16
    rows[100, 2] = numpy.nan
    rows[205, 3] = numpy.inf
    return rows


@pytest.mark.parametrize("seconds, min_max, start, length, period", [
    (0.001, False, 0, -1, 1),
    (0.0003, True, 0, -1, 1),   # three records a row, the last row shorter
    (0.05, True, 1, 2, 1),
    (0.0007, True, 1, 3, 7),    # one record a row at 1428.57 Hz
    (0.5, False, 0, -1, 7),
])
def test_average_is_the_hdf5_columns_bit_for_bit(recording, tmp_path, seconds, min_max, start, length, period):
    path = recording(awkward(30001, period), period=period)
    rows = vorun.open(path).average(seconds, min_max=min_max, start=start, length=length)
    args = ["--format", "h5", "--average", seconds, "--start", start, "--length", length, "--output-dir", tmp_path]
    done = convert(*args, *(["--min-max"] if min_max else []), path)
    assert done.returncode == 0, done.stderr
    with h5py.File(tmp_path / (path.stem + ".h5"), "r") as f:
        names = [n for n in rows.dtype.names]
        assert sorted(names) == sorted(f.keys())
        for name in names:
            column = f[name][...]
            assert column.size == rows.size
            assert rows[name].tobytes() == column.astype("<f8").tobytes(), name


@pytest.mark.parametrize("seconds", [0, -1, float("nan"), 1e8])
def test_refused_interval(recording, seconds):
    with pytest.raises(vorun.OptionError):
        vorun.open(recording(ramp(100))).average(seconds)


@pytest.mark.parametrize("start, length", [(0, -1), (1, 1)])
def test_stats_are_the_json_figures(recording, start, length):
    path = recording(awkward(30001))
    figures = vorun.open(path).stats(start=start, length=length)
    done = convert("--stats", "--json", "--start", start, "--length", length, path)
    assert done.returncode == 0, done.stderr
    expected = json.loads(done.stdout)["files"][0]["stats"]
    # JSON has no NaN or infinities: null stands for them.
    shown = [{k: None if isinstance(v, float) and not math.isfinite(v) else v for k, v in f.items()}
             for f in figures]
    assert shown == expected
    assert [f["channel"] for f in figures] == [0, 1, 2] and "charge_uc" in figures[0]
