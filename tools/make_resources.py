#!/usr/bin/python3
"""Generate Norvelle's fonts and pictures into resources/.

Everything is made here from free sources: the fonts are Debian's DejaVu
fonts under new names, the pictures are painted procedurally.  The output is
deterministic (fixed seeds), so re-running only changes files when these
scripts change.

The work lives in the modules beside this script: fonts.py (renamed fonts),
raster.py (the small raster library), icon.py (application icon), and
backdrop.py with canvas.py, scenery.py and chrome.py (the launcher's backdrop).

Needs Debian's python3 with fontTools, Pillow and numpy:
    /usr/bin/python3 tools/make_resources.py
"""

import sys
from pathlib import Path

from PIL import Image

from backdrop import make_background
from fonts import make_fonts
from icon import make_icons

ROOT = Path(__file__).resolve().parent.parent
RESOURCES = ROOT / "resources"
FONT_DIR = RESOURCES / "data" / "Res" / "UI_KESTRAVON"


def describe(path):
    extra = ""
    if path.suffix == ".png":
        with Image.open(path) as im:
            extra = f" {im.size[0]}x{im.size[1]} {im.mode}"
    return f"  {path.relative_to(ROOT)}: {path.stat().st_size} bytes{extra}"


def main():
    print("fonts:")
    written, fonts_ok = make_fonts(FONT_DIR)
    written += make_icons(RESOURCES)
    written.append(make_background(RESOURCES))
    print("written:")
    for path in written:
        print(describe(path))
    if not fonts_ok:
        print("font verification FAILED", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
