#!/usr/bin/python3
"""Decodes the fit records of an xdf container (.fmo) with struct alone, independently of the
program's readers, and prints one line of key=value pairs per record.

Usage: fmo_decode.py FILE
"""
import struct
import sys

DIRECTORY = 120
HEADER_ENTRIES = 113
DIR_EXTENSION = 26
FIT_RECORD = 22


def entries(data):
    """(type, aux, offset) of the slots in the header's directory (a group written by the tests
    fits there; continuation blocks are not followed)."""
    out = []
    for i in range(HEADER_ENTRIES):
        kind, aux, offset = struct.unpack_from("<HHI", data, DIRECTORY + 8 * i)
        if kind in (0, DIR_EXTENSION):
            break
        out.append((kind, aux, offset))
    return out


def text(raw):
    return raw.split(b"\0", 1)[0].decode("utf-8", "replace")


def decode(data, aux, offset):
    size = struct.unpack_from("<I", data, offset)[0]
    r = data[offset + 4: offset + 4 + size]
    f = {"aux": aux, "size": size}
    model_id, = struct.unpack_from("<h", r, 0)
    count, = struct.unpack_from("<h", r, 302)
    f["model"] = model_id
    f["count"] = count
    if 0 < count <= 30:
        f["flags"] = ",".join(str(v) for v in struct.unpack_from("<%dh" % count, r, 2))
        f["values"] = ",".join("%.17g" % v for v in struct.unpack_from("<%dd" % count, r, 62))
    f["comment"] = text(r[304:384])
    f["entry"], = struct.unpack_from("<h", r, 384)
    f["template"] = text(r[386:898])
    f["ranges"] = ",".join(str(v) for v in struct.unpack_from("<6i", r, 898))
    f["zero"] = int(not any(r[922:1640]))
    f["window"], f["set"], f["simmode"], f["lower"], f["upper"] = struct.unpack_from("<iiidd", r, 1640)
    (f["weightmode"], f["arrays"], f["display"], f["plot"], f["rangepos"], f["state"],
     f["offset"], f["version"], f["userfunc"], f["hasset"], f["hasweights"], f["curves"],
     f["hasdiagram"]) = struct.unpack_from("<hhhhIiihhhhhh", r, 1668)
    return f


def main():
    data = open(sys.argv[1], "rb").read()
    for kind, aux, offset in entries(data):
        if kind == FIT_RECORD:
            f = decode(data, aux, offset)
            print(" ".join("%s=%s" % (k, f[k]) for k in f))


if __name__ == "__main__":
    main()
