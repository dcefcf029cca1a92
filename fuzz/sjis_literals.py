#!/usr/bin/env python3
"""sjis_literals.py SRC OUT: copies the C++ files below SRC to OUT with every non-ASCII
character inside a string literal written as the \\x escapes of its Shift_JIS (code page 932)
bytes.

The normal build has GCC turn UTF-8 literals into Shift_JIS (-fexec-charset=CP932); clang
only knows UTF-8 as an execution character set, so the fuzzing build compiles these copies
instead and the program sees exactly the bytes it sees in the normal build. Comments and
everything outside literals are copied as they are. A copy is rewritten only when it changes,
so the build does not recompile what did not change.
"""
import os
import sys

HEX = set("0123456789abcdefABCDEF")


def sjis_bytes(ch):
    # As GCC's CP932 (iconv) has them: small Roman numerals take the IBM codes, not NEC's.
    if 0x2170 <= ord(ch) <= 0x2179:
        return bytes([0xFA, 0x40 + ord(ch) - 0x2170])
    # GCC's CP932 maps both U+FF5E and U+301C (and the like) to one code: shift_jis knows the
    # second forms that cp932 refuses.
    for codec in ("cp932", "shift_jis"):
        try:
            return ch.encode(codec)
        except UnicodeEncodeError:
            pass
    raise SystemExit("no Shift_JIS form for %r" % ch)


def escape(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(text[i:j])
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(text[i:j])
            i = j
        elif c == "'" and i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_") and text[i - 1] not in "LUu8":
            out.append(c)  # a digit separator (1'000)
            i += 1
        elif c == '"' and text[max(0, i - 2):i] == "u8" and (i < 3 or not (text[i - 3].isalnum() or text[i - 3] == "_")):
            # A u8 literal is UTF-8 in every build: copied as it is.
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c in "\"'":
            quote = c
            out.append(c)
            i += 1
            escaped_hex = False  # the last thing written was a \x escape
            while i < n and text[i] != quote:
                ch = text[i]
                if ch == "\\":
                    out.append(text[i:i + 2])
                    escaped_hex = text[i + 1:i + 2] in ("x", "X")
                    if escaped_hex:
                        j = i + 2
                        while j < n and text[j] in HEX:
                            j += 1
                        out.append(text[i + 2:j])
                        i = j
                    else:
                        i += 2
                    continue
                if ord(ch) > 0x7F:
                    out.append("".join("\\x%02x" % b for b in sjis_bytes(ch)))
                    escaped_hex = True
                elif escaped_hex and ch in HEX:
                    out.append(quote + " " + quote + ch)  # end the escape: split the literal
                    escaped_hex = False
                else:
                    out.append(ch)
                    escaped_hex = False
                i += 1
            out.append(quote)
            i += 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def main(argv):
    if len(argv) != 3:
        print("usage: sjis_literals.py SRC OUT", file=sys.stderr)
        return 2
    src, dst = argv[1], argv[2]
    for folder, _, names in os.walk(src):
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            target = os.path.join(dst, os.path.relpath(path, src))
            with open(path, encoding="utf-8") as f:
                text = escape(f.read())
            if os.path.exists(target):
                with open(target, encoding="utf-8") as f:
                    if f.read() == text:
                        continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
