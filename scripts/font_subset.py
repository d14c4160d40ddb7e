#!/usr/bin/python3
"""Subsets a font for the web page and renames the subset.

The page needs only printable ASCII and the catalogue's characters, so it
ships a subset of each font as WOFF2. A subset is a modified version of the
font, and the font's licence (the SIL Open Font License) reserves its name
for the original: the subset takes a name of its own in its name table.

  font_subset.py FONT.ttf TEXT_FILE OUT.woff2 FAMILY
"""
import logging
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def rename(font, family):
    """Gives the font the family name given, keeping its style (Regular,
    Bold) and dropping the names that would still carry the old one."""
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    full = family if style == "Regular" else f"{family} {style}"
    postscript = (family + "-" + style).replace(" ", "")
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 17, 18, 21, 22):
            names.removeNames(nameID=record.nameID)
    names.setName(family, 1, 3, 1, 0x409)
    names.setName(style, 2, 3, 1, 0x409)
    names.setName(postscript, 3, 3, 1, 0x409)
    names.setName(full, 4, 3, 1, 0x409)
    names.setName(postscript, 6, 3, 1, 0x409)


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    source, text_file, out, family = argv[1:]
    with open(text_file, encoding="utf-8") as f:
        text = f.read()
    logging.getLogger("fontTools").setLevel(logging.ERROR)  # tables it drops
    options = subset.Options()
    options.flavor = "woff2"
    options.hinting = False
    font = TTFont(source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F), text=text)
    subsetter.subset(font)
    rename(font, family)
    font.flavor = "woff2"
    font.save(out)


if __name__ == "__main__":
    main(sys.argv)
