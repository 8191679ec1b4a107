#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_words into corpus_words/.

The target reads its input with FuzzedDataProvider: numbers are taken from the
end (the last byte chooses the function group), strings from the front, each
ended by a backslash and one other character. The seeds are the kinds of
records the word, text, file-name and code page tests use.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus_words")


def strings(*parts):
    # A backslash inside a string is written twice; "\\x" ends the string.
    return b"".join(p.replace(b"\\", b"\\\\") + b"\\x" for p in parts)


SEEDS = {
    # group 0: word number (second byte from the end), delimiters, record
    "words_tabs": strings(b"\t", b"cover.jpg\tFront cover\t[00:00]") + bytes([2, 0]),
    "words_commas": strings(b",;", b",,b;c,,d") + bytes([1, 0]),
    "words_quotes": strings(b" ", b'"a b" c "d') + bytes([2, 0]),
    "words_many": strings(b" ", b" ".join(b"w%d" % i for i in range(130))) + bytes([128, 0]),
    # group 1: text, old and new for ReplaceAll, then the pad width (2 bytes)
    "text_number": strings(b"  -00123  ", b"1", b"one") + bytes([5, 0, 1]),
    "text_hex": strings(b"$7FFFFFFF", b"F", b"") + bytes([20, 0, 1]),
    "text_blanks": strings(b"\x00 \t Hello \x01", b"l", b"LL") + bytes([0, 0, 1]),
    # group 2: path and extension
    "names_plain": strings(b"/home/dana/Music/song.mp3", b"lrc") + bytes([2]),
    "names_dots": strings(b"./a/../b//c.d/e", b"TXT") + bytes([2]),
    "names_quoted": strings(b'"/opt/my tools/run" --flag "x y"', b"") + bytes([2]),
    # group 3: code page (byte before the last) and bytes
    "codepage_1252": strings("Café déjà vu – “quoted”".encode("cp1252")) + bytes([3, 3]),
    "codepage_1255": strings("שלום עולם".encode("cp1255")) + bytes([6, 3]),
    "codepage_undefined": strings(bytes(range(0x80, 0xA0))) + bytes([2, 3]),
    "codepage_utf8": strings("naïve ☺".encode("utf-8")) + bytes([3, 3]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
