#!/usr/bin/python3
"""What a Python user writes to turn a recording into HDF5 or MAT: the
records read whole with numpy.fromfile, then h5py or scipy.io.savemat.
h5z: h5py with its gzip filter (compression="gzip", its default level).
usage: columns_peers.py h5|h5z|mat RECORDING OUTPUT"""
import sys

import numpy

kind, path, out = sys.argv[1:4]
header = numpy.fromfile(path, dtype=numpy.uint8, count=512)
channels = int(header[8])
columns = channels + 1
raw = numpy.fromfile(path, dtype="<f8", offset=512)
records = (raw.size - 120 // 8) // columns
table = raw[: records * columns].reshape(records, columns)
names = ["time"] + ["ch%d" % c for c in range(8) if header[9] & (1 << c)]
data = {name: numpy.ascontiguousarray(table[:, k]) for k, name in enumerate(names)}
if kind in ("h5", "h5z"):
    import h5py

    with h5py.File(out, "w") as f:
        for name, column in data.items():
            if kind == "h5z":
                f.create_dataset(name, data=column, compression="gzip")
            else:
                f.create_dataset(name, data=column)
else:
    import scipy.io

    scipy.io.savemat(out, data, do_compression=False)
