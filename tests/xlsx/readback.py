#!/usr/bin/python3
"""Reads a workbook with openpyxl and prints it as JSON: the sheet titles
and, per sheet, its rows as [type, value] cells. Numbers go out as
float.hex() so that they compare exactly. Any warning fails the read."""
import json
import sys
import warnings

warnings.simplefilter("error")
import openpyxl  # noqa: E402

wb = openpyxl.load_workbook(sys.argv[1])
out = {"titles": wb.sheetnames, "sheets": []}
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            if c.value is None:
                cells.append(["-", ""])
            elif c.data_type == "n":
                cells.append(["n", float(c.value).hex()])
            else:
                cells.append([c.data_type, str(c.value)])
        rows.append(cells)
    out["sheets"].append(rows)
json.dump(out, sys.stdout)
