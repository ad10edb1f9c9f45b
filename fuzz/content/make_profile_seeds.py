#!/usr/bin/env python3
"""Writes the seeds of fuzz_profile: a plain and a scrambled user file, the
scrambled one with two bytes damaged (read for what it still holds), alone,
with a save before the store saved, and as its own save before; the scrambled
one cut short, with a save before; the scrambled one with a 0x0D before each of
its stored 0x0A bytes (as a text-mode copy writes it: mended by its check
value), and with every 0x0D and 0x0A written as 0x0D 0x0A (a copy that read it
as text too); and a plain one holding a value nested 2,000 deep (cut at the
bound as it is read) with many small elements at the bound.

The first byte of a seed picks the key (bit 0: the fuzzer's key, else none)
and the save before (bits 1-2: none, one the store saved, the same bytes);
the rest is the file. Run from anywhere: python3 fuzz/content/make_profile_seeds.py
"""
import pathlib
import zlib

KEY = b"Fz!0123456789abc"

TEXT = (
    '<?xml version="1.0"?>\r\n'
    "<Profiles>\r\n"
    "\t<CommonProfile>\r\n"
    "\t\t<Parameters>\r\n"
    '\t\t\t<bool Name="FullScreen" Value="true" />\r\n'
    '\t\t\t<int Name="VideoDriver" Value="2" />\r\n'
    "\t\t</Parameters>\r\n"
    "\t</CommonProfile>\r\n"
    '\t<Profile Name="Ann" Active="true">\r\n'
    "\t\t<Parameters>\r\n"
    '\t\t\t<int Name="LevelIndex" Value="3" />\r\n'
    '\t\t\t<float Name="MusicVolume" Value="0.5" />\r\n'
    '\t\t\t<string Name="Ranks" Value="0120" />\r\n'
    '\t\t\t<stringw Name="PlayerPicture" Value="B\u00e4r &amp; &#xA;" />\r\n'
    '\t\t\t<color Name="Tint" Value="ff00ff00" />\r\n'
    '\t\t\t<properties Name="Level3">\r\n'
    '\t\t\t\t<int Name="Stars" Value="2" />\r\n'
    '\t\t\t\t<properties Name="Shop">\r\n'
    '\t\t\t\t\t<note Name="Memo">a &amp; b</note>\r\n'
    "\t\t\t\t</properties>\r\n"
    "\t\t\t</properties>\r\n"
    '\t\t\t<stringwArray Name="Trophies">\r\n'
    '\t\t\t\t<stringw Value="Gold" />\r\n'
    '\t\t\t\t<stringw Value="Zo\u00eb &lt;1&gt;" />\r\n'
    "\t\t\t</stringwArray>\r\n"
    "\t\t</Parameters>\r\n"
    "\t</Profile>\r\n"
    '\t<Profile Name="Zo\u00eb \u65e5\u672c">\r\n'
    "\t\t<Parameters>\r\n"
    '\t\t\t<bool Name="SoundOn" Value="false" />\r\n'
    "\t\t</Parameters>\r\n"
    "\t</Profile>\r\n"
    "\t<GlobalProfile>\r\n"
    "\t\t<Parameters>\r\n"
    '\t\t\t<stringw Name="Installed" Value="yes" />\r\n'
    "\t\t</Parameters>\r\n"
    "\t</GlobalProfile>\r\n"
    "</Profiles>\r\n"
)


def scramble(text):
    plain = b"\xff\xfe" + text.encode("utf-16-le")
    scrambled = bytes(b ^ KEY[i % len(KEY)] for i, b in enumerate(plain))
    return plain, scrambled + zlib.crc32(plain).to_bytes(4, "little")


def main():
    plain, scrambled = scramble(TEXT)
    # A quote of the first player's line and a byte of a later value.
    damaged = bytearray(scrambled)
    damaged[2 + 2 * TEXT.index('Name="Ann"') + 10] ^= 0x05
    damaged[2 + 2 * TEXT.index('"0120"') + 4] ^= 0x21
    # A value 2,000 deep in short names, with ten thousand empty elements
    # at the deepest level the bound keeps (64, the value's own the first).
    # Read past the bound it breaks the nesting check; written with an
    # indentation that grows with the depth, the growth check.
    depth = 2000
    kept = 64
    nested = (
        TEXT[: TEXT.index('\t\t\t<int Name="LevelIndex"')]
        + '<p Name="Deep">'
        + "<p>" * (kept - 2)
        + "<b/>" * 10000
        + "<p>" * (depth - kept + 1)
        + "</p>" * depth
        + "\r\n"
        + TEXT[TEXT.index('\t\t\t<int Name="LevelIndex"') :]
    )
    out = pathlib.Path(__file__).resolve().parents[1] / "corpus" / "fuzz_profile"
    out.mkdir(parents=True, exist_ok=True)
    (out / "plain.dat").write_bytes(b"\x00" + plain)
    (out / "scrambled.dat").write_bytes(b"\x01" + scrambled)
    (out / "damaged.dat").write_bytes(b"\x01" + bytes(damaged))
    (out / "lineends.dat").write_bytes(b"\x01" + scrambled.replace(b"\n", b"\r\n"))
    (out / "damaged-with-save-before.dat").write_bytes(b"\x03" + bytes(damaged))
    (out / "damaged-as-save-before.dat").write_bytes(b"\x05" + bytes(damaged))
    (out / "cut-with-save-before.dat").write_bytes(b"\x03" + scrambled[: len(scrambled) * 2 // 3])
    text_copy = scrambled.replace(b"\r\n", b"\n").replace(b"\r", b"\n").replace(b"\n", b"\r\n")
    (out / "textcopy.dat").write_bytes(b"\x01" + text_copy)
    (out / "nested.dat").write_bytes(b"\x00" + nested.encode("utf-8"))


if __name__ == "__main__":
    main()
