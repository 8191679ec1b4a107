#!/usr/bin/env python3
"""Writes the seed corpora of the tag store fuzz targets.

corpus_read/: whole small track files (a few audio bytes and a tag area):
valid version 2.00 and version 1 tags, ID3v1 only, and damaged tag areas.
corpus_lrc/: LRC and text files: tags, stamps with fractions, CR LF / LF / CR
line ends, UTF-8 with and without byte-order mark, long lines.
corpus_journal/: save journals: whole ones (of a size the target's scratch
track can take), and torn, damaged and out-of-range ones.
corpus_id3v2/: track starts with ID3v2 tags of versions 2.2 to 2.4: lyrics
frames in Latin-1 and UTF-16, unsynchronisation, extended headers, footers,
compressed, encrypted and grouped frames, sizes that lie, padding with data.

Run from anywhere; files are (re)written beside this script. Files named
regress-* in the corpora are crash reproducers and are left alone.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
AUDIO = bytes((i * 37 + 11) % 251 for i in range(200)).replace(b"L", b"x").replace(b"T", b"x")


def id3(title=b"", artist=b"", album=b"", year=b"", comment=b"", genre=0, marker=b"TAG"):
    def fld(v, w):
        return v[:w] + b"\0" * (w - len(v[:w]))
    return marker + fld(title, 30) + fld(artist, 30) + fld(album, 30) + fld(year, 4) + fld(comment, 30) + bytes([genre])


def field(fid, data, size=None):
    return fid + (b"%05d" % len(data) if size is None else size) + data


def v2(fields, size=None, begin=b"LYRICSBEGIN", end=b"LYRICS200"):
    body = begin + b"".join(fields)
    return body + (b"%06d" % len(body) if size is None else size) + end


def v1(lyrics, end=b"LYRICSEND"):
    return b"LYRICSBEGIN" + lyrics + end


LONG_TITLE = b"A Rather Long Song Title That Keeps Going"
LONG_ARTIST = b"The Extraordinarily Long Named Band"
FULL_ID3 = id3(LONG_TITLE, LONG_ARTIST, b"Album", b"1999", b"comment", 17)

READ = {
    # The 176-byte example: lyrics "Hi" only.
    "v2_hi": v2([field(b"IND", b"10"), field(b"LYR", b"Hi\r\n")]) + id3(),
    "v2_full": AUDIO + v2([
        field(b"IND", b"11"), field(b"AUT", b"J. Lyricist"),
        field(b"EAL", b"Collected Recordings From The Basement"),
        field(b"EAR", LONG_ARTIST), field(b"ETT", LONG_TITLE),
        field(b"LYR", b"[00:01]First line\r\n[00:05][00:09]Second line\r\n\r\nAfter a gap\r\n"),
        field(b"INF", b"Recorded live\r\n  \t\r\nMixed by us\r\n"),
        field(b"IMG", b"cover.jpg||Front cover||[00:00]\r\nband.jpg||The band\r\nback.jpg\r\n"
                      b"nodesc.jpg||||[00:30]\r\n||only a description\r\n"),
    ]) + FULL_ID3,
    "v2_kept_unknown": AUDIO + v2([field(b"IND", b"00"), field(b"XYZ", b"kept data"),
                                   field(b"AUT", b"author"), field(b"QQQ", b"")]) + id3(b"t"),
    "v2_lowercase_ids": AUDIO + v2([field(b"ind", b"10"), field(b"lyr", b"lower\r\ncase")],
                                   begin=b"lyricsbegin") + id3(b"t"),
    "v2_lowercase_end": AUDIO + v2([field(b"LYR", b"x")], end=b"lyrics200") + id3(),
    "v2_size_8": AUDIO + v2([field(b"LYR", b"x")], size=b"000008") + id3(),
    "v2_size_too_big": AUDIO + v2([field(b"LYR", b"x")], size=b"999999") + id3(),
    "v2_size_not_number": AUDIO + v2([field(b"LYR", b"x")], size=b"12a4zz") + id3(),
    "v2_no_begin": AUDIO + v2([field(b"LYR", b"abc")], begin=b"LYRICSBEGIX") + id3(),
    "v2_field_size_not_number": AUDIO + v2([field(b"LYR", b"abcdefgh", size=b"x0012"),
                                            field(b"INF", b"info")]) + id3(),
    "v2_zero_size_fields": AUDIO + v2([field(b"LYR", b""), field(b"INF", b"i"), field(b"AUT", b"")]) + id3(),
    "v2_field_claims_99999": AUDIO + v2([field(b"AUT", b"a"), b"LYR99999abc"]) + id3(),
    "v2_long_line": v2([field(b"LYR", b"x" * 600 + b"\r\n" + b"y" * 10)]) + id3(),
    "v2_lf_only": v2([field(b"LYR", b"a\nb\nc\r\nd\ne")]) + id3(),
    "v2_hex_sizes": AUDIO + v2([b"XYZ$0003abc", field(b"LYR", b"x")], size=b"$00020") + id3(),
    "v2_zero_bytes": v2([field(b"LYR", b"ab\0cd\r\nef"), field(b"AUT", b"a\0b")]) + id3(),
    "v2_no_id3": AUDIO + v2([field(b"LYR", b"no tag after")]) + b"X" * 128,
    "v1_tag": AUDIO + v1(b"Old style\r\nlyrics\r\n") + id3(b"Title", b"Artist"),
    "v1_no_begin": AUDIO + b"LYRICSBEGAN text" + b"LYRICSEND" + id3(),
    "v1_beyond_window": b"LYRICSBEGIN" + b"z" * 5100 + b"LYRICSEND" + id3(),
    "v1_short_file": v1(b"") + id3(),
    # The largest version 1 tags the reader finds (5100 bytes; 5110 filling the file).
    "v1_window_edge": AUDIO + v1((b"z" * 98 + b"\r\n") * 50 + b"z" * 78 + b"\r\n") + id3(),
    "v1_small_file_edge": v1((b"z" * 98 + b"\r\n") * 50 + b"z" * 88 + b"\r\n") + id3(),
    "id3_only": AUDIO + FULL_ID3,
    "id3_lowercase": AUDIO + id3(b"t", marker=b"tag"),
    "id3_blanks": AUDIO + id3(b"  word   ", b"\0", b"x" * 30, b"2024567", b"c" * 30, 255),
    "empty": b"",
    "short_tag": b"TAG" + b"\0" * 100,
    "tiny_end_marker": b"LYRICS200" + b"\0" * 128,
    # Files that are no MPEG audio, as a link named like a track may lead to:
    # no save writes into them.
    "not_mp3_text": b"# ~/.bashrc\nexport PATH=$HOME/bin:$PATH\nalias ll='ls -l'\n",
    "not_mp3_zeros": b"\0" * 600,
    "not_mp3_id3_bad_version": b"ID3\x05\0\0\0\0\0\0" + b"\0" * 200,
    "frame_header_only": b"\xff\xfb\x90\x00",
}

LRC = {
    "basic.lrc": b"[ti:Title]\r\n[ar:Artist]\r\n[al:Album]\r\nSome information\r\n"
                 b"[00:01]First\r\n[00:05.25]Fraction\r\n[01:02.345][01:10.1]Two stamps\r\n"
                 b"word [00:03] in the middle [00:04]\r\n[00:09]\r\n",
    "lf_only.lrc": b"[AR:upper]\n[Ti:mixed\n[00:01]a\n\n[00:02]b",
    "cr_only.lrc": b"[00:01]one\r[00:02]two\r\r[xx:yy]bad\rinfo",
    "lf_cr.lrc": b"[00:01]one\n\r[00:02]two\n\r",
    "utf8_bom.lrc": b"\xef\xbb\xbf[ti:Caf\xc3\xa9]\r\n[00:01]D\xc3\xa9j\xc3\xa0 vu\r\n",
    "utf8_nobom.lrc": b"[ar:\xc3\x9cber]\n[00:01]\xe2\x82\xac uro\n",
    "cp1252.lrc": b"[ar:Caf\xe9]\r\n[00:01]d\xe9j\xe0\r\n",
    "long_line.lrc": b"[00:01]" + b"w" * 3000 + b"\r\n[00:02]" + b"[00:03]" * 40 + b"end\r\n",
    "tags_no_bracket.lrc": b"[ar:No closing\r\n[ti:]\r\n[\r\n[00:00.]x\r\n[00:00.1234]y\r\n",
    "plain.txt": b"Line one\r\n\r\n[not a tag]\r\n\tIndented\r\nlast without end",
    "empty.lrc": b"",
    "downloaded.lrc": b"[ti:Night Drive]\r\n[ar:The Examples]\r\n[by:someone]\r\n[offset:+500]\r\n\r\n"
                      b"[00:12.34]<00:12.34> Headlights <00:13.10> on <00:13.60> the road\r\n"
                      b"[00:17.5][01:02.250] Chorus line <00:17.90> again\r\n[00:00.30] (intro)\r\n"
                      b"[00:21.078]Last line [00:30] later\r\n[03:10.00]\r\n",
    "offset_negative.lrc": b"[00:01]a\n[99:58.5]b<1:00>\n[OFFSET: -2000 ]\n[offset:+9]\n",
    "word_stamps.lrc": b"[00:01]a<00:01.5>b <00:02> c\t<00:03.999>\n[00:02]<0:1><00:01.>x<\n",
}


def journal(start, old_size, area, path=b"/tmp/track.mp3", guard=4096, guard_crc=0,
            inode=1234, device=2049):
    head = b"VMJOURN1" + struct.pack("<QQQQQIII", device, inode, start, old_size, len(area),
                                     guard, guard_crc, len(path))
    head += struct.pack("<I", zlib.crc32(path + area))
    return head + struct.pack("<I", zlib.crc32(head)) + path + area


def front_journal(start, old_size, area, front_at, front, path=b"/tmp/track.mp3", guard=4096, guard_crc=0,
                  inode=1234, device=2049):
    head = b"VMJOURN2" + struct.pack("<QQQQQQQIII", device, inode, start, old_size, len(area), front_at,
                                     len(front), guard, guard_crc, len(path))
    head += struct.pack("<I", zlib.crc32(path + front + area))
    return head + struct.pack("<I", zlib.crc32(head)) + path + front + area


AREA = v2([field(b"IND", b"10"), field(b"LYR", b"new\r\n")]) + id3(b"new")
WHOLE = journal(9000, 9600, AREA)
JOURNAL = {
    "whole": WHOLE,
    "whole_no_guard": journal(9000, 9600, AREA, guard=0),
    "grows_the_file": journal(9500, 9600, AREA * 3),
    "id3_only": journal(9472, 9600, id3(b"only")),
    "torn": WHOLE[:-7],
    "header_only": WHOLE[:68],
    "bad_magic": b"X" + WHOLE[1:],
    "bad_header_crc": WHOLE[:64] + b"\0\0\0\0" + WHOLE[68:],
    "relative_path": journal(9000, 9600, AREA, path=b"relative.mp3"),
    "start_past_old_end": journal(9700, 9600, AREA),
    "empty": b"",
    "front_range": front_journal(9000, 9600, AREA, 10, b"ID3 front bytes"),
    "front_into_guard": front_journal(9000, 9600, AREA, 4900, b"x" * 200),
}


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(major, fid, data, status=0, fmt=0, size=None):
    n = len(data) if size is None else size
    if major == 2:
        return fid + n.to_bytes(3, "big") + data
    return fid + (n.to_bytes(4, "big") if major == 3 else syncsafe(n)) + bytes([status, fmt]) + data


def tag(major, frames, padding=0, flags=0, size=None):
    n = len(frames) + padding if size is None else size
    return b"ID3" + bytes([major, 0, flags]) + syncsafe(n) + frames + b"\0" * padding


def uslt(enc, lang, desc, text):
    if enc == 1:
        return b"\x01" + lang + b"\xff\xfe" + desc.encode("utf-16-le") + b"\0\0" + b"\xff\xfe" + text.encode("utf-16-le")
    return b"\x00" + lang + desc.encode("latin-1") + b"\0" + text.encode("latin-1")


def sylt(fmt, typ, entries, lang=b"eng"):
    return b"\x00" + lang + bytes([fmt, typ]) + b"\0" + b"".join(t + b"\0" + ms.to_bytes(4, "big") for t, ms in entries)


def unsync(b):
    out = bytearray()
    for i, c in enumerate(b):
        out.append(c)
        if c == 0xFF and (i + 1 == len(b) or b[i + 1] == 0 or b[i + 1] >= 0xE0):
            out.append(0)
    return bytes(out)


MPEG = (b"\xff\xfb\x90\x64" + b"\x55" * 413) * 2
LYR = uslt(0, b"eng", "", "[00:01.20]one\n[00:02]two")
ID3V2 = {
    "none": MPEG,
    "v23_latin1": tag(3, frame(3, b"TIT2", b"\0Title") + frame(3, b"USLT", LYR), 64) + MPEG,
    "v23_utf16_sylt": tag(3, frame(3, b"USLT", uslt(1, b"rus", "d", "\u041f\u0440\u0438\u0432\u0435\u0442")) +
                          frame(3, b"SYLT", sylt(2, 1, [(b"one", 1200), (b"two", 2000)])), 32) + MPEG,
    "v24_sylt_frames": tag(4, frame(4, b"SYLT", sylt(1, 1, [(b"x", 38)])) + frame(4, b"APIC", b"\0image/png\0\x03\0PNG")) + MPEG,
    "v24_unsync_frame": tag(4, frame(4, b"USLT", unsync(uslt(0, b"eng", "", "a\xff\xe0b")), 0, 0x02)) + MPEG,
    "v24_unsync_tag": tag(4, frame(4, b"USLT", unsync(uslt(0, b"eng", "", "a\xff\xe0b"))), 0, 0x80) + MPEG,
    "v23_unsync_tag": tag(3, unsync(frame(3, b"USLT", uslt(0, b"eng", "", "a\xff\xe0b"))), 0, 0x80) + MPEG,
    "v23_ext_header": tag(3, (6).to_bytes(4, "big") + b"\0" * 6 + frame(3, b"USLT", LYR), 10, 0x40) + MPEG,
    "v24_ext_header": tag(4, syncsafe(6) + b"\x01\x00" + frame(4, b"USLT", LYR), 10, 0x40) + MPEG,
    "v24_footer": tag(4, frame(4, b"USLT", LYR), 0, 0x10) + b"3DI\x04\x00\x10" + syncsafe(len(frame(4, b"USLT", LYR))) + MPEG,
    "v22_ult_slt": tag(2, frame(2, b"TT2", b"\0t") + frame(2, b"ULT", LYR) + frame(2, b"SLT", sylt(2, 1, [(b"s", 5)]))) + MPEG,
    "compressed": tag(3, frame(3, b"USLT", (50).to_bytes(4, "big") + b"x\x9c", 0, 0x80)) + MPEG,
    "encrypted": tag(4, frame(4, b"USLT", b"\x01" + LYR, 0, 0x04) + frame(4, b"APIC", b"\x01pic", 0, 0x04)) + MPEG,
    "grouped": tag(4, frame(4, b"USLT", b"\x07" + LYR, 0, 0x40)) + MPEG,
    "frame_past_tag": tag(3, frame(3, b"USLT", LYR, size=5000)) + MPEG,
    "frame_short": tag(3, frame(3, b"USLT", LYR, size=10) + frame(3, b"TIT2", b"\0t")) + MPEG,
    "not_syncsafe": tag(4, b"USLT\x00\x00\x01\xff\x00\x00" + b"x" * 300) + MPEG,
    "padding_data": tag(3, frame(3, b"USLT", LYR) + b"\0" * 5 + b"X") + MPEG,
    "tag_past_file": tag(3, frame(3, b"USLT", LYR), size=100000) + MPEG,
    "header_damaged": b"ID3\x03\x00\x00\x00\x80\x00\x00" + MPEG,
    "header_cut": b"ID3\x03",
    "two_uslt_two_sylt": tag(3, frame(3, b"USLT", uslt(0, b"eng", "", "a")) + frame(3, b"USLT", uslt(0, b"deu", "", "b")) +
                             frame(3, b"SYLT", sylt(2, 1, [(b"x", 1)])) + frame(3, b"SYLT", sylt(2, 5, [(b"e", 2)])), 100) + MPEG,
}


def write(dirname, name, data):
    path = os.path.join(HERE, dirname, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


for name, data in READ.items():
    write("corpus_read", name + ".mp3", data)
for name, data in LRC.items():
    write("corpus_lrc", name, data)
for name, data in JOURNAL.items():
    write("corpus_journal", name + ".vmj", data)
for name, data in ID3V2.items():
    write("corpus_id3v2", name + ".mp3", data)
