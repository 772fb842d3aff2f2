#!/usr/bin/env python3
# Tells how many bytes a browser downloads on a first visit to the page: each file as it is and
# as a server sends it compressed.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
import gzip
import pathlib
import sys

# What the page loads: itself, its script and module, and the title's face. The licences are
# served beside them but never fetched by the page.
FIRST_VISIT = ["index.html", "page.js", "zepa.js", "zepa.wasm", "zepa-gothic.woff2"]


def main():
    site = pathlib.Path(sys.argv[1])
    total = compressed = 0
    for name in FIRST_VISIT:
        data = (site / name).read_bytes()
        # woff2 is compressed already; servers send it as it is.
        packed = len(data) if name.endswith(".woff2") else len(gzip.compress(data, 9, mtime=0))
        total += len(data)
        compressed += packed
        print(f"  {name}: {len(data)} bytes, {packed} gzip")
    print(f"web page: a first visit downloads {total} bytes, {compressed} gzip-compressed")


if __name__ == "__main__":
    main()
