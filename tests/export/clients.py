#!/usr/bin/python3
"""Reads an output back as the users' own tools do and prints it as JSON:
rows of [kind, value] cells, numbers as float.hex() so that they compare
exactly, date-times as ISO text to the microsecond.

  clients.py xlsx FILE          the first sheet, through openpyxl
  clients.py pandas FILE DATES  read_csv(sep=';', decimal=','), with the
                                first column parsed as dates when DATES is 1
  clients.py pandas-default FILE [PRECISION]  read_csv with its defaults
  (the pandas modes take read_csv's float_precision as a last argument)
  clients.py xarray FILE        xarray.open_dataset(engine="h5netcdf")

openpyxl turns a date cell's serial number into a datetime rounded to the
millisecond; the same serial is converted here to the microsecond instead,
so that what the cell holds is compared, not openpyxl's rounding. Whether a
cell is a date is still openpyxl's own decision (from its number format)."""
import datetime
import json
import sys
import warnings

warnings.simplefilter("error")


def xlsx(path):
    import openpyxl
    import openpyxl.worksheet._reader as reader
    from openpyxl.utils.datetime import WINDOWS_EPOCH

    rounded = reader.from_excel

    def precise(value, epoch=WINDOWS_EPOCH, timedelta=False):
        if timedelta or epoch != WINDOWS_EPOCH or value < 61:
            return rounded(value, epoch, timedelta)
        return epoch + datetime.timedelta(days=value)

    reader.from_excel = precise
    ws = openpyxl.load_workbook(path).worksheets[0]
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            if c.value is None:
                cells.append(["-", ""])
            elif c.is_date:
                cells.append(["d", c.value.strftime("%Y-%m-%dT%H:%M:%S.%f"), c.number_format])
            elif c.data_type == "n":
                cells.append(["n", float(c.value).hex()])
            else:
                cells.append([c.data_type, str(c.value)])
        rows.append(cells)
    return rows


def pandas(path, dates, precision=None):
    import pandas as pd

    # The header is Latin-1 while its captions fit (the micro sign).
    df = pd.read_csv(path, sep=";", decimal=",", encoding="latin-1", parse_dates=[0] if dates else False,
                     float_precision=precision)
    rows = [[["s", str(name)] for name in df.columns]]
    for record in df.itertuples(index=False):
        cells = []
        for v in record:
            if isinstance(v, pd.Timestamp):
                if v.nanosecond:
                    cells.append(["?", str(v)])
                else:
                    cells.append(["d", v.strftime("%Y-%m-%dT%H:%M:%S.%f")])
            elif isinstance(v, float):
                cells.append(["n", v.hex()])
            else:
                cells.append(["?", repr(v)])
        rows.append(cells)
    return rows


def pandas_default(path, precision=None):
    """read_csv with every option at its default (but the float converter
    when given): the names as read, the values as float.hex()."""
    import pandas as pd

    df = pd.read_csv(path, float_precision=precision)
    rows = [[["s", str(name)] for name in df.columns]]
    for record in df.itertuples(index=False):
        rows.append([["n", float(v).hex()] if isinstance(v, float) else ["?", repr(v)] for v in record])
    return rows


def xarray_open(path):
    """The dataset as xarray opens it without options: its dimensions, its
    coordinates, and each variable's dimensions, attributes and values."""
    import xarray

    ds = xarray.open_dataset(path, engine="h5netcdf")
    out = {"dims": {k: int(v) for k, v in ds.sizes.items()}, "coords": sorted(ds.coords), "vars": {}}
    for name, v in list(ds.data_vars.items()) + list(ds.coords.items()):
        out["vars"][name] = {"dims": list(v.dims), "attrs": {k: str(a) for k, a in v.attrs.items()},
                             "values": [float(x).hex() for x in v.values]}
    return [out]


if __name__ == "__main__":
    if sys.argv[1] == "xlsx":
        out = xlsx(sys.argv[2])
    elif sys.argv[1] == "pandas-default":
        out = pandas_default(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    elif sys.argv[1] == "xarray":
        out = xarray_open(sys.argv[2])
    else:
        out = pandas(sys.argv[2], sys.argv[3] == "1", sys.argv[4] if len(sys.argv) > 4 else None)
    json.dump(out, sys.stdout)
