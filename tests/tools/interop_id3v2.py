#!/usr/bin/env python3
"""Tracks written by `versetag set --id3v2-lyrics --lrc-file` read back the same
with independent readers: the USLT text and SYLT entries of the ID3v2 tag, the
other frames of a tag the track had, and the .lrc file beside the track.

usage: interop_id3v2.py mutagen|eyed3|ffprobe|kid3|mpv VERSETAG
Exits 77 (skipped) when the reader is not installed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

LYRICS = ["[00:01.20]Привет, мир", "plain 日本語 line", "[00:02.40][00:05]two é", "[01:00.07]"]
USLT = "\n".join(LYRICS)
# (text, ms) in time order, one per stamp.
SYLT = [("Привет, мир", 1200), ("two é", 2400), ("two é", 5000), ("", 60070)]
# What the .lrc file holds: (seconds, text) per line, in time order; an
# unstamped line takes the time of the line before it.
LRC = [(1.2, "Привет, мир"), (1.2, "plain 日本語 line"), (2.4, "two é"), (5.0, "two é"), (60.07, "")]
TITLE, ARTIST = "Song", "Band"


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame24(fid, data):
    return fid + syncsafe(len(data)) + b"\0\0" + data


# A version 2.4 tag with a title and a picture, which the save must keep.
EXISTING = (lambda frames: b"ID3\x04\0\0" + syncsafe(len(frames) + 3000) + frames + bytes(3000))(
    frame24(b"TIT2", b"\x03Kept title") + frame24(b"APIC", b"\0image/png\0\x03\0PNGDATA"))

# name, the tag before the audio
CASES = [("new tag", b""), ("existing 2.4 tag", EXISTING)]


def mpeg_audio(frames):
    # MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417-byte silent frames.
    return (b"\xff\xfb\x90\x00" + bytes(413)) * frames


def write_track(versetag, folder, index, front):
    sub = os.path.join(folder, str(index))
    os.mkdir(sub)
    track = os.path.join(sub, "song.mp3")
    with open(track, "wb") as f:
        f.write(front + mpeg_audio(300))
    lyrics = os.path.join(folder, "lyrics.txt")
    with open(lyrics, "w", encoding="utf-8") as f:
        f.write("\n".join(LYRICS) + "\n")
    run = subprocess.run([versetag, "--codepage", "1252", "set", track, "--title", TITLE, "--artist", ARTIST,
                          "--lyrics-file", lyrics, "--id3v2-lyrics", "--lrc-file"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError("versetag set failed (%d): %s" % (run.returncode, run.stderr))
    return track, os.path.join(sub, "song.lrc")


def python3():
    return "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable


def read_mutagen(track, lrc, existing):
    import mutagen.id3

    t = mutagen.id3.ID3(track, load_v1=False)  # the ID3v2 tag alone
    got = dict(version=t.version[:2],
               uslt=[(f.lang, f.desc, f.text) for f in t.getall("USLT")],
               sylt=[(f.lang, f.format, f.type, [(x, y) for x, y in f.text]) for f in t.getall("SYLT")],
               title=str(t.get("TIT2", "")), pictures=len(t.getall("APIC")))
    want = dict(version=(2, 4) if existing else (2, 3), uslt=[("eng", "", USLT)], sylt=[("eng", 2, 1, SYLT)],
                title="Kept title" if existing else "", pictures=1 if existing else 0)
    return [(k, want[k], got[k]) for k in want]


def read_eyed3(track, lrc, existing):
    import logging
    import eyed3

    logging.getLogger("eyed3").setLevel(logging.ERROR)
    tag = eyed3.load(track).tag
    lang = lambda l: l.decode() if isinstance(l, bytes) else l
    return [("version", (2, 4) if existing else (2, 3), tuple(tag.version[:2])),
            ("USLT", [("eng", "", USLT)], [(lang(f.lang), f.description, f.text) for f in tag.lyrics])]


def run_json(args):
    return json.loads(subprocess.run(args, capture_output=True, check=True).stdout.decode("utf-8"))


def read_ffprobe(track, lrc, existing):
    tags = run_json(["ffprobe", "-v", "error", "-of", "json", "-show_format", track])["format"]["tags"]
    checks = [("lyrics-eng", USLT, tags.get("lyrics-eng"))]
    if existing:
        checks.append(("title", "Kept title", tags.get("title")))
    # The .lrc file as a subtitle file: its tags, and one event per line at its time.
    sub = run_json(["ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_packets", lrc])
    checks.append(("lrc format", "lrc", sub["format"]["format_name"]))
    checks.append(("lrc title", TITLE, sub["format"].get("tags", {}).get("title")))
    checks.append(("lrc artist", ARTIST, sub["format"].get("tags", {}).get("artist")))
    checks.append(("lrc times", [t for t, _ in LRC], [round(float(p["pts_time"]), 2) for p in sub["packets"]]))
    # The text of each event, through ffmpeg's subtitle decoder (SubRip out).
    srt = subprocess.run(["ffmpeg", "-v", "error", "-i", lrc, "-f", "srt", "-"], capture_output=True,
                         check=True).stdout.decode("utf-8")
    texts = [block.split("\n", 2)[2] if block.count("\n") >= 2 else "" for block in srt.strip("\n").split("\n\n")]
    checks.append(("lrc texts", [t for _, t in LRC if t], [t.strip() for t in texts if t.strip()]))
    return checks


def read_kid3(track, lrc, existing):
    out = subprocess.run(["kid3-cli", "-c", "get lyrics 2", track], capture_output=True, check=True).stdout
    return [("lyrics", USLT + "\n", out.decode("utf-8"))]


def read_mpv(track, lrc, existing):
    out = subprocess.run(["mpv", "--no-config", "--vo=null", "--ao=null", "--end=0.2", "--sub-auto=exact",
                          "--term-playing-msg=LYRICS<${metadata/by-key/lyrics-eng}>", track],
                         capture_output=True, timeout=60).stdout.decode("utf-8", "replace")
    start, end = out.find("LYRICS<"), out.find(">", out.find("LYRICS<"))
    lyrics = out[start + 7:end] if start >= 0 else None
    external = any("--sid=" in line and "'song.lrc'" in line and "(external)" in line for line in out.splitlines())
    return [("lyrics-eng", USLT, lyrics), ("song.lrc listed as an external subtitle track", True, external)]


READERS = dict(mutagen=(read_mutagen, "module", "mutagen.id3"), eyed3=(read_eyed3, "module", "eyed3"),
               ffprobe=(read_ffprobe, "program", "ffprobe"), kid3=(read_kid3, "program", "kid3-cli"),
               mpv=(read_mpv, "program", "mpv"))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in READERS:
        print(__doc__, file=sys.stderr)
        return 2
    reader, versetag = sys.argv[1], sys.argv[2]
    read, kind, what = READERS[reader]
    if kind == "program" and shutil.which(what) is None or reader == "ffprobe" and shutil.which("ffmpeg") is None:
        print("SKIP: %s not installed" % what)
        return SKIP
    if kind == "module":
        try:
            __import__(what)
        except ImportError:
            print("SKIP: python3 %s not installed" % what)
            return SKIP
    failures = 0
    with tempfile.TemporaryDirectory(prefix="versetag-interop-id3v2-") as folder:
        for index, (name, front) in enumerate(CASES):
            track, lrc = write_track(versetag, folder, index, front)
            checks = read(track, lrc, bool(front))
            for field, want, got in checks:
                if want != got:
                    failures += 1
                    print("FAIL %s: %s: expected %r, %s read %r" % (name, field, want, reader, got))
            print("%s: %d checks" % (name, len(checks)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
