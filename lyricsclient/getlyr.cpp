// The lyrics search over the internet layer.
#include "lyricsclient/getlyr.h"

#include "lyricsclient/getlyrparse.h"
#include "lyricsclient/wininet.h"
#include "support/strutil.h"

#include <algorithm>
#include <cstring>

namespace lyrics {

namespace {

// State of one search; lives for one press of "Continue".
struct TSearchContext {
  TSearchContext(TSearchHost& H, const TLyricsSite& S, const std::string& QueryUrl, const TSearchControl& Ctl)
      : Host(H), Site(S), Url(QueryUrl), Control(Ctl) {}
  TSearchHost& Host;
  const TLyricsSite Site;
  std::string Url;
  const TSearchControl Control;
  HINTERNET Session = nullptr;
  std::int32_t TotalBytes = 0;
  std::string PageText;
  TListState List;
  TNetError LastError;  // of the last failed request, kept when the session closes
  TNetError ListError;  // the first failure while the current list was read

  bool Cancelled() const { return Control.Cancel && Control.Cancel->Cancelled(); }
};

// Closed once: after a page failed to open, every later request of the
// search fails without reaching the server.
void CloseSession(TSearchContext& C) {
  if (!C.Session) return;
  InternetCloseHandle(C.Session);
  C.Session = nullptr;
}

// Remembers why the last request failed.
void NoteFailure(TSearchContext& C) {
  if (C.Session)
    if (TNetError E = InternetLastError(C.Session)) C.LastError = E;
  if (!C.LastError) C.LastError = {TNetFailure::Broken, "Cannot reach " + C.Site.Host()};
  if (!C.ListError) C.ListError = C.LastError;
}

// Reads Request into PageText up to its end, a failed read or kMaxPageBytes,
// telling Progress after every read; closes the request. False when a read
// failed (the text read so far stays).
template <class TProgress>
bool ReadPage(TSearchContext& C, HINTERNET Request, TProgress Progress) {
  char Buffer[kReadSize + 1];
  C.PageText.clear();
  bool Ok = true;
  for (;;) {
    std::uint32_t BytesRead = 0;
    const bool ReadOk = InternetReadFile(Request, Buffer, kReadSize, &BytesRead);
    BytesRead = std::min(BytesRead, kReadSize);
    C.TotalBytes += static_cast<std::int32_t>(BytesRead);
    if (!ReadOk) {
      Ok = false;
      NoteFailure(C);
    }
    if (C.Cancelled()) break;
    Progress();
    if (BytesRead > 0) {
      Buffer[BytesRead] = '\0';
      C.PageText.append(Buffer, std::strlen(Buffer));  // up to the first zero byte
    }
    if (!ReadOk || BytesRead == 0) break;
    if (C.PageText.size() >= kMaxPageBytes) {
      C.PageText.resize(kMaxPageBytes);
      break;
    }
  }
  InternetCloseHandle(Request);
  return Ok;
}

HINTERNET OpenUrl(TSearchContext& C, const std::string& Url) {
  HINTERNET Request = InternetOpenUrlA(C.Session, Url.c_str(), "", 0, INTERNET_FLAG_RELOAD, 0);
  if (!Request) NoteFailure(C);
  return Request;
}

// Page N of the list at Url; true when it has text.
bool FetchPage(TSearchContext& C, std::int32_t N) {
  const std::string PageUrl = N == 1 ? C.Url : C.Url + "&page=" + LongToStr(N);
  HINTERNET Request = OpenUrl(C, PageUrl);
  if (!Request) {
    CloseSession(C);
    return false;
  }
  ReadPage(C, Request,
           [&] { C.Host.ShowStatus("Getting page " + LongToStr(N) + ", " + LongToStr(C.TotalBytes) + " bytes"); });
  return !C.PageText.empty();
}

// Every page of the result list at Url, into C.List.
void GetList(TSearchContext& C) {
  C.List = TListState{};
  C.ListError = {};
  C.Host.ShowStatus("Requesting list ...");
  C.TotalBytes = 0;
  for (std::int32_t PageNo = 1; PageNo <= std::min(C.List.LastPageNo, kMaxListPages); ++PageNo) {
    if (C.Cancelled() || !FetchPage(C, PageNo)) break;
    ParsePage(C.PageText, C.List);
  }
}

// The chosen title line (whole, link included), empty when none.
std::string GetTitle(TSearchContext& C) {
  GetList(C);
  if (C.Cancelled()) return {};
  if (C.List.IsArtistList) {
    const std::string Artist = C.Host.SelectArtist(C.List.Results);
    C.List.Results.clear();
    if (Artist.empty() || C.Cancelled()) return {};
    const std::vector<std::string> Fields = SplitResultLine(Artist);
    C.Host.ShowArtist(ShortStr(Fields[0]));
    C.Url = C.Site.Base + (Fields.size() > 1 ? Fields[1] : std::string());
    GetList(C);
    if (C.Cancelled()) return {};
  }
  if (C.List.Results.empty()) {
    // Nothing listed: because a request failed, or because the site has nothing.
    C.Host.ShowError(C.ListError ? C.ListError.Text : std::string(kNoTitlesFound));
    return {};
  }
  C.Host.ShowStatus("Select Title...");
  std::string Line = C.Host.SelectTitle(C.List.Results);
  C.List.Results.clear();
  return Line;
}

}  // namespace

std::string CutLyrics(const std::string& Lyrics) {
  if (Lyrics.size() <= kMaxLyricsText) return Lyrics;
  // Every line ends in CR LF: keep the lines that end within the limit.
  const std::size_t Lf = Lyrics.rfind('\n', kMaxLyricsText - 1);
  return Lf == std::string::npos ? Lyrics.substr(0, kMaxLyricsText) : Lyrics.substr(0, Lf + 1);
}

std::uint8_t GetLyricsFromServer(TSearchHost& Host, const TLyricsSite& Site, const std::string& QueryUrl,
                                 TSearchResult& Result, const TSearchControl& Control) {
  if (!BindWinInet()) return SearchNoConnection;
  TSearchContext C(Host, Site, QueryUrl, Control);
  TSessionOptions Options;
  Options.Cancel = Control.Cancel;
  Options.Budget = Control.Budget;
  Options.BudgetText = "The search at " + Site.Host() + " took more than " + DurationText(Control.Budget) + ": stopped";
  C.Session = InternetOpenSession(kAgentName, Options);
  if (!C.Session) return SearchNoConnection;

  const std::string Line = GetTitle(C);
  if (C.Cancelled()) {
    CloseSession(C);
    return SearchCancelled;
  }
  if (Line.empty()) {
    Host.ShowStatus("");
    CloseSession(C);
    return SearchNoTitle;
  }
  // Fields keep their places, so an empty artist or album moves nothing;
  // each is cut to 255 characters, the link is kept whole.
  std::vector<std::string> Fields = SplitResultLine(Line);
  Fields.resize(std::max<std::size_t>(Fields.size(), 4));
  Result.FoundArtist = ShortStr(Fields[0]);
  Result.FoundAlbum = ShortStr(Fields[1]);
  Result.FoundTitle = ShortStr(Fields[2]);

  Host.ShowStatus("Requesting lyrics");
  if (!IsSiteLink(Fields[3])) {
    CloseSession(C);
    Host.ShowError("The chosen title has no link to its lyrics on " + Site.Host() + ": nothing was requested");
    return SearchDone;
  }
  HINTERNET Request = OpenUrl(C, C.Site.Base + Fields[3]);
  if (!Request) {
    CloseSession(C);
    if (C.Cancelled()) return SearchCancelled;
    Host.ShowError(C.LastError.Text);
    return SearchDone;
  }
  Host.ShowStatus("Getting lyrics ...");
  C.TotalBytes = 0;
  const bool Whole =
      ReadPage(C, Request, [&] { Host.ShowStatus("Getting lyrics ..." + LongToStr(C.TotalBytes) + " bytes"); });
  CloseSession(C);
  if (C.Cancelled()) return SearchCancelled;
  if (!Whole) {  // a page that broke off gives no lyrics: a part would pass for the whole
    Host.ShowError(C.LastError.Text);
    return SearchDone;
  }
  std::string Lyrics = ExtractLyrics(C.PageText);
  if (Lyrics.size() > kMaxLyricsText) {
    const std::string Cut = CutLyrics(Lyrics);
    Host.ShowWarning("The lyrics found have " + LongToStr(static_cast<std::int32_t>(Lyrics.size())) +
                     " characters, more than the " + LongToStr(static_cast<std::int32_t>(kMaxLyricsText)) +
                     " the lyrics box takes: only the first " + LongToStr(static_cast<std::int32_t>(Cut.size())) +
                     " were taken.");
    Lyrics = Cut;
  }
  Result.LyricsText = std::move(Lyrics);
  return SearchDone;
}

}  // namespace lyrics
