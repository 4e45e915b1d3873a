#!/usr/bin/python3
"""Baseline of the XLSX benchmark: the same rows and sheet split as
xlsx_lxw.c, written by Python's XlsxWriter in constant_memory mode.
usage: xlsx_xlsxwriter.py RECORDING OUT.xlsx [SHEET_SIZE=100] [MAX_SHEETS=10]"""
import mmap
import struct
import sys

import xlsxwriter


def main():
    path, out = sys.argv[1], sys.argv[2]
    sheet_size = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    max_sheets = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    with open(path, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    channels = struct.unpack_from("<b", data, 8)[0]
    rs = (channels + 1) * 8
    count = (len(data) - 632) // rs
    (duration,) = struct.unpack_from("<d", data, len(data) - 120 - rs)
    wb = xlsxwriter.Workbook(out, {"constant_memory": True})
    ws = wb.add_worksheet("0s-%ds" % sheet_size)
    sheets, row, previous = 1, 0, 0.0
    fmt = "<%dd" % (channels + 1)
    for rec in struct.iter_unpack(fmt, data[512:512 + count * rs]):
        if previous > duration:
            break
        previous = rec[0]
        ws.write_row(row, 0, rec)
        row += 1
        if rec[0] > sheet_size * sheets:
            if sheets == max_sheets:
                break
            t = int(rec[0])
            ws = wb.add_worksheet("%ds-%ds" % (t, t + sheet_size))
            sheets += 1
            row = 0
    wb.close()


main()
