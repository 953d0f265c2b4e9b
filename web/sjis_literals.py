#!/usr/bin/env python3
"""Writes a C++ source file with its text literals' Shift-JIS bytes spelled out.

The game's quoted texts are Shift-JIS (code page 932) at run time. GCC makes
them so with -fexec-charset=CP932; emscripten's clang has no such option and
keeps UTF-8. This turns every character outside ASCII inside a string or
character literal into octal escapes of its CP932 bytes, converted by the C
library's own iconv ("CP932", the table GCC uses through the same library),
so that the compiled bytes equal GCC's. Octal, three digits each: a hex
escape would swallow a following letter or digit.

  sjis_literals.py SOURCE OUTPUT
"""
import ctypes
import ctypes.util
import os
import sys


def iconv_cp932(texts):
    """The CP932 bytes of each UTF-8 text, by glibc's iconv; exits on a
    character CP932 cannot hold."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
    libc.iconv_close.argtypes = [ctypes.c_void_p]
    cd = libc.iconv_open(b"CP932", b"UTF-8")
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit("sjis_literals: the C library has no CP932 converter")
    out = []
    try:
        for text in texts:
            data = text.encode("utf-8")
            inbuf = ctypes.create_string_buffer(data, len(data))
            room = 4 * len(data) + 4
            outbuf = ctypes.create_string_buffer(room)
            in_ptr = ctypes.c_char_p(ctypes.addressof(inbuf))
            out_ptr = ctypes.c_char_p(ctypes.addressof(outbuf))
            in_left = ctypes.c_size_t(len(data))
            out_left = ctypes.c_size_t(room)
            result = libc.iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                                ctypes.byref(out_left))
            if result == ctypes.c_size_t(-1).value or in_left.value != 0:
                sys.exit("sjis_literals: CP932 cannot hold %r" % text)
            out.append(outbuf.raw[:room - out_left.value])
    finally:
        libc.iconv_close(cd)
    return out


def literal_spans(source):
    """(start, end, prefix) of the inside of every string and character
    literal, skipping comments. Raw strings are refused when they hold
    anything but ASCII."""
    spans = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif c in "\"'":
            # A prefix (u8, L, u, U, R) sits right before the quote.
            j = i
            while j > 0 and (source[j - 1].isalnum() or source[j - 1] == "_"):
                j -= 1
            prefix = source[j:i]
            if c == "'" and prefix and prefix[-1].isdigit():
                i += 1  # a digit separator (1'000)
                continue
            if "R" in prefix and c == '"':
                delimiter = source[i + 1:source.find("(", i)]
                end = source.find(")" + delimiter + '"', i)
                if any(ord(ch) > 127 for ch in source[i:end]):
                    sys.exit("sjis_literals: a raw string holds text beyond ASCII")
                i = end + len(delimiter) + 2
                continue
            k = i + 1
            while k < n and source[k] != c:
                if source[k] == "\\":
                    k += 1
                elif source[k] == "\n":
                    sys.exit("sjis_literals: a literal runs past its line")
                k += 1
            spans.append((i + 1, k, prefix))
            i = k + 1
        else:
            i += 1
    return spans


def escaped(source):
    runs = []  # (start, end) of each run beyond ASCII inside a literal
    for start, end, prefix in literal_spans(source):
        k = start
        while k < end:
            if ord(source[k]) > 127:
                run_end = k
                while run_end < end and ord(source[run_end]) > 127:
                    run_end += 1
                if prefix:
                    sys.exit("sjis_literals: a %s literal holds text beyond ASCII" % prefix)
                runs.append((k, run_end))
                k = run_end
            else:
                k += 1
    converted = iconv_cp932([source[a:b] for a, b in runs])
    pieces, at = [], 0
    for (a, b), data in zip(runs, converted):
        pieces.append(source[at:a])
        pieces.append("".join("\\%03o" % byte for byte in data))
        at = b
    pieces.append(source[at:])
    return "".join(pieces)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source_path, output_path = sys.argv[1], sys.argv[2]
    with open(source_path, encoding="utf-8") as f:
        source = f.read()
    text = '#line 1 "%s"\n' % source_path.replace("\\", "\\\\").replace('"', '\\"') + escaped(source)
    os.makedirs(os.path.dirname(os.path.abspath(output_path)), exist_ok=True)
    with open(output_path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
