"""vorun.convert(): the command line's conversion with its options as
keywords, the same option check, progress, cancel and Ctrl-C, and an
earlier output that survives every way a conversion can end badly."""
import os
import signal
import subprocess
import sys
import threading

import h5py
import numpy
import pytest
import vorun
from conftest import convert as run_cli
from conftest import ramp

START_MS = 1765000000000


@pytest.mark.parametrize("keywords, args", [
    ({}, []),
    (dict(header=True, separator=";", time="absolute", start=1, length=1),
     ["--header", "--separator", ";", "--time", "absolute", "--start", "1", "--length", "1"]),
    (dict(decimal_comma=True, average=0.0003, min_max=True, time="datetime", time_zone="Europe/Kyiv"),
     ["--decimal-comma", "--average", "0.0003", "--min-max", "--time", "datetime", "--time-zone", "Europe/Kyiv"]),
    (dict(digits="exact", channels=[0, 2], label={2: "Vcell", 0: "Iwe"}, header=True, encoding="utf-8"),
     ["--digits", "exact", "--channels", "0,2", "--label", "2=Vcell", "--label", "0=Iwe", "--header",
      "--encoding", "utf-8"]),
])
def test_csv_is_the_command_lines(recording, tmp_path, keywords, args):
    path = recording(ramp(30001), start_ms=START_MS)
    (tmp_path / "py").mkdir()
    (tmp_path / "cli").mkdir()
    out = vorun.convert(path, output_dir=tmp_path / "py", **keywords)
    assert out == str(tmp_path / "py" / (path.stem + ".csv"))
    done = run_cli("--output-dir", tmp_path / "cli", *args, path)
    assert done.returncode == 0, done.stderr
    assert open(out, "rb").read() == (tmp_path / "cli" / (path.stem + ".csv")).read_bytes()


def test_h5_beside_the_recording(recording):
    path = recording(ramp(20001))
    out = vorun.convert(os.fsencode(path), "h5", average=0.001, start=1)
    assert out == str(path.with_suffix(".h5"))
    rows = vorun.open(path).average(0.001, start=1)
    with h5py.File(out, "r") as f:
        for name in rows.dtype.names:
            assert rows[name].tobytes() == f[name][...].tobytes()


@pytest.mark.parametrize("keywords, error, message", [
    (dict(format="xls"), vorun.OptionError, "format must be csv, xlsx, mat or h5"),
    (dict(format="xlsx", header=True), vorun.OptionError, "header applies to format csv"),
    (dict(format="h5", time="absolute"), vorun.OptionError, "time applies to format csv or xlsx"),
    (dict(min_max=True), vorun.OptionError, "min_max needs average"),
    (dict(time="datetime", separator=" "), vorun.OptionError, "separator ' ' cannot go with time datetime"),
    (dict(start=-1), vorun.OptionError, "start takes whole seconds from 0 to 10000000"),
    (dict(length=1.5), vorun.OptionError, "length takes -1 or whole seconds up to 10000000"),
    (dict(time_zone="Mars/Olympus", time="datetime"), vorun.OptionError, 'time_zone: no time zone named "Mars/Olympus"'),
    (dict(output_dir="/nonexistent/folder"), vorun.OptionError, "output_dir /nonexistent/folder is not a folder"),
    (dict(time="absolute"), vorun.OptionError, "no start time in this recording"),
    (dict(channels=[0, 5]), vorun.OptionError, "channel 5 is not in this recording; it holds 0, 1, 2"),
    (dict(header="yes"), TypeError, "header takes True or False"),
    (dict(sheets=3), TypeError, "unexpected keyword argument 'sheets'"),
])
def test_refused_options(recording, keywords, error, message):
    path = recording(ramp(100), start_ms=0)
    with pytest.raises(error) as caught:
        vorun.convert(path, **keywords)
    assert message in str(caught.value)
    assert not path.with_suffix(".csv").exists()


def test_unreadable_recording(recording):
    path = recording(ramp(10), version=5)
    with pytest.raises(vorun.FormatError) as caught:
        vorun.convert(path)
    assert caught.value.code == 1


def earlier(path, suffix=".csv"):
    out = path.with_suffix(suffix)
    out.write_bytes(b"an earlier output")
    return out


def left_in(folder):
    return sorted(p.name for p in folder.iterdir())


def test_progress_then_success(recording):
    path = recording(ramp(200001))
    calls = []
    vorun.convert(path, progress=lambda done, total: calls.append((done, total)))
    assert calls[0][0] == 0 and calls[-1] == (200001, 200001)
    assert all(a[0] <= b[0] for a, b in zip(calls, calls[1:]))


@pytest.mark.parametrize("how", ["event", "callable", "progress raises"])
def test_cancel_keeps_the_earlier_output(recording, tmp_path, how):
    path = recording(ramp(100001), name="run.vorun")
    out = earlier(path)
    stop = threading.Event()
    stop.set()
    kwargs = {"event": dict(cancel=stop), "callable": dict(cancel=lambda: True)}.get(how)
    if kwargs is None:
        def progress(done, total):
            raise ZeroDivisionError("from progress")
        with pytest.raises(ZeroDivisionError):
            vorun.convert(path, progress=progress)
    else:
        with pytest.raises(vorun.Canceled):
            vorun.convert(path, **kwargs)
    assert out.read_bytes() == b"an earlier output"
    assert left_in(tmp_path) == ["run.csv", "run.vorun"]


CHILD = """
import os, sys, vorun
# On one CPU the conversion outlasts several of the module's polls (100 ms
# apart), however fast the workers of the machine would make it.
os.sched_setaffinity(0, [min(os.sched_getaffinity(0))])
def progress(done, total):
    if done == 0:
        print("started", flush=True)
try:
    vorun.convert(sys.argv[1], "xlsx", progress=progress)
    print("finished")
except KeyboardInterrupt:
    print("interrupted")
"""


def test_ctrl_c_keeps_the_earlier_output(recording, tmp_path):
    """SIGINT while the conversion runs without the GIL, as a terminal's
    Ctrl-C: KeyboardInterrupt, the earlier workbook intact, nothing left."""
    path = recording(ramp(1200001), name="run.vorun")
    out = earlier(path, ".xlsx")
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(path)], stdout=subprocess.PIPE, text=True,
                             env=os.environ)
    assert child.stdout.readline() == "started\n"
    child.send_signal(signal.SIGINT)
    rest, _ = child.communicate(timeout=120)
    assert rest == "interrupted\n"
    assert out.read_bytes() == b"an earlier output"
    assert left_in(tmp_path) == ["run.vorun", "run.xlsx"]


def test_name_that_is_not_utf8(recording, tmp_path):
    """A name's bytes go to the core as they are, and come back as
    os.fsdecode gives them."""
    path = os.fsdecode(os.fsencode(str(recording(ramp(100)))).replace(b"r1.vorun", b"\xffrun.vorun"))
    os.rename(str(tmp_path / "r1.vorun"), path)
    assert vorun.open(path).path == path
    out = vorun.convert(os.fsencode(path))
    assert os.fsencode(out) == os.fsencode(tmp_path) + b"/\xffrun.csv" and os.path.exists(out)
