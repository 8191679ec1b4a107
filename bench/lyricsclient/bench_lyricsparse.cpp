// Time to scrape a result page of 10,000 and of 20,000 title rows, and the
// ratio of the two (about 2 when the cost is linear in the page's size).
// The same for pages built to hurt a scan that searches again from the
// front: a result table whose rows all come before one far "<TR>", an
// artist table of many "</TD>" with one "<TD" at its end, and a lyrics page
// of as many lines. Last, for comparison, the title rows scraped by cutting
// the text from the front as the rules are written (fuzz/lyricsclient's
// model), whose cost grows with the square of the page.
//
//   bench_lyricsparse [ROWS]     default 10000 (and twice as many)
#include "lyricsclient/getlyrparse.h"
#include "fuzz/lyricsclient/pagemodel.h"  // the rules cut from the front, for comparison

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

std::string TitlePage(int Rows) {
  std::string P =
      "<HTML><BODY><TABLE><TR><TD>Pages: <A HREF=\"/q?s=x&page=2\">2</A></TD></TR></TABLE>\n"
      "<TABLE BORDER=1>\n<TR><TH>Artist</TH><TH>Album</TH><TH>Title</TH></TR>\n";
  for (int I = 0; I < Rows; ++I) {
    const std::string N = std::to_string(I);
    P.append("<TR>");
    if (I % 3 == 0)
      P.append("<TD ROWSPAN=3><A HREF=\"/artist/").append(N).append("\">Artist ").append(N).append("</A></TD>");
    P.append("<TD><A HREF=\"/album/").append(N).append("\">Album ").append(N).append("</A></TD>");
    P.append("<TD><A HREF=\"/lyrics/").append(N).append("\">Title number ").append(N).append("</A></TD></TR>\n");
  }
  return P + "</TABLE></BODY></HTML>\n";
}

std::string FarRowPage(int Rows) {
  std::string P = "<TABLE><TR><TH>x</TH></TR>";
  for (int I = 0; I < Rows; ++I) P += "<TD>cell</TD></TR>\n";
  return P + "<TR><TD>last</TD></TR></TABLE>";
}

std::string FarCellPage(int Rows) {
  std::string P = "lick on an artist to<TABLE><TR><TH>x</TH></TR>";
  for (int I = 0; I < Rows; ++I) P += "<A HREF=\"/a\">x</A></TD>\n";
  return P + "<TD><A HREF=\"/z\">Z</A></TD></TABLE>";
}

std::string LyricsPage(int Rows) {
  std::string P;
  for (int I = 0; I < Rows; ++I) P.append("Line ").append(std::to_string(I)).append(" of the song &gt;<BR>\n<BR>\n");
  return P;
}

// CPU time of this thread: the machine may be busy with other work.
double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

// Best of several runs of each, in milliseconds of CPU time; the two runs alternate so
// that the state of the heap favours neither.
std::pair<double, double> Time(const std::function<std::size_t()>& RunA, const std::function<std::size_t()>& RunB) {
  double BestA = 1e300, BestB = 1e300;
  std::size_t Sink = 0;
  auto Once = [&Sink](const std::function<std::size_t()>& Run, double& Best) {
    const double Start = CpuMs();
    Sink += Run();
    Best = std::min(Best, CpuMs() - Start);
  };
  for (int I = 0; I < 15; ++I) {
    Once(RunA, BestA);
    Once(RunB, BestB);
  }
  if (Sink == 0) std::puts("(nothing parsed)");
  return {BestA, BestB};
}

void Report(const char* Name, int Rows, const std::function<std::string(int)>& Make, bool Lyrics, bool Model = false) {
  const std::string Small = Make(Rows), Large = Make(2 * Rows);
  auto Parse = [Lyrics, Model](const std::string& Page) {
    return [&Page, Lyrics, Model]() -> std::size_t {
      if (Lyrics) return lyrics::ExtractLyrics(Page).size();
      lyrics::TListState S;
      if (Model)
        pagemodel::ParsePage(Page, S);
      else
        lyrics::ParsePage(Page, S);
      return S.Results.size() + 1;
    };
  };
  const auto [A, B] = Time(Parse(Small), Parse(Large));
  std::printf("%-22s %6d rows %8.2f ms (%5.1f MB/s)   %6d rows %8.2f ms (%5.1f MB/s)   ratio %.2f\n", Name, Rows, A,
              Small.size() / A / 1000.0, 2 * Rows, B, Large.size() / B / 1000.0, B / A);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  Report("title rows", Rows, TitlePage, false);
  Report("rows before a far <TR>", Rows, FarRowPage, false);
  Report("cells before a far <TD", Rows, FarCellPage, false);
  Report("lyrics lines", Rows, LyricsPage, true);
  std::puts("cut from the front (the rules as written, for comparison):");
  Report("title rows", Rows, TitlePage, false, true);
  return 0;
}
