"""vorun.open: the summary as attributes, and an error for every header the
converter refuses."""
import datetime
import json
import os
import struct
import subprocess
import sys

import pytest
import vorun
from conftest import HEADER, TAIL, convert, ramp, write_recording

START_MS = 1765000000123


@pytest.mark.parametrize("kwargs, expected", [
    (dict(version=2, start_ms=START_MS),
     dict(version=2, start_time=datetime.datetime(2025, 12, 6, 5, 46, 40, 123000, tzinfo=datetime.timezone.utc),
          channels=[0, 1, 2], units=["µA", "V", "V"])),
    # Versions 0 and 1 carry no start time, whatever bytes 504..511 hold.
    (dict(version=1, start_ms=START_MS), dict(version=1, start_time=None)),
    (dict(version=0), dict(version=0, start_time=None)),
    (dict(version=2, start_ms=0), dict(start_time=None)),
    (dict(mask=0x83), dict(channel_count=3, channels=[0, 1, 7], units=["µA", "V", "V"])),
    (dict(period=7), dict(sample_period=7e-4, sample_rate=10000 / 7)),
])
def test_summary_attributes(recording, kwargs, expected):
    period = kwargs.get("period", 1)
    rec = vorun.open(recording(ramp(101, period=period), **kwargs))
    want = dict(channel_count=3, duration=100 * (period * 1e-4), record_count=101, trailing_bytes=0,
                sample_period=1e-4, sample_rate=10000.0)
    want.update(expected)
    for name, value in want.items():
        assert getattr(rec, name) == value, name


def test_cut_recording_counts_whole_records(recording):
    path = recording(ramp(50, channels=1), trailing=b"\x01" * 13)
    rec = vorun.open(os.fsencode(path))  # bytes and PathLike are paths too
    assert (rec.record_count, rec.trailing_bytes, rec.duration) == (50, 13, 49e-4)
    assert str(path) in repr(rec)
    assert "may be incomplete" in str(rec)


def _header(**fields):
    """Patches of the header's fields."""
    layout = {"version": (0, "<i"), "channels": (8, "<b"), "mask": (9, "<B"), "period": (10, "<h")}
    return [(layout[k][0], struct.pack(layout[k][1], v)) for k, v in fields.items()]


@pytest.mark.parametrize("patch, code, message", [
    (_header(version=3), 1, "Wrong file version"),
    (_header(version=-1), 1, "Wrong file version"),
    (_header(channels=4, mask=0x0f), 11, "Wrong number of channels"),
    (_header(channels=-1), 11, "Wrong number of channels"),
    (_header(mask=0x03), 11, "Wrong number of channels"),  # 3 channels, 2 bits
    (_header(period=0), 10, "Internal file error: the sample period is 0"),
    (_header(period=-5), 10, "Internal file error: the sample period is -5"),
])
def test_refused_header(recording, patch, code, message):
    path = recording(ramp(10), header=patch)
    with pytest.raises(vorun.FormatError) as caught:
        vorun.open(path)
    e = caught.value
    assert isinstance(e, vorun.Error) and isinstance(e, OSError) and isinstance(e, ValueError)
    assert (e.code, e.message, e.path) == (code, message, str(path))
    assert str(e) == "%s: %s" % (path, message)


def test_file_shorter_than_its_header(tmp_path):
    path = tmp_path / "short.vorun"
    path.write_bytes(bytes(HEADER - 1))
    with pytest.raises(vorun.FormatError) as caught:
        vorun.open(path)
    assert caught.value.code == 9
    assert caught.value.message.endswith("the file holds 511 bytes, less than a recording's 512-byte header")


@pytest.mark.parametrize("name", ["missing.vorun", "."])
def test_unreadable_path(tmp_path, name):
    with pytest.raises(vorun.Error) as caught:
        vorun.open(tmp_path / name)
    e = caught.value
    assert not isinstance(e, ValueError)
    assert (e.code, e.message) == (2, "Can't open file")


def test_ten_gigabyte_recording_opens_in_constant_memory(tmp_path):
    """A sparse file of 10 GB: open() and a one-second range read what they
    need, not the file; the peak memory of a child doing it stays that of a
    child that only imports the module."""
    path = tmp_path / "huge.vorun"
    size = 632 + ((10 << 30) // 32) * 32
    write_recording(path, ramp(1))
    with open(path, "r+b") as f:
        f.truncate(size)
        # The last record: its time stamp is the duration.
        f.seek(size - TAIL - 32)
        f.write(struct.pack("<4d", 1e6, 0, 0, 0))
    probe = ("import resource, sys, vorun\n"
             "if sys.argv[2] == 'open':\n"
             "    r = vorun.open(sys.argv[1])\n"
             "    assert r.record_count == (%d - 632) // 32 and r.duration == 1e6\n"
             "    start = (r.record_count - 1) // 10000\n"
             "    a = r.records(start=start)\n"
             "    assert a.size == r.record_count - start * 10000 and a['time'][-1] == 1e6\n"
             "    assert r.records(length=1).size == 10000\n"
             "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n" % size)

    def peak(what):
        out = subprocess.run([sys.executable, "-c", probe, str(path), what], capture_output=True, text=True,
                             check=True, env=os.environ)
        return int(out.stdout)

    assert peak("open") - peak("import") < 16 * 1024  # KiB


def test_attributes_are_the_json_summary(recording):
    """The module and vorun-convert --json name the summary alike and say
    the same of it."""
    path = recording(ramp(2001, period=7), mask=0x83, start_ms=START_MS, trailing=b"\0" * 9)
    done = convert("--info", "--json", path)
    assert done.returncode == 0, done.stderr
    summary = json.loads(done.stdout)["files"][0]["summary"]
    rec = vorun.open(path)
    for name, value in summary.items():
        if name == "start_time":
            assert rec.start_time.isoformat(timespec="milliseconds") == value.replace("Z", "+00:00")
        else:
            assert getattr(rec, name) == value, name
