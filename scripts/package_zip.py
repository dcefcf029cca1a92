#!/usr/bin/env python3
"""package_zip.py OUT.zip DIR: packs the files directly inside DIR into OUT.zip, in name order.

Names are stored in UTF-8 with the general-purpose flag that says so (bit 11) whenever they
are not plain ASCII, so Windows' own zip folder, 7-Zip and unzip all show the profile text's
Japanese name as it is; Info-ZIP's zip sets that flag only under some locales.
"""
import os
import sys
import zipfile

UTF8_NAMES = 0x800


def main(argv):
    if len(argv) != 3:
        print("usage: package_zip.py OUT.zip DIR", file=sys.stderr)
        return 2
    out, folder = argv[1], argv[2]
    names = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as package:
        for name in names:
            info = zipfile.ZipInfo.from_file(os.path.join(folder, name), arcname=name)
            info.compress_type = zipfile.ZIP_DEFLATED
            if not name.isascii():
                info.flag_bits |= UTF8_NAMES
            with open(os.path.join(folder, name), "rb") as f:
                package.writestr(info, f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
