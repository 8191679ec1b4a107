#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_lyricsclient_pages into corpus_pages/: a few
small pages for each rule. The stored test pages are seeds too (pages.seeds)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus_pages")

SEEDS = {
    "nav_only": b'<TABLE>&page=2 &page=3 &page=</TABLE><TABLE>&page=4</TABLE>',
    "rowspans": b'<TABLE><TR><TH>a</TH></TR>'
                b'<TR><TD ROWSPAN=3><A HREF="/a">A</A></TD><TD ROWSPAN="2"><A HREF="/b">B</A></TD>'
                b'<TD><A HREF="/c">C</A></TD></TR><TR><TD><A HREF="/d">D</A></TD></TR></TABLE>',
    "artist_cells": b'lick on an artist to<TABLE><TR></TR><TR><TD><A HREF="/1">One</A></TD>'
                    b'<TD><A HREF="/2"></A></TD><TD>x</TD></TR></TABLE>',
    "lyrics_crlf": b'a<BR>\r\n<BR>\r\nb\r\n<BR>\r<I>c</I><BR>\n&g&gt;t;&nbsp;&lt;<BR>',
    "no_table_end": b'<TABLE>&page=9</TABLE><TABLE><TR></TR><TR><TD><A HREF="/x">X</A></TD></TR>',
    "hostile_links": b'<TABLE><TR></TR><TR><TD></TD><TD></TD><TD><A HREF="//e.example/">E</A></TD></TR>'
                     b'<TR><TD></TD><TD></TD><TD><A HREF="/a b">F</A></TD></TR></TABLE>',
}

def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)

if __name__ == "__main__":
    main()
