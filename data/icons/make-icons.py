#!/usr/bin/env python3
# Draws the game's pixel-art application icon and writes it as PNGs into the hicolor tree beside this script.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The jumper, a dark-blue square, has just landed on a light-green platform on the white
field, its flight marked by a few grey dots. Each grid below is drawn pixel by pixel; the
larger icons repeat every pixel of a smaller grid so the edges stay sharp. The scalable
icon (hicolor/scalable/apps/*.svg) draws the 32-pixel grid with rectangles.

The window's own icon, compiled into the program, takes the small sizes as raw RGBA
(raw/*.rgba): the program builds them without an image decoder, which Qt would only
find after scanning all of its image plugins.

Run it again after changing a grid: python3 data/icons/make-icons.py
Only the standard library is used, and the output is byte-for-byte reproducible.
With --check it writes nothing and fails unless the committed icons are what it draws (PNGs
compared by their chunks, the image data decompressed, so that another zlib passes too)."""

import pathlib
import struct
import sys
import zlib

APP_ID = "io.github.zepagame.ZepaGame"

# The game's own palette entries: grey frame, white field, light-green platform with a
# green edge, dark-blue jumper, light-grey flight dots. '.' is transparent.
COLOURS = {
    ".": None,
    "k": (128, 128, 128),
    "w": (255, 255, 255),
    "g": (0, 255, 0),
    "G": (0, 128, 0),
    "b": (0, 0, 128),
    "d": (192, 192, 192),
}

GRID_16 = """
kkkkkkkkkkkkkkkk
kwwwwwwwwwwwwwwk
kwwwwwwwwwwwwwwk
kwwwwwwwwwwwwwwk
kwwwwdwwwwwwwwwk
kwwdwwwbbbbbwwwk
kwwwwwwbbbbbwwwk
kwwwwwwbbbbbwwwk
kwdwwwwbbbbbwwwk
kwwwwwwbbbbbwwwk
kwwwwgggggggggwk
kwwwwGGGGGGGGGwk
kwwwwwwwwwwwwwwk
kwwwwwwwwwwwwwwk
kwwwwwwwwwwwwwwk
kkkkkkkkkkkkkkkk
"""

GRID_24 = """
........................
.kkkkkkkkkkkkkkkkkkkkkk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwdwwwwwwwwwwwwwk.
.kwwwwdwwwwwwwwwwwwwwwk.
.kwwwwwwwwwbbbbbbwwwwwk.
.kwwdwwwwwwbbbbbbwwwwwk.
.kwwwwwwwwwbbbbbbwwwwwk.
.kwwwwwwwwwbbbbbbwwwwwk.
.kwdwwwwwwwbbbbbbwwwwwk.
.kwwwwwwwwwbbbbbbwwwwwk.
.kwwwwwggggggggggggggwk.
.kwwwwwggggggggggggggwk.
.kwwwwwGGGGGGGGGGGGGGwk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwk.
.kkkkkkkkkkkkkkkkkkkkkk.
........................
"""

GRID_32 = """
................................
.kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwddwwwwwwwwwwwwwwwwk.
.kwwwwwwddwwddwwwwwwwwwwwwwwwwk.
.kwwwwwwddwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwbbbbbbbbbbwwwwwk.
.kwwwddwwwwwwwwbbbbbbbbbbwwwwwk.
.kwwwddwwwwwwwwbbbbbbbbbbwwwwwk.
.kwwwwwwwwwwwwwbbbbbbbbbbwwwwwk.
.kwwwwwwwwwwwwwbbbbbbbbbbwwwwwk.
.kwwwwwwwwwwwwwbbbbbbbbbbwwwwwk.
.kwddwwwwwwwwwwbbbbbbbbbbwwwwwk.
.kwddwwwwwwwwwwbbbbbbbbbbwwwwwk.
.kwwwwwwwwwwwwwbbbbbbbbbbwwwwwk.
.kwwwwwwwwwwwwwbbbbbbbbbbwwwwwk.
.kwwwwwwwwwggggggggggggggggggwk.
.kwwwwwwwwwggggggggggggggggggwk.
.kwwwwwwwwwGGGGGGGGGGGGGGGGGGwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.
.kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.
................................
"""

# Each installed size and the grid it repeats, with the repeat factor.
SIZES = {
    16: (GRID_16, 1),
    24: (GRID_24, 1),
    32: (GRID_32, 1),
    48: (GRID_24, 2),
    64: (GRID_32, 2),
    128: (GRID_32, 4),
    256: (GRID_32, 8),
}


def parse(grid: str) -> list[str]:
    rows = grid.strip().splitlines()
    if any(len(row) != len(rows) for row in rows):
        raise ValueError("a grid must be square")
    return rows


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


# The sizes the window carries; launchers take larger ones from the installed theme icons.
WINDOW_SIZES = (16, 24, 32, 48)


def rgba_rows(rows: list[str], scale: int) -> list[bytes]:
    """The icon's pixel rows, top to bottom, four bytes (R, G, B, A) a pixel."""
    lines = []
    for row in rows:
        line = bytearray()
        for key in row:
            colour = COLOURS[key]
            pixel = bytes((0, 0, 0, 0)) if colour is None else bytes((*colour, 255))
            line += pixel * scale
        lines += [bytes(line)] * scale
    return lines


def png(rows: list[str], scale: int) -> bytes:
    size = len(rows) * scale
    raw = b"".join(b"\0" + line for line in rgba_rows(rows, scale))  # filter type: none
    comment = f"ZEPA GAME application icon, {size}x{size}, drawn by data/icons/make-icons.py"
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
        + chunk(b"tEXt", b"Comment\0" + comment.encode("latin-1"))
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )


def chunks(data: bytes) -> list[tuple[bytes, bytes]]:
    """A PNG's chunks in order, its image data as one decompressed chunk."""
    found, image, at = [], b"", 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        if kind == b"IDAT":
            image += body
        else:
            found.append((kind, body))
        at += 12 + length
    return found + [(b"IDAT", zlib.decompress(image))]


def main() -> None:
    check = sys.argv[1:] == ["--check"]
    root = pathlib.Path(__file__).resolve().parent / "hicolor"
    stale = []

    def make(target: pathlib.Path, data: bytes, same) -> None:
        if check:
            if not target.exists() or not same(target.read_bytes(), data):
                stale.append(target)
            return
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
        print(target.relative_to(root.parent.parent.parent))

    for size, (grid, scale) in SIZES.items():
        rows = parse(grid)
        if len(rows) * scale != size:
            raise ValueError(f"the {size}-pixel icon does not fit its grid")
        target = root / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
        make(target, png(rows, scale), lambda old, new: chunks(old) == chunks(new))
        if size in WINDOW_SIZES:
            raw = root.parent / "raw" / f"{size}x{size}.rgba"
            make(raw, b"".join(rgba_rows(rows, scale)), bytes.__eq__)
    if stale:
        sys.exit("not what make-icons.py draws: " + ", ".join(map(str, stale)))


if __name__ == "__main__":
    main()
