"""Seeds of fuzz_SettingsFileFuzz: make_seeds_SettingsFileFuzz.py OUTDIR"""
import os
import sys

ITEMS = [
    ("SaveToFolder", 1, "/home/u/Music/"),
    ("ActiveEncoderType", 2, "3"),
    ("OutputToSameFolder", 3, "0"),
    ("FLAC_Compression", 2, "999"),
    ("OGG_Quality", 2, "abc"),
    ("TempPath", 1, ""),
    ("AddFolderFormats", 1, "*.MP3;*.flac"),
    ("Unknown &amp; &#233;", 7, "x &lt; y &#x1F3B5;"),
    ("ProxyPassword", 1, "old secret"),
]


def main(out):
    os.makedirs(out, exist_ok=True)
    body = "".join('<item name="%s" type="%d">%s</item>\r\n' % i for i in ITEMS)
    full = '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<items>\r\n' + body + "</items>\r\n"
    seeds = {
        "full": full.encode("latin-1"),
        "empty-items": b"<items/>",
        "no-declaration": ("<items>" + body + "</items>").encode("utf-8"),
        "doctype": b'<!DOCTYPE items [<!ENTITY a "aaaa">]><items><item name="x" type="1">&a;</item></items>',
        "broken": full.encode("latin-1")[:120],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
