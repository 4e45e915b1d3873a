"""Shared by the module's tests: recordings written byte by byte (the
layout of a .vorun file, independent of the module under test) and the
command-line converter that the arrays are checked against."""
import os
import struct
import subprocess

import numpy
import pytest

HEADER = 512
TAIL = 120


def write_recording(path, rows, version=2, channels=None, mask=None, period=1, start_ms=0,
                    trailing=b"", header=None):
    """rows: time stamp and values per record (any 2-D array-like).
    header: (offset, bytes) patches applied last."""
    rows = numpy.asarray(rows, dtype="<f8")
    if channels is None:
        channels = rows.shape[1] - 1
    if mask is None:
        mask = (1 << channels) - 1
    block = bytearray(HEADER)
    struct.pack_into("<iibBh", block, 0, version, 0, channels, mask, period)
    struct.pack_into("<q", block, 504, start_ms)
    for offset, data in header or ():
        block[offset:offset + len(data)] = data
    path.write_bytes(bytes(block) + rows.tobytes() + trailing + bytes(TAIL))
    return path


def ramp(n, channels=3, period=1):
    """n records at the period from 0 s, values of a few magnitudes."""
    i = numpy.arange(n, dtype=numpy.float64)
    columns = [i * (period * 1e-4)]
    for k in range(channels):
        columns.append(numpy.sin(i * 0.01 * (k + 1)) * 10.0 ** (2 * k - 3) + k / 3.0)
    return numpy.column_stack(columns)


def convert(*args):
    """Runs vorun-convert; returns the completed process."""
    exe = os.environ.get("VORUN_CONVERT", "vorun-convert")
    return subprocess.run([exe, "--quiet", *map(str, args)], capture_output=True, text=True, check=False)


@pytest.fixture
def recording(tmp_path):
    """recording(rows, name=..., **header) -> path of a new recording."""
    count = [0]

    def make(rows, name=None, **kwargs):
        count[0] += 1
        return write_recording(tmp_path / (name or "r%d.vorun" % count[0]), rows, **kwargs)

    return make
