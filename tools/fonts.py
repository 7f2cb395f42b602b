"""The program's fonts: Debian's DejaVu fonts under new names, plus their licence."""

from pathlib import Path

from fontTools.ttLib import TTFont

DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
DEJAVU_COPYRIGHT = Path("/usr/share/doc/fonts-dejavu-core/copyright")
SERIF_BOLD = str(DEJAVU / "DejaVuSerif-Bold.ttf")
LICENCE_FILE = "LICENSE-DejaVu.txt"

# The DejaVu licence (inherited from Bitstream Vera) only allows modified
# copies under names without "Bitstream"/"Vera"; we also drop "DejaVu" so the
# UI cannot pick up a system DejaVu by accident.  Copyright, licence,
# vendor and URL records stay as they are.
FONT_NAME_IDS = (1, 2, 3, 4, 6, 16, 17, 18, 21, 22)
FORBIDDEN_NAME_WORDS = ("DejaVu", "Bitstream", "Vera")

FONTS = [
    # (source, target, family, style, postscript, bold)
    ("DejaVuSans-Bold.ttf", "TAHOMABD.TTF", "Tahoma", "Bold", "Tahoma-Bold", True),
    ("DejaVuSerif.ttf", "FzTitleGameV2.ttf", "Fz Title Game V2", "Regular",
     "FzTitleGameV2-Regular", False),
    ("DejaVuSerif-Bold.ttf", "Philosopher-Bold.otf", "Philosopher", "Bold",
     "Philosopher-Bold", True),
]

# Characters the Vietnamese UI and its status lines need.
REQUIRED_CHARS = (
    [chr(c) for c in range(0x1EA0, 0x1EFA)]
    + list("ĐđƠơƯư")
    + ["\u00D7", "\u2212", "\u2026", "\u00B7", "\u2014", "\u25C6"]
)

FS_SELECTION_ITALIC = 1 << 0
FS_SELECTION_BOLD = 1 << 5
FS_SELECTION_REGULAR = 1 << 6


def set_names(font, family, style, postscript):
    name = font["name"]
    full = family if style == "Regular" else f"{family} {style}"
    name.names = [n for n in name.names if n.nameID not in FONT_NAME_IDS]
    values = {
        1: family,
        2: style,
        3: f"Norvelle: {full}: 2.37",
        4: full,
        6: postscript,
    }
    for name_id, text in values.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)


def set_weight(font, bold):
    os2 = font["OS/2"]
    os2.usWeightClass = 700 if bold else 400
    selection = os2.fsSelection & ~(FS_SELECTION_ITALIC | FS_SELECTION_BOLD
                                    | FS_SELECTION_REGULAR)
    os2.fsSelection = selection | (FS_SELECTION_BOLD if bold else FS_SELECTION_REGULAR)
    font["head"].macStyle = (font["head"].macStyle & ~0b11) | (1 if bold else 0)


def rename_font(src, dst, family, style, postscript, bold):
    # keep the source timestamp so re-runs give byte-identical files
    font = TTFont(str(DEJAVU / src), recalcTimestamp=False)
    set_names(font, family, style, postscript)
    set_weight(font, bold)
    dst.parent.mkdir(parents=True, exist_ok=True)
    font.save(str(dst))


def font_licence_stanza():
    """The copyright file's stanza for the fonts themselves, unfolded."""
    text = DEJAVU_COPYRIGHT.read_text(encoding="utf-8")
    start = text.index("Files: *")
    end = text.index("Files: debian/*")
    stanza = text[start:end].rstrip() + "\n"
    lines = []
    for line in stanza.splitlines():
        if line.startswith(" "):
            line = line[1:]
            if line == ".":
                line = ""
        lines.append(line)
    return "\n".join(lines) + "\n"


def write_font_licence(font_dir):
    note = (
        "TAHOMABD.TTF, FzTitleGameV2.ttf and Philosopher-Bold.otf in this folder "
        "are DejaVu fonts (DejaVuSans-Bold, DejaVuSerif, DejaVuSerif-Bold) "
        "renamed by tools/make_resources.py.\n\n"
    )
    (font_dir / LICENCE_FILE).write_text(note + font_licence_stanza(), encoding="utf-8")


def leaked_names(name):
    return [
        (n.nameID, n.toUnicode()) for n in name.names
        if n.nameID in FONT_NAME_IDS
        and any(w in n.toUnicode() for w in FORBIDDEN_NAME_WORDS)
    ]


def verify_font(path, family, style, postscript, bold):
    """Print what the renamed font says about itself; True when it is as intended."""
    font = TTFont(str(path))
    name = font["name"]
    fam = name.getName(1, 3, 1, 0x409).toUnicode()
    sub = name.getName(2, 3, 1, 0x409).toUnicode()
    ps = name.getName(6, 3, 1, 0x409).toUnicode()
    cmap = font.getBestCmap()
    missing = [f"U+{ord(c):04X}" for c in REQUIRED_CHARS if ord(c) not in cmap]
    leaked = leaked_names(name)
    weight = font["OS/2"].usWeightClass
    print(f"  {path.name}: family={fam!r} style={sub!r} ps={ps!r} weight={weight} "
          f"glyphs={len(font.getGlyphOrder())} missing={missing or 'none'}"
          f"{' LEAKED ' + repr(leaked) if leaked else ''}")
    return (fam == family and sub == style and ps == postscript
            and not missing and not leaked
            and (weight == 700) == bold)


def make_fonts(font_dir):
    """Write the renamed fonts and their licence; returns (paths written, all verified)."""
    for src, dst, family, style, postscript, bold in FONTS:
        rename_font(src, font_dir / dst, family, style, postscript, bold)
    write_font_licence(font_dir)
    ok = True
    for _src, dst, family, style, postscript, bold in FONTS:
        ok &= verify_font(font_dir / dst, family, style, postscript, bold)
    written = [font_dir / f[1] for f in FONTS] + [font_dir / LICENCE_FILE]
    return written, ok
