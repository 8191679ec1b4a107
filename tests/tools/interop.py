#!/usr/bin/env python3
"""Tracks written by `versetag set` read back the same with independent readers.

usage: interop.py exiftool|mutagen|eyed3 VERSETAG
exiftool checks the ID3v1 and Lyrics3 fields and that it has no warning;
mutagen and eyeD3 check the ID3v1 fields.
Exits 77 (skipped) when the reader is not installed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# name, code page, options of `versetag set`, then what a reader must see:
# ID3v1 fields (genre by name) and Lyrics3 fields (text as stored, CR LF lines).
CASES = [
    dict(name="plain", codepage="1252",
         set=dict(title="Song", artist="Band", album="Record", year="2001", comment="Nice one",
                  genre="Rock", author="Writer",
                  lyrics=["[00:01]Hello", "world"], info=["Recorded live"],
                  images=["cover.jpg\tFront\t[00:05]", "back.jpg"]),
         id3=dict(title="Song", artist="Band", album="Record", year="2001", comment="Nice one",
                  genre="Rock"),
         lyrics3=dict(Author="Writer", Lyrics="[00:01]Hello\r\nworld\r\n",
                      AdditionalInfo="Recorded live\r\n",
                      AssociatedImageFile="cover.jpg||Front||[00:05]\r\nback.jpg\r\n",
                      Indications="11")),
    dict(name="long fields", codepage="1252",
         set=dict(title="A title of forty characters, no less!!!!", artist="B" * 45,
                  album="C" * 31, genre="141", lyrics=["no stamps here"]),
         id3=dict(title="A title of forty characters, n", artist="B" * 30, album="C" * 30,
                  genre="Christian Rock"),
         lyrics3=dict(ExtendedTrackTitle="A title of forty characters, no less!!!!",
                      ExtendedArtistName="B" * 45, ExtendedAlbumName="C" * 31,
                      Lyrics="no stamps here\r\n", Indications="10")),
    dict(name="western accents", codepage="1252",
         set=dict(title="Café – déjà vu", artist="Motörhead", comment="Señor", author="Zoë",
                  lyrics=["Ça va très bien…"]),
         id3=dict(title="Café – déjà vu", artist="Motörhead", comment="Señor"),
         lyrics3=dict(Author="Zoë", Lyrics="Ça va très bien…\r\n")),
    dict(name="cyrillic", codepage="1251",
         set=dict(title="Привет", artist="Группа", lyrics=["[00:02]Слова"]),
         id3=dict(title="Привет", artist="Группа"),
         lyrics3=dict(Lyrics="[00:02]Слова\r\n", Indications="11")),
]

# Fields set first and then shorter: nothing of the longer value may show
# behind the new one. A raw ID3v1.1 tag with track number 7 keeps it under a
# comment of 28 characters; a 30-character comment of version 1.0 leaves none.
V11_COMMENT = b"old" + bytes(25) + b"\x00\x07"
V10_COMMENT = b"o" * 30
CASES += [
    dict(name="shorter values", codepage="1252",
         pre=dict(title="A long title of thirty chars!!", artist="Artist Artist",
                  album="c st comment", year="2001", comment="a comment of some length"),
         set=dict(title="Short", artist="Artist", album="c", year="1999", comment="c"),
         id3=dict(title="Short", artist="Artist", album="c", year="1999", comment="c"),
         lyrics3=dict()),
    dict(name="track number kept", codepage="1252", raw_comment=V11_COMMENT,
         set=dict(comment="x" * 28),
         id3=dict(title="Raw", comment="x" * 28, track="7"),
         lyrics3=dict()),
    dict(name="no stray track number", codepage="1252", raw_comment=V10_COMMENT,
         set=dict(comment="short"),
         id3=dict(title="Raw", comment="short", track=""),
         lyrics3=dict()),
]

CHARSETS = {"1252": "cp1252", "1251": "cp1251"}


def write_track(versetag, folder, case):
    track = os.path.join(folder, case["name"].replace(" ", "_") + ".mp3")
    with open(track, "wb") as f:
        f.write(b"\xff\xfb\x90\x00" + bytes(4092))
        if "raw_comment" in case:
            f.write(b"TAG" + b"Raw".ljust(30, b"\0") + bytes(30 + 30 + 4) + case["raw_comment"] + b"\x0c")
    if "pre" in case:
        run_set(versetag, folder, case, track, case["pre"])
    run_set(versetag, folder, case, track, case["set"])
    return track


def run_set(versetag, folder, case, track, opts):
    args = [versetag, "--codepage", case["codepage"], "set", track]
    for key in ("title", "artist", "album", "year", "comment", "genre", "author"):
        if key in opts:
            args += ["--" + key, opts[key]]
    for key in ("lyrics", "info"):
        if key in opts:
            name = os.path.join(folder, key + ".txt")
            with open(name, "w", encoding="utf-8") as f:
                f.write("\n".join(opts[key]) + "\n")
            args += ["--%s-file" % key, name]
    for item in opts.get("images", []):
        args += ["--image", item]
    run = subprocess.run(args, capture_output=True, text=True)
    if run.returncode != 0 or run.stderr:
        raise AssertionError("versetag set failed (%d): %s" % (run.returncode, run.stderr))


def latin1_to(text, charset):
    try:
        return text.encode("latin-1").decode(charset)
    except UnicodeError:
        return text


def read_exiftool(track, charset):
    out = subprocess.run(["exiftool", "-j", "-a", "-G1", "-charset", "id3=" + charset,
                          "-charset", "exif=" + charset, track],
                         capture_output=True, check=True).stdout
    tags = json.loads(out.decode("utf-8"))[0]
    warnings = [str(v) for k, v in tags.items() if "Warning" in k]
    if warnings:
        raise AssertionError("exiftool warns: %s" % "; ".join(warnings))
    id3 = {k.split(":", 1)[1].lower(): str(v) for k, v in tags.items() if k.startswith("ID3v1:")}
    # exiftool takes Lyrics3 text as Latin-1; take the bytes back to the code page.
    lyrics3 = {k.split(":", 1)[1]: latin1_to(str(v), charset)
               for k, v in tags.items() if k.startswith("Lyrics3:")}
    return id3, lyrics3


def read_mutagen(track, charset):
    import mutagen.id3

    tags = mutagen.id3.ID3(track)  # no ID3v2 header: falls back to ID3v1
    if tags.version[0] != 1:
        raise AssertionError("mutagen found no ID3v1 tag")
    # mutagen decodes ID3v1 as Latin-1; take the bytes back to the code page.
    text = lambda frame: latin1_to(frame.text[0], charset)
    id3 = {}
    for key, frame_id in (("title", "TIT2"), ("artist", "TPE1"), ("album", "TALB"),
                          ("year", "TDRC")):
        if frame_id in tags:
            id3[key] = text(tags[frame_id]) if key != "year" else str(tags[frame_id].text[0])
    comments = tags.getall("COMM")
    if comments:
        id3["comment"] = text(comments[0])
    if "TCON" in tags:
        id3["genre"] = tags["TCON"].genres[0]
    if "TRCK" in tags:
        id3["track"] = str(tags["TRCK"].text[0])
    return id3, None


def read_eyed3(track, charset):
    import logging
    import eyed3.id3

    logging.getLogger("eyed3").setLevel(logging.ERROR)  # "unknown genre 255" is no fault
    tag = eyed3.id3.Tag()
    if not tag.parse(track, version=eyed3.id3.ID3_V1):
        raise AssertionError("eyeD3 found no ID3v1 tag")
    # eyeD3 decodes ID3v1 as Latin-1; take the bytes back to the code page.
    text = lambda value: latin1_to(value or "", charset)
    id3 = dict(title=text(tag.title), artist=text(tag.artist), album=text(tag.album))
    date = tag.getBestDate()
    if date is not None:
        id3["year"] = str(date)
    if tag.comments:
        id3["comment"] = text(tag.comments[0].text)
    if tag.genre is not None and tag.genre.name:
        id3["genre"] = tag.genre.name
    if tag.track_num and tag.track_num[0]:
        id3["track"] = str(tag.track_num[0])
    return id3, None


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("exiftool", "mutagen", "eyed3"):
        print(__doc__, file=sys.stderr)
        return 2
    reader, versetag = sys.argv[1], sys.argv[2]
    if reader == "exiftool" and shutil.which("exiftool") is None:
        print("SKIP: exiftool not installed")
        return SKIP
    if reader == "mutagen":
        try:
            import mutagen.id3  # noqa: F401
        except ImportError:
            print("SKIP: python3 mutagen not installed")
            return SKIP
    if reader == "eyed3":
        try:
            import eyed3.id3  # noqa: F401
        except ImportError:
            print("SKIP: python3 eyed3 not installed")
            return SKIP
    read = dict(exiftool=read_exiftool, mutagen=read_mutagen, eyed3=read_eyed3)[reader]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="versetag-interop-") as folder:
        for case in CASES:
            track = write_track(versetag, folder, case)
            id3, lyrics3 = read(track, CHARSETS[case["codepage"]])
            expected_id3 = dict(title="", artist="", album="", year="", comment="")
            expected_id3.update(case["id3"])
            checks = [("ID3v1 " + k, v, id3.get(k, "")) for k, v in expected_id3.items()]
            expected_id3.pop("track", None)
            if "genre" in case["id3"]:
                checks.append(("ID3v1 genre", case["id3"]["genre"], id3.get("genre")))
            if "track" in case["id3"]:
                checks.append(("ID3v1 track", case["id3"]["track"], id3.get("track", "")))
            if lyrics3 is not None:
                checks += [("Lyrics3 " + k, v, lyrics3.get(k)) for k, v in case["lyrics3"].items()]
            for what, want, got in checks:
                if want != got:
                    failures += 1
                    print("FAIL %s: %s: expected %r, %s read %r"
                          % (case["name"], what, want, reader, got))
            print("%s: %d fields checked" % (case["name"], len(checks)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
