#!/usr/bin/python3
# Bridge between Orvalis and the office suite's spreadsheet: Orvalis starts this script and sends
# one JSON request a line on stdin; each gets one reply line on stdout: "R" + the result as JSON,
# or "E" + the error text as a JSON string. The office runs on a private pipe (no TCP port) with a
# profile in the folder ORVALIS_OFFICE_PROFILE names (Orvalis makes it; else a temporary one),
# and ends with this script (end of stdin or "quit"). The profile keeps documents off the
# network: links to pictures, objects and data outside the file are not fetched.
#
# A reply is at most ORVALIS_BRIDGE_MAX_REPLY bytes (32 MiB without it): a larger one is refused
# with an error, and a range's cell values are fetched from the office a block of rows at a time,
# so that neither the office nor this script holds much more than that.
#
# Requests: {"op": "create", "progid": ...}; {"op": "call" | "get" | "put", "h": handle,
# "n": name, "a": [arguments]}; {"op": "quit"}; any request may carry "rel": [handles to forget].
# Values: JSON null/true/false/integers/numbers/texts/lists, and {"t": kind, ...} for the typed
# rest: "o" object handle, "null", "i2", "r4", "cy", "date", "ui1", "err", "a1" (list with a lower
# bound), "a2" (2-D array with bounds and counts, row by row). Replies give a list of equal rows
# of numbers and texts (a range's cell values) as "d2": the counts, the cells row by row as
# base64 of little-endian doubles where each text cell holds the marker TEXT_CELL, and the texts
# in their order ("s").
#
# "Bridge_GetStruct" on any object makes the named struct, its fields set from the pairs of names
# and values after the struct's name; "Bridge_CallSeconds" answers the time
# the previous method call spent in the office, "Bridge_ReplySeconds" the time its reply took to
# encode and write.

import array
import binascii
import fcntl
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import uuid
from itertools import chain

import uno

START_TIMEOUT = 55.0
# A quiet NaN with a payload of its own: the bit pattern of a text cell in "d2".
TEXT_CELL = struct.unpack("<d", struct.pack("<Q", 0x7FF80000000000A5))[0]
NAN = float("nan")
# Packed bytes encoded and written at a time (a multiple of 3: the base64 pieces join up).
PIECE = 3 << 18
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)
LITTLE = sys.byteorder == "little"
FLOATS = {float}
CELL_TYPES = {float, str}
SERVICE_MANAGER = "com.sun.star.servicemanager"
MAX_REPLY = 32 << 20
# Cells fetched at a time: the first block, then at most, grown while their texts are short.
FIRST_BLOCK = 4096
LARGEST_BLOCK = 65536
# Content providers that serve files, packages and the office's own folders; every other one
# (http, https, WebDAV, ftp, CMIS, the desktop's file systems) reaches the network.
LOCAL_PROVIDERS = {
    "", "com.sun.star.ucb.HierarchyContentProvider", "com.sun.star.ucb.FileContentProvider",
    "com.sun.star.help.XMLHelp", "com.sun.star.ucb.PackageContentProvider",
    "com.sun.star.ucb.ExpandContentProvider", "com.sun.star.ucb.TransientDocumentsContentProvider",
    "com.sun.star.ucb.ExtensionContentProvider", "com.sun.star.ucb.ImageContentProvider"}
# Those of the office's packages, in case its registry cannot be read.
NETWORK_PROVIDERS = ("Provider3", "Provider4", "Provider4a", "Provider6", "Provider12",
                     "Provider12a", "Provider12b", "Provider43")
PROVIDER_DATA = ("/org.openoffice.ucb.Configuration/ContentProviders/"
                 "org.openoffice.ucb.Configuration:ContentProvidersDataPrimaryKeys['Local']/"
                 "SecondaryKeys/org.openoffice.ucb.Configuration:"
                 "ContentProvidersDataSecondaryKeys['Office']/ProviderData")
PROVIDER_NODE = re.compile(r'<node oor:name="(Provider[^"]*)"[^>]*>\s*<prop oor:name="ServiceName">'
                           r'\s*<value(?:/>|>([^<]*)</value>)')


class BridgeError(Exception):
    pass


def max_reply():
    try:
        value = int(os.environ.get("ORVALIS_BRIDGE_MAX_REPLY", ""))
    except ValueError:
        return MAX_REPLY
    return value if value > 0 else MAX_REPLY


def too_much(limit):
    return BridgeError("Zu viele Datenwerte gefunden: die Antwort der Tabellenkalkulation wäre "
                       "größer als %d MB." % max(1, limit >> 20))


def network_providers(program):
    """Names of the office's content providers that reach the network, from its registry."""
    names = set(NETWORK_PROVIDERS)
    registry = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(program))),
                            "share", "registry")
    try:
        files = [os.path.join(registry, f) for f in os.listdir(registry) if f.endswith(".xcd")]
    except OSError:
        return sorted(names)
    for path in files:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (OSError, UnicodeDecodeError):
            continue
        for name, service in PROVIDER_NODE.findall(text):
            if service.strip() not in LOCAL_PROVIDERS:
                names.add(name)
    return sorted(names)


def write_profile_settings(profile, program):
    """Settings of the private profile: no macros, no link updates, and no content provider
    that reaches the network (a document's linked pictures and objects would be fetched while
    it loads, whatever the load's own settings say)."""
    items = []

    def prop(path, name, value):
        items.append('<item oor:path="%s"><prop oor:name="%s" oor:op="fuse"><value>%s</value>'
                     '</prop></item>' % (path, name, value))

    prop("/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "3")
    prop("/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "true")
    prop("/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", "true")
    prop("/org.openoffice.Office.Calc/Content/Update", "Link", "1")  # never
    for name in network_providers(program):
        items.append('<item oor:path="%s"><node oor:name="%s" oor:op="remove"/></item>'
                     % (PROVIDER_DATA, name))
    user = os.path.join(profile, "user")
    os.makedirs(user, exist_ok=True)
    with open(os.path.join(user, "registrymodifications.xcu"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<oor:items '
                'xmlns:oor="http://openoffice.org/2001/registry" '
                'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n')
        f.write("\n".join(items))
        f.write("\n</oor:items>\n")


class Entry:
    __slots__ = ("obj", "methods", "props")

    def __init__(self, obj):
        self.obj = obj
        self.methods = None
        self.props = None


class Bridge:
    def __init__(self):
        self.office = None
        self.profile = None
        self.ctx = None
        self.smgr = None
        self.introspection = None
        self.is_headless = False
        self.table = {}
        self.next_handle = 1
        self.call_seconds = 0.0
        self.reply_seconds = 0.0
        self.called = 0.0
        self.timing = False  # the reply of a method call is timed
        self.max_reply = max_reply()

    # ---- the office ----

    def office_program(self):
        found = shutil.which("soffice")
        if found:
            return found
        for candidate in ("/usr/lib/libreoffice/program/soffice", "/opt/libreoffice/program/soffice"):
            if os.access(candidate, os.X_OK):
                return candidate
        raise BridgeError("Das Programm soffice ist nicht installiert.")

    def headless(self):
        # Orvalis decides (ORVALIS_OFFICE_HEADLESS "1" or "0"); without a word, headless is safe.
        return os.environ.get("ORVALIS_OFFICE_HEADLESS", "1") != "0"

    def start(self):
        if self.smgr is not None:
            return
        program = self.office_program()
        self.profile = os.environ.get("ORVALIS_OFFICE_PROFILE") or tempfile.mkdtemp(
            prefix="orvalis-office-")
        write_profile_settings(self.profile, program)
        pipe = "orvalis-" + uuid.uuid4().hex
        self.is_headless = self.headless()
        args = [program, "--norestore", "--nologo", "--nodefault", "--nolockcheck",
                "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
                "--accept=pipe,name=%s;urp;" % pipe,
                "--headless" if self.is_headless else "--invisible"]
        self.office = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            try:
                self.ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                code = self.office.poll()
                if code is not None:
                    raise BridgeError("Die Tabellenkalkulation hat sich beim Start beendet (Code %d)." % code)
                if time.monotonic() > deadline:
                    raise BridgeError("Die Tabellenkalkulation startet nicht (keine Verbindung nach %d s)."
                                      % START_TIMEOUT)
                time.sleep(0.1)
        self.smgr = self.ctx.ServiceManager
        # The introspection of this process: the office's own would answer every member's name
        # through the pipe (half a second for a sheet's 300 members), this one reads the same
        # types here.
        self.introspection = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.beans.Introspection", local)

    def stop(self):
        if self.smgr is not None:
            try:
                desktop = self.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
                desktop.terminate()
            except Exception:
                pass
        self.smgr = None
        self.ctx = None
        self.table.clear()
        if self.office is not None:
            try:
                self.office.wait(10)
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(self.office.pid, signal.SIGKILL)
            except OSError:
                pass
            self.office = None
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    # ---- objects and names ----

    def register(self, obj):
        handle = self.next_handle
        self.next_handle += 1
        self.table[handle] = Entry(obj)
        return handle

    def entry(self, handle):
        found = self.table.get(handle)
        if found is None:
            raise BridgeError("Unbekannte Objektreferenz %s." % handle)
        return found

    def members(self, entry):
        if entry.methods is None:
            access = self.introspection.inspect(entry.obj)
            entry.methods = {m.Name.lower(): m.Name for m in access.getMethods(-1)}
            entry.props = {p.Name.lower(): p.Name for p in access.getProperties(-1)}
        return entry.methods, entry.props

    def call(self, entry, name, args):
        low = name.lower()
        if low == "bridge_getstruct":
            made = uno.createUnoStruct(args[0])
            for at in range(1, len(args) - 1, 2):
                setattr(made, args[at], args[at + 1])
            return made
        if low == "bridge_callseconds":
            return self.call_seconds
        if low == "bridge_replyseconds":
            return self.reply_seconds
        if low == "getdataarray" and not args:
            start = time.perf_counter()
            result = self.data_array(entry.obj)
            self.called = time.perf_counter()
            self.call_seconds = self.called - start
            self.timing = True
            return result
        methods, props = self.members(entry)
        if low in methods:
            method = getattr(entry.obj, methods[low])
            args = self.method_args(low, args)
            start = time.perf_counter()
            result = method(*args)
            self.called = time.perf_counter()
            self.call_seconds = self.called - start
            self.timing = True
            return result
        if not args and low in props:
            return getattr(entry.obj, props[low])
        raise BridgeError("Unbekannte Methode \"%s\"." % name)

    def data_array(self, cells):
        """A range's cell values as the office's getDataArray gives them, fetched a block of
        rows at a time: the blocks grow while their texts are short and shrink to what the
        reply has room for, so that a sheet of long texts ends with the error of too much data
        when the reply is full, not after the office wrote out all of it."""
        try:
            address = cells.getRangeAddress()
            part = cells.getCellRangeByPosition
        except AttributeError:  # several ranges: the office answers for them at once
            return cells.getDataArray()
        rows = address.EndRow - address.StartRow + 1
        columns = address.EndColumn - address.StartColumn + 1
        # Every cell costs its packed number at least (base64 of 8 bytes).
        room = self.max_reply - 256
        if rows <= 0 or columns <= 0 or rows * columns * 32 // 3 > room:
            raise too_much(self.max_reply)
        gathered = []
        used = 0
        take = FIRST_BLOCK
        row = 0
        while row < rows:
            count = min(rows - row, max(1, take // columns))
            block = part(0, row, columns - 1, row + count - 1).getDataArray()
            row += count
            gathered.extend(block)
            block_cells = count * columns
            # Texts as their characters and a JSON frame (the reply's check counts exactly).
            used += block_cells * 32 // 3 + sum(len(c) + 3 for c in chain.from_iterable(block)
                                                if type(c) is str)
            if used > room:
                raise too_much(self.max_reply)
            per_cell = max(used // (row * columns), 11)
            take = min(LARGEST_BLOCK, 2 * take, (room - used) // per_cell)
        return tuple(gathered)

    def get(self, entry, name, args):
        low = name.lower()
        methods, props = self.members(entry)
        if not args and low in props:
            return getattr(entry.obj, props[low])
        for method in ("get" + low, low):
            if method in methods:
                return getattr(entry.obj, methods[method])(*args)
        raise BridgeError("Unbekannte Eigenschaft \"%s\"." % name)

    def put(self, entry, name, args):
        if len(args) != 1:
            raise BridgeError("Eine Eigenschaft erhält genau einen Wert.")
        low = name.lower()
        methods, props = self.members(entry)
        if low in props:
            setattr(entry.obj, props[low], args[0])
            return None
        if "set" + low in methods:
            getattr(entry.obj, methods["set" + low])(args[0])
            return None
        raise BridgeError("Unbekannte Eigenschaft \"%s\"." % name)

    def method_args(self, low, args):
        # Calc puts "not available" into cells given no value: empty cells get an empty text.
        if low == "setdataarray" and len(args) == 1:
            return (tuple(tuple("" if c is None else c for c in row) for row in args[0]),)
        # A headless office cannot show a document (it fails to load one that is not hidden).
        if low == "loadcomponentfromurl" and self.is_headless and len(args) == 4:
            hidden = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
            hidden.Name = "Hidden"
            hidden.Value = True
            props = tuple(p for p in args[3] if getattr(p, "Name", "") != "Hidden")
            return args[:3] + (props + (hidden,),)
        return args

    # ---- values ----

    def decode(self, value):
        if isinstance(value, list):
            return tuple(self.decode(v) for v in value)
        if isinstance(value, dict):
            kind = value.get("t")
            if kind == "o":
                return self.entry(value["h"]).obj
            if kind in ("null", "err"):
                return None
            if kind in ("i2", "ui1"):
                return int(value["v"])
            if kind in ("r4", "date"):
                return float(value["v"])
            if kind == "cy":
                return value["v"] / 10000.0
            if kind == "a1":
                return self.decode(value["v"])
            if kind == "a2":
                rows, columns = value["n"]
                cells = self.decode(value["v"])
                return tuple(cells[r * columns:(r + 1) * columns] for r in range(rows))
            raise BridgeError("Unbekannter Werttyp \"%s\"." % kind)
        return value

    def encode_other(self, value):
        if isinstance(value, uno.Enum):
            return value.value
        if isinstance(value, uno.Type):
            return value.typeName
        if isinstance(value, uno.ByteSequence):
            return list(value.value)
        if isinstance(value, uno.Any):
            return value.value
        return {"t": "o", "h": self.register(value)}

    @staticmethod
    def cell_rows(value):
        """Equal rows of numbers and texts as (rows, columns, packed doubles, texts), None for
        other values."""
        if not isinstance(value, tuple) or not value or not isinstance(value[0], tuple):
            return None
        columns = len(value[0])
        if columns == 0:
            return None
        for row in value:
            if not isinstance(row, tuple) or len(row) != columns:
                return None
        kinds = set(map(type, chain.from_iterable(value)))
        if not kinds <= CELL_TYPES:
            return None
        texts = []
        cells = None
        if kinds == FLOATS:
            # A range of plain numbers, the usual one, goes in at once.
            cells = array.array("d", chain.from_iterable(value))
            total = sum(cells)
            if total != total:  # a NaN somewhere (or infinities that cancel): the walk below
                cells = None
        if cells is None:
            cells = array.array("d")
            for row in value:
                if FLOATS.issuperset(map(type, row)):
                    total = sum(row)
                    if total == total:
                        cells.extend(row)
                        continue
                for cell in row:
                    if type(cell) is str:
                        cells.append(TEXT_CELL)
                        texts.append(cell)
                    else:  # a NaN of the office must not read as a text cell
                        cells.append(cell if cell == cell else NAN)
        if not LITTLE:
            cells.byteswap()
        return (len(value), columns, cells.tobytes(), texts)

    def reply(self, result):
        """The reply line of a result (without its end) as pieces of bytes."""
        rows = self.cell_rows(result)
        if rows is None:
            line = ("R" + json.dumps(result, default=self.encode_other, ensure_ascii=False,
                                     separators=(",", ":"))).encode("utf-8")
            if len(line) > self.max_reply:
                raise too_much(self.max_reply)
            return line,
        # The "d2" form. The base64 needs no escapes: it goes beside the JSON encoder, which
        # would take longer over its megabytes than the office over the cells; and it goes out
        # a piece at a time, so that Orvalis reads while the rest is encoded.
        count, columns, packed, texts = rows
        head = 'R{"t":"d2","n":[%d,%d],"b":"' % (count, columns)
        tail = ('","s":%s}' % json.dumps(texts, ensure_ascii=False,
                                         separators=(",", ":"))).encode("utf-8")
        if len(head) + (len(packed) + 2) // 3 * 4 + len(tail) > self.max_reply:
            raise too_much(self.max_reply)
        view = memoryview(packed)
        pieces = (binascii.b2a_base64(view[at:at + PIECE], newline=False)
                  for at in range(0, len(view), PIECE))
        return chain((head.encode("ascii"),), pieces, (tail,))

    def send(self, out, pieces):
        for piece in pieces:
            out.write(piece)
        out.write(b"\n")
        out.flush()
        if self.timing:
            self.reply_seconds = time.perf_counter() - self.called
            self.timing = False

    # ---- requests ----

    def handle(self, request):
        for handle in request.get("rel", ()):
            self.table.pop(handle, None)
        op = request.get("op")
        if op == "create":
            if str(request.get("progid", "")).lower() != SERVICE_MANAGER:
                raise BridgeError("Unbekannter Automatisierungsserver \"%s\"." % request.get("progid"))
            self.start()
            return [{"t": "o", "h": self.register(self.smgr)}, self.office.pid, self.profile]
        if op == "release":
            return None
        entry = self.entry(request.get("h"))
        name = request.get("n", "")
        args = self.decode(request.get("a", []))
        if op == "call":
            return self.call(entry, name, args)
        if op == "get":
            return self.get(entry, name, args)
        if op == "put":
            return self.put(entry, name, args)
        raise BridgeError("Unbekannte Anfrage \"%s\"." % op)


def error_text(exc):
    message = getattr(exc, "Message", None) or str(exc) or type(exc).__name__
    if isinstance(exc, BridgeError):
        return message
    kind = exc.typeName if isinstance(getattr(exc, "typeName", None), str) else type(exc).__name__
    return "%s: %s" % (kind, message)


def widened(out):
    """out with a larger pipe: a reply of megabytes in fewer turns of the two processes."""
    try:
        fcntl.fcntl(out.fileno(), F_SETPIPE_SZ, 1 << 20)
    except OSError:
        pass
    return out


def main():
    bridge = Bridge()
    out = widened(sys.stdout.buffer)
    try:
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            try:
                request = json.loads(line)
                if request.get("op") == "quit":
                    break
                pieces = bridge.reply(bridge.handle(request))
            except Exception as exc:  # every failure goes back as the reply's error text
                bridge.timing = False
                pieces = ("E" + json.dumps(error_text(exc), ensure_ascii=False)).encode("utf-8"),
            bridge.send(out, pieces)
    finally:
        bridge.stop()


if __name__ == "__main__":
    main()
