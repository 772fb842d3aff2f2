#!/usr/bin/env python3
# Makes the title's web font: a subset of IPA P Gothic to the letters the game writes in it,
# renamed as the IPA Font License asks of a derived font.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
import argparse

from fontTools import subset
from fontTools.ttLib import TTFont

# Article 3 of the licence: a derived font may not carry the original's name. These name
# records get the new one: family, unique id, full name, PostScript name, typographic family.
RENAMED_IDS = (1, 3, 4, 6, 16)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--text", required=True)
    parser.add_argument("--family", required=True)
    args = parser.parse_args()

    # The same input gives the same bytes: no time of making in the font.
    font = TTFont(args.source, recalcTimestamp=False)
    options = subset.Options()
    options.flavor = "woff2"
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=args.text)
    subsetter.subset(font)
    names = font["name"]
    for record in list(names.names):
        if record.nameID in RENAMED_IDS:
            record.string = args.family.replace(" ", "") if record.nameID == 6 else args.family
        elif "IPA" in record.toUnicode() and record.nameID not in (0, 7, 13, 14):
            names.removeNames(nameID=record.nameID)
    font.flavor = "woff2"
    font.save(args.output)


if __name__ == "__main__":
    main()
