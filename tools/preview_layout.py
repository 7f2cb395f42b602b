#!/usr/bin/python3
"""Compose a 960 x 640 mock-up of the launcher window from the generated
backdrop plus the texts and bars the program draws over it, so the art can
be checked against the widget layout without building the program.

    /usr/bin/python3 tools/preview_layout.py [out.png]   (default /tmp/preview.png)
"""

import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

ROOT = Path(__file__).resolve().parent.parent
RES = ROOT / "resources"
FONTS = RES / "data" / "Res" / "UI_KESTRAVON"


def checkerboard(w, h, cell=10):
    im = Image.new("RGBA", (w, h), (200, 200, 200, 255))
    d = ImageDraw.Draw(im)
    for y in range(0, h, cell):
        for x in range(0, w, cell):
            if (x // cell + y // cell) % 2:
                d.rectangle((x, y, x + cell - 1, y + cell - 1), fill=(150, 150, 150, 255))
    return im


def text_in(d, rect, text, font, colour, align="center"):
    x, y, w, h = rect
    cy = y + h / 2
    if align == "center":
        d.text((x + w / 2, cy), text, font=font, fill=colour, anchor="mm")
    else:
        d.text((x, cy), text, font=font, fill=colour, anchor="lm")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/preview.png"
    win = checkerboard(960, 640)
    bg = Image.open(RES / "norvelle" / "background-v1.png").convert("RGBA")
    win.alpha_composite(bg.resize((956, 636), Image.LANCZOS), (2, 2))
    d = ImageDraw.Draw(win)

    tahoma11 = ImageFont.truetype(str(FONTS / "TAHOMABD.TTF"), 11)
    serif26 = ImageFont.truetype(str(FONTS / "Philosopher-Bold.otf"), 26)
    serif17 = ImageFont.truetype(str(FONTS / "Philosopher-Bold.otf"), 17)

    # status lines and progress bars
    text_in(d, (164, 445, 430, 17), "Đang tải: data/world.pak", tahoma11, "#24462d", "left")
    text_in(d, (164, 474, 430, 17), "22%  ·  9.7 MB/s  ·  DEMO", tahoma11, "#24462d", "left")
    for y in (465, 493):
        d.rounded_rectangle((168, y, 168 + int(430 * 0.4) - 1, y + 6), radius=3, fill="#a6ed4e")

    # window-size radio buttons
    for y, label, on in ((450, "CỬA SỔ GAME LỚN", True), (477, "CỬA SỔ GAME NHỎ", False)):
        cy = y + 12
        d.ellipse((646, cy - 7, 659, cy + 6), outline="#23452e", width=2)
        if on:
            d.ellipse((650, cy - 3, 655, cy + 2), fill="#23452e")
        text_in(d, (666, y, 190, 24), label, tahoma11, "#23452e", "left")

    text_in(d, (385, 525, 195, 60), "Bắt Đầu", serif26, "#623607")
    for x, w, label in ((85, 125, "Auto Train"), (235, 115, "Auto PK"),
                        (610, 115, "Cấu Hình"), (750, 115, "Chạy Lại")):
        text_in(d, (x, 533, w, 45), label, serif17, "#fff1c0")

    text_in(d, (205, 150, 160, 23), "TIN TỨC", serif17, "#ffe8ac")
    d.rectangle((100, 200, 424, 412), fill="#101a1b")
    d.text((112, 212), "Chào mừng đến với Norvelle…", font=tahoma11, fill="#e8d7a8")

    # the program's own close / minimise buttons
    for x in (860, 894):
        d.rectangle((x, 22, x + 27, 49), fill="#123234", outline="#c9a45c")
    d.line((869, 31, 878, 40), fill="#fff1c0", width=2)
    d.line((878, 31, 869, 40), fill="#fff1c0", width=2)
    d.line((902, 36, 914, 36), fill="#fff1c0", width=2)

    win.save(out)
    print(out)


if __name__ == "__main__":
    main()
