#!/usr/bin/env python3
# Tells how many bytes a browser downloads on a first visit to the page: each file as it is and
# as a server sends it compressed.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
import gzip
import pathlib
import sys

# Everything the site holds but the licences, which are served beside it and never fetched: the
# page, its script and module, the title's face, the icon, and what the service worker keeps.
def first_visit(site):
    return sorted(p for p in site.rglob("*") if p.is_file() and "LICENSES" not in p.parts)


def main():
    site = pathlib.Path(sys.argv[1])
    total = compressed = 0
    for path in first_visit(site):
        name = path.relative_to(site).as_posix()
        data = path.read_bytes()
        # woff2 and PNG are compressed already; servers send them as they are.
        packed = len(data) if path.suffix in (".woff2", ".png") else len(gzip.compress(data, 9, mtime=0))
        total += len(data)
        compressed += packed
        print(f"  {name}: {len(data)} bytes, {packed} gzip")
    print(f"web page: a first visit downloads {total} bytes, {compressed} gzip-compressed")


if __name__ == "__main__":
    main()
