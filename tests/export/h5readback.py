#!/usr/bin/python3
"""Reads a MAT (7.3) or HDF5 output with h5py and prints it as JSON: each
column's shape, class and attributes, its values as the hex of their raw
little-endian bytes (so they compare bit for bit), and the facts (the root
group's attributes, or the fields of the struct "info"), normalized so that
both formats print alike: numbers as float.hex(), texts as str."""
import json
import sys

import h5py
import numpy


def text(v):
    if isinstance(v, bytes):
        return v.decode("utf-8")
    return str(v)


def plain(v):
    """An attribute's value as JSON."""
    if isinstance(v, numpy.ndarray):
        return [plain(x) for x in v.tolist()]
    if isinstance(v, (bytes, str)):
        return text(v)
    if isinstance(v, (int, numpy.integer)):
        return int(v)
    if isinstance(v, (float, numpy.floating)):
        return float(v).hex()
    return repr(v)


def matlab_field(ds):
    """A field of a MATLAB struct: char arrays (UTF-16 code units, stored
    transposed) as text, one str per row; doubles as float.hex() lists."""
    cls = text(ds.attrs.get("MATLAB_class", b""))
    data = ds[()]
    if ds.attrs.get("MATLAB_empty", 0):  # the data holds the dimensions
        shape = [int(d) for d in numpy.asarray(data).ravel()]
        return {"class": cls, "shape": shape, "text" if cls == "char" else "values": []}
    if cls == "char":
        rows = numpy.asarray(data).T  # back to MATLAB's rows x columns
        out = ["".join(chr(c) for c in row).rstrip(" ") for row in rows]
        return {"class": cls, "shape": list(rows.shape), "text": out}
    values = numpy.asarray(data, dtype="<f8").T.ravel()
    return {"class": cls, "shape": list(numpy.asarray(data).T.shape),
            "values": [float(x).hex() for x in values]}


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        head = f.read(128)
    out = {"userblock": head[:116].decode("latin-1").rstrip(" \0"), "columns": {}, "facts": {},
           "info": None}
    with h5py.File(path, "r") as h:
        out["userblockSize"] = h.userblock_size
        out["facts"] = {k: plain(v) for k, v in h.attrs.items()}
        for name, obj in h.items():
            if isinstance(obj, h5py.Group):
                if name == "info":
                    out["info"] = {"class": text(obj.attrs.get("MATLAB_class", b"")),
                                   "fields": [b"".join(f).decode() for f in obj.attrs["MATLAB_fields"]],
                                   "values": {k: matlab_field(v) for k, v in obj.items()}}
                else:
                    out["columns"][name] = {"group": True}
                continue
            shape = list(obj.shape)
            raw = numpy.asarray(obj[()])
            if raw.dtype != numpy.dtype("<f8") or obj.attrs.get("MATLAB_empty", 0):
                out["columns"][name] = {"shape": shape, "dtype": str(raw.dtype),
                                        "attrs": {k: plain(v) for k, v in obj.attrs.items()},
                                        "hex": ""}
                continue
            out["columns"][name] = {
                "shape": shape,
                "dtype": str(raw.dtype),
                "attrs": {k: plain(v) for k, v in obj.attrs.items()},
                "chunks": list(obj.chunks) if obj.chunks else None,
                "maxshape": [m if m is not None else -1 for m in obj.maxshape],
                "filters": [f for f in ("shuffle", "compression") if getattr(obj, f)],
                "hex": raw.ravel().tobytes().hex(),
            }
    json.dump(out, sys.stdout)


main()
