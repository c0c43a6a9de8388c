#!/usr/bin/python3
"""Prints the cells of a spreadsheet file, read without the office that wrote it.

Usage: sheet_dump.py FILE [PROFILE_DIR]

xlsx and ods are read with zipfile and xml.etree, csv with the csv module; an xls is first
converted to csv by soffice in its own profile (PROFILE_DIR). One line "sheet NAME" per sheet,
then one line per non-empty cell: NAME!COLUMN,ROW=VALUE (0-based), a number as Python's repr
of the float, a text as s:TEXT, an error cell as e:CODE.
"""
import csv
import os
import pathlib
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET


def out(sheet, column, row, value):
    if isinstance(value, float):
        print(f"{sheet}!{column},{row}={value!r}")
    else:
        print(f"{sheet}!{column},{row}={value}")


def xlsx(path):
    m = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    r = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
    z = zipfile.ZipFile(path)
    targets = {rel.get("Id"): rel.get("Target")
               for rel in ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))}
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).iter(m + "si"):
            shared.append("".join(t.text or "" for t in si.iter(m + "t")))
    for sheet in ET.fromstring(z.read("xl/workbook.xml")).iter(m + "sheet"):
        name = sheet.get("name")
        print(f"sheet {name}")
        target = targets[sheet.get(r + "id")].lstrip("/")
        if not target.startswith("xl/"):
            target = "xl/" + target
        for c in ET.fromstring(z.read(target)).iter(m + "c"):
            ref = c.get("r")
            letters = "".join(ch for ch in ref if ch.isalpha())
            column = 0
            for ch in letters:
                column = column * 26 + ord(ch) - ord("A") + 1
            row = int("".join(ch for ch in ref if ch.isdigit())) - 1
            kind, v = c.get("t"), c.find(m + "v")
            if kind == "s":
                out(name, column - 1, row, "s:" + shared[int(v.text)])
            elif kind == "inlineStr":
                out(name, column - 1, row, "s:" + "".join(t.text or "" for t in c.iter(m + "t")))
            elif kind == "str":
                out(name, column - 1, row, "s:" + (v.text or ""))
            elif kind == "e":
                out(name, column - 1, row, "e:" + (v.text if v is not None else ""))
            elif v is not None:
                out(name, column - 1, row, float(v.text))


def ods(path):
    t = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    o = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
    x = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    for table in root.iter(t + "table"):
        name = table.get(t + "name")
        print(f"sheet {name}")
        row = 0
        for tr in table.iter(t + "table-row"):
            rows = int(tr.get(t + "number-rows-repeated", "1"))
            column = 0
            for tc in tr:
                if tc.tag not in (t + "table-cell", t + "covered-table-cell"):
                    continue
                columns = int(tc.get(t + "number-columns-repeated", "1"))
                kind = tc.get(o + "value-type")
                if kind is not None:
                    for k in range(rows):
                        for j in range(columns):
                            if kind == "float":
                                out(name, column + j, row + k, float(tc.get(o + "value")))
                            else:
                                text = "\n".join("".join(p.itertext()) for p in tc.iter(x + "p"))
                                out(name, column + j, row + k, "s:" + text)
                column += columns
            row += rows


def csv_file(path, name):
    print(f"sheet {name}")
    with open(path, newline="", encoding="utf-8") as f:
        for row, record in enumerate(csv.reader(f)):
            for column, text in enumerate(record):
                if text == "":
                    continue
                try:
                    out(name, column, row, float(text))
                except ValueError:
                    out(name, column, row, "s:" + text)


def xls(path, profile):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["soffice", "-env:UserInstallation=" + pathlib.Path(profile).as_uri(),
                        "--headless", "--norestore", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", folder,
                        path], check=True, timeout=180, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        csv_file(os.path.join(folder, pathlib.Path(path).stem + ".csv"), "xls")


def main():
    path = sys.argv[1]
    ext = pathlib.Path(path).suffix.lower()
    if ext == ".xlsx":
        xlsx(path)
    elif ext == ".ods":
        ods(path)
    elif ext == ".csv":
        csv_file(path, "csv")
    elif ext == ".xls":
        xls(path, sys.argv[2])
    else:
        sys.exit("unknown extension " + ext)


main()
