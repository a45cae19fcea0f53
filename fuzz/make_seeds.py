#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/): a few valid inputs and a
few broken ones per reader. Inputs the fuzzers found are kept there beside them (crash-*)."""
import io
import json
import os
import struct
import zipfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def varstr(s):
    b = s.encode() if isinstance(s, str) else s
    n, out = len(b), bytearray()
    while True:
        if n < 0x80:
            out.append(n)
            break
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out) + b


# The version list.
def record(name, start, end, module=0, md5="0123456789abcdef0123456789abcdef", size=None):
    size = end - start + 1 if size is None else size
    return (varstr(name) + varstr(md5) + struct.pack("<q", size) + varstr("c1") +
            struct.pack("<iII", module, start, end))


def version_list(*records):
    return struct.pack("<i", len(records)) + b"".join(records)


put("version_list", "two", version_list(record("lua/a.zip", 0, 99), record("ab/b.zip", 100, 149, 4)))
put("version_list", "empty", struct.pack("<i", 0))
put("version_list", "short", version_list(record("lua/a.zip", 0, 99))[:-3])
put("version_list", "traversal", version_list(record("../a.zip", 0, 9)))
put("version_list", "reversed", version_list(record("a.zip", 400, 5, size=1)))
put("version_list", "huge-count", struct.pack("<i", 0x7FFFFFFF) + record("a.zip", 0, 9))
put("version_list", "duplicate", version_list(record("a.zip", 0, 9), record("a.zip", 10, 19)))


# Packages.
def zip_of(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            if mode is not None:
                info.external_attr = mode << 16
            z.writestr(info, data)
    return buf.getvalue()


put("zip", "files", zip_of([("Main.lua", "print('hi')\n" * 4, None), ("data/a.txt", "a", None),
                            ("data/", "", 0o40755)]))
put("zip", "stored", zip_of([("x.bin", bytes(range(64)), None)], zipfile.ZIP_STORED))
put("zip", "empty", zip_of([]))
put("zip", "traversal", zip_of([("../evil.txt", "x", None)]))
put("zip", "symlink", zip_of([("link", "/etc", 0o120777), ("link/passwd", "x", None)]))
put("zip", "backslash", zip_of([("a\\b.txt", "x", None)]))
put("zip", "clash", zip_of([("a", "file", None), ("a/b", "x", None)]))
put("zip", "truncated", zip_of([("Main.lua", "print('hi')\n" * 8, None)])[:-30])


# Bundles: an 8-byte header, then the bundle data.
def bundle(assets, header=b"reefbin!"):
    stem = lambda n: n.rsplit(".", 1)[0] if "." in n else n
    table_size = sum(2 + len(n.encode()) + 1 + 8 + 8 + 8 for n, _, _ in assets)
    offset = 24 + table_size
    table, blobs = b"", b""
    for name, kind, data in assets:
        table += struct.pack("<H", len(name.encode())) + name.encode()
        table += struct.pack("<BQQ", kind, offset + len(blobs), len(data))
        blobs += data
    order = range(len(assets))
    by_name = sorted(order, key=lambda i: assets[i][0].encode())
    by_stem = sorted(order, key=lambda i: (stem(assets[i][0]).encode(), assets[i][0].encode()))
    table += b"".join(struct.pack("<I", i) for i in by_name)
    table += b"".join(struct.pack("<I", i) for i in by_stem)
    pre = b"RBDL" + struct.pack("<IIIQ", 1, len(assets), 0, len(table))
    return header + pre + table + blobs


def png(w, h):
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    rows = b"".join(b"\0" + bytes([200, 100, 50, 255]) * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def wav():
    samples = struct.pack("<8h", *([0, 1000, 2000, 1000, 0, -1000, -2000, -1000]))
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


good = bundle([("paths.bytes", 1, b"\x5f\x70\x61\x74"), ("icon.png", 2, png(2, 2)),
               ("beep.wav", 3, wav()), ("red.mat", 4, b'{"color":[1,0,0,1]}'),
               ("config.asset", 6, b'{"a":1,"b":[1,2]}'), ("icon.txt", 1, b"same stem")])
put("bundle", "assets", good)
put("bundle", "one-text", bundle([("Main.lua", 1, b"print(1)")]))
put("bundle", "empty", bundle([]))
put("bundle", "header-only", b"reefbin!")
put("bundle", "truncated", good[:60])
put("bundle", "bad-png", bundle([("icon.png", 2, png(2, 2)[:30])]))
put("bundle", "bad-json", bundle([("x.prefab", 5, b'{"name":"a","children":[{"name":'),
                                  ("y.mat", 4, b"[")]))


# Path files.
def path_record(pid, points, events=(), speeds=(), is3d=0):
    out = struct.pack("<ifi", pid, 2.5, len(points))
    out += b"".join(struct.pack("<fff", *p) for p in points)
    out += struct.pack("<i", len(events)) + b"".join(varstr(e) for e in events)
    out += struct.pack("<i", len(speeds)) + b"".join(struct.pack("<f", s) for s in speeds)
    return out + bytes([is3d])


def path_file(*records):
    return struct.pack("<Ii", 0x7461705F, len(records)) + b"".join(records)


put("path_file", "two", path_file(path_record(1, [(0, 0, 0), (1, 2, 0), (3, 1, 0), (5, 5, 0)],
                                              ["", "turn"], [1.0, 2.0]),
                                  path_record(2, [(0, 0, 0), (1, 1, 1)], is3d=1)))
put("path_file", "none", path_file())
put("path_file", "short", path_file(path_record(1, [(0, 0, 0), (1, 1, 1)]))[:-5])
put("path_file", "huge-count", struct.pack("<Ii", 0x7461705F, 1) + struct.pack("<ifi", 1, 1.0, 0x7FFFFFFF))
put("path_file", "negative", struct.pack("<Ii", 0x7461705F, 1) + struct.pack("<ifi", 1, 1.0, -3))


# Frame streams: the first byte sets the chunk size, then frames.
def frame(payload):
    return struct.pack(">H", len(payload)) + payload


put("frames", "messages", b"\x02" + frame(b'{"cmd":1}') + frame(b"") + frame(b"x" * 300))
put("frames", "split-prefix", b"\x00" + frame(b"abc") + b"\x01")
put("frames", "partial", b"\x07" + frame(b"y" * 40)[:20])

# Configuration and override.
config = {"Channel": "Ch", "ChannelCode": "GFPC0001", "LuaBundleMode": "true", "UpdateMode": "true",
          "UpdateCheck": "false", "UpdateUrl": "/update", "CheckStopServerUrl": "http://stop/",
          "GM": "false", "Visitor": "true", "Environment": "QA", "VersionFlag": "Flag",
          "ExcuteEnvironment": "Ex", "isReleaseEnvironment": "true", "GameIp": "127.0.0.1",
          "GamePort": "9000", "WebIp": "127.0.0.1", "WebPort": "8080"}
put("config", "full", json.dumps(config))
put("config", "types", json.dumps({"Channel": 3, "GM": True, "Environment": None, "WebIp": ["x"]}))
put("config", "prod", json.dumps({"Environment": "PROD", "GM": "true"}))
put("config", "not-object", "[1,2,3]")
put("config", "broken", json.dumps(config)[:40])

# Deployment settings.
put("settings", "keys", json.dumps({"DESEncrypt.KEY": "abcdefgh", "CryptoPrefs.sKEY": "k" * 32,
                                    "CryptoPrefs.sIV": "AAECAwQFBgcICQoLDA0ODw=="}))
put("settings", "number", '{"a": 1}')
put("settings", "nested", '{"a": {"b": "c"}}')
put("settings", "broken", '{"a": "b"')

# Version answers; the addresses are DES-CBC under the fuzz target's key "fuzzkey8".
URL = "8WJBK1RcP4eawNMzYurmfmvYSr0L8y3CxyOCe+voLMk="  # http://127.0.0.1:8080/res
put("version_answer", "resources", json.dumps(
    {"error_code": 0, "version": [{"version": "1.1.20.0318_Default", "url": URL,
                                   "clientIp": "10.0.0.2", "down_type": "1", "down_merge": "0"}]}))
put("version_answer", "package", json.dumps(
    {"error_code": 0, "version": [{"version": "1.1.21.0101_Default", "force_update": "1",
                                   "size": "1048576", "apkurl": URL}]}))
put("version_answer", "low-quality", json.dumps(
    {"error_code": 0, "version": [{"version": "1.1.20.0318_Default", "url": URL,
                                   "hotres_url_low": URL}]}))
put("version_answer", "code", '{"error_code": 3, "version": []}')
put("version_answer", "bad-cipher", json.dumps(
    {"error_code": 0, "version": [{"version": "1.1.20.0318_Default", "url": "AAAAAAAAAAA="}]}))
put("version_answer", "numbers", json.dumps(
    {"error_code": 0, "version": [{"version": "x", "size": 99999999999999999999, "apkurl": 1.5}]}))
put("version_answer", "broken", '{"error_code": 0, "version": [{"version": ')
