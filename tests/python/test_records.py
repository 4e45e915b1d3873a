"""records(), time() and channel(): the records a conversion takes, in
place over the file, and for as long as an array of them lives."""
import csv
import re
import gc

import numpy
import pytest
import vorun
from conftest import HEADER, convert, ramp

SPECIAL = [numpy.nan, numpy.inf, -numpy.inf, -0.0, 5e-324, 1.7976931348623157e308]


def with_specials(rows):
    rows = rows.copy()
    if rows.shape[1] > 1:
        rows[3:3 + len(SPECIAL), -1] = SPECIAL
    return rows


@pytest.mark.parametrize("channels, mask", [(0, 0), (1, 0x01), (2, 0x06), (3, 0x83)])
def test_records_are_the_file_bytes(recording, channels, mask):
    path = recording(with_specials(ramp(1000, channels)), mask=mask)
    rec = vorun.open(path)
    a = rec.records()
    names = ["time"] + ["ch%d" % c for c in rec.channels]
    raw = numpy.fromfile(path, dtype=[(n, "<f8") for n in names], offset=HEADER, count=1000)
    assert a.dtype.names == tuple(names)
    assert a.tobytes() == raw.tobytes()  # NaN and -0.0 included, bit for bit
    assert not a.flags.writeable and not a.flags.owndata
    with pytest.raises(ValueError):
        a["time"][0] = 1.0
    assert rec.time().tobytes() == raw["time"].tobytes()
    for c in rec.channels:
        assert rec.channel(c).tobytes() == raw["ch%d" % c].tobytes()
    copied = rec.records(copy=True)
    assert copied.tobytes() == raw.tobytes() and copied.flags.writeable and copied.flags.owndata


def _glitched(n):
    rows = ramp(n)
    rows[n // 2, 0] = 1e9  # a time stamp past the duration ends the walk after it
    return rows


@pytest.mark.parametrize("rows, period, start, length", [
    (ramp(30001), 1, 0, -1),
    (ramp(30001), 1, 1, 1),
    (ramp(30001), 1, 2, 5),         # cut at the end of the records
    (ramp(30001), 1, 3, -1),        # the start is the duration: one record
    (ramp(10000, period=7), 7, 1, 2),  # 1428.57 records a second
    (_glitched(20001), 1, 0, -1),
])
def test_range_is_the_csv_conversions_rows(recording, tmp_path, rows, period, start, length):
    path = recording(rows, period=period)
    rec = vorun.open(path)
    a = rec.records(start=start, length=length)
    # A copy is read once and cut by the stop rule afterwards: the same records.
    assert rec.records(start=start, length=length, copy=True).tobytes() == a.tobytes()
    out = tmp_path / "csv"
    out.mkdir()
    done = convert("--digits", "exact", "--start", start, "--length", length, "--output-dir", out, path)
    assert done.returncode == 0, done.stderr
    with open(out / (path.stem + ".csv"), newline="") as f:
        lines = [[float(x) for x in row] for row in csv.reader(f)]
    # Every digit: each value reads back as the record's double.
    table = numpy.column_stack([a[n] for n in a.dtype.names])
    assert numpy.array(lines).tobytes() == table.tobytes()


def test_arrays_outlive_the_recording(recording):
    path = recording(ramp(5000))
    expected = numpy.fromfile(path, dtype="<f8", offset=HEADER, count=5000 * 4).reshape(5000, 4)
    rec = vorun.open(path)
    records, ch1 = rec.records(), rec.channel(1, length=1)
    rec.close()
    with pytest.raises(ValueError):
        rec.records()
    del rec
    view = records["ch2"][::7]  # a view of a view keeps the map too
    del records
    gc.collect()
    assert numpy.array_equal(view, expected[::7, 3])
    assert numpy.array_equal(ch1, expected[:, 2])
    with vorun.open(path) as rec:
        t = rec.time()
    assert rec.closed and numpy.array_equal(t, expected[:, 0])


@pytest.mark.parametrize("call, code, message", [
    (lambda r: r.records(start=4), 9,
     "File mapping error: the start (4 s) lies past the last record, at 0.9999 s of sample time"),
    (lambda r: r.records(length=0), 12, None),
    (lambda r: r.records(start=-1), None, "start takes whole seconds from 0 to 10000000"),
    (lambda r: r.records(length=-2), None, "length takes -1 or whole seconds up to 10000000"),
    (lambda r: r.channel(1), None, "no channel 1 in this recording (its channels: 0, 2, 5)"),
])
def test_refused_ranges_and_channels(recording, call, code, message):
    rec = vorun.open(recording(ramp(10000), mask=0x25))
    with pytest.raises(vorun.OptionError) as caught:
        call(rec)
    assert caught.value.code == code and isinstance(caught.value, ValueError)
    if message:
        assert caught.value.message == message


def test_negative_duration_leaves_no_record(recording):
    rows = ramp(10)
    rows[-1, 0] = -1.0  # the last time stamp is the duration
    with pytest.raises(vorun.OptionError) as caught:
        vorun.open(recording(rows)).records()
    assert caught.value.code == 12


def test_what_a_conversion_would_note_is_warned(recording):
    path = recording(_glitched(20001), trailing=b"\0" * 7)
    rec = vorun.open(path)
    stop = r"stopped at record 10,001 of 20,001: its time stamp \(1e\+09 s\) lies past the recording's duration \(2 s\)"
    for call in (rec.records, lambda: rec.records(copy=True), lambda: rec.average(0.0001),
                 lambda: vorun.convert(path)):
        with pytest.warns(vorun.ConversionWarning) as caught:
            call()
        notes = [str(w.message) for w in caught]
        assert len(notes) == 2 and all(n.startswith(str(path) + ": ") for n in notes)
        assert re.search(stop, notes[0]) and notes[1].endswith("7 bytes that are not a whole record; "
                                                               "it may be incomplete")
