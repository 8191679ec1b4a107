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
  TSearchContext(TSearchHost& H, const TLyricsSite& S, const std::string& QueryUrl)
      : Host(H), Site(S), Url(QueryUrl) {}
  TSearchHost& Host;
  const TLyricsSite Site;
  std::string Url;
  HINTERNET Session = nullptr;
  std::int32_t TotalBytes = 0;
  std::string PageText;
  TListState List;
};

// Closed once: after a page failed to open, every later request of the
// search fails without reaching the server.
void CloseSession(TSearchContext& C) {
  if (!C.Session) return;
  InternetCloseHandle(C.Session);
  C.Session = nullptr;
}

// Reads Request into PageText up to its end, a failed read or kMaxPageBytes,
// telling Progress after every read; closes the request.
template <class TProgress>
void ReadPage(TSearchContext& C, HINTERNET Request, TProgress Progress) {
  char Buffer[kReadSize + 1];
  C.PageText.clear();
  for (;;) {
    std::uint32_t BytesRead = 0;
    const bool ReadOk = InternetReadFile(Request, Buffer, kReadSize, &BytesRead);
    BytesRead = std::min(BytesRead, kReadSize);
    C.TotalBytes += static_cast<std::int32_t>(BytesRead);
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
}

HINTERNET OpenUrl(TSearchContext& C, const std::string& Url) {
  return InternetOpenUrlA(C.Session, Url.c_str(), "", 0, INTERNET_FLAG_RELOAD, 0);
}

// Page N of the list at Url; true when it has text.
bool FetchPage(TSearchContext& C, std::int32_t N) {
  const std::string PageUrl = N == 1 ? C.Url : C.Url + "&page=" + LongToStr(N);
  HINTERNET Request = OpenUrl(C, PageUrl);
  if (!Request) {
    CloseSession(C);
    return false;
  }
  ReadPage(C, Request, [&] {
    C.Host.ShowStatus("Getting page " + LongToStr(N) + ", " + LongToStr(C.TotalBytes) + " bytes");
  });
  return !C.PageText.empty();
}

// Every page of the result list at Url, into C.List.
void GetList(TSearchContext& C) {
  C.List = TListState{};
  C.Host.ShowStatus("Requesting list ...");
  C.TotalBytes = 0;
  for (std::int32_t PageNo = 1; PageNo <= std::min(C.List.LastPageNo, kMaxListPages); ++PageNo) {
    if (!FetchPage(C, PageNo)) break;
    ParsePage(C.PageText, C.List);
  }
}

// The chosen title line (at most 255 characters), empty when none.
std::string GetTitle(TSearchContext& C) {
  GetList(C);
  if (C.List.IsArtistList) {
    const std::string Artist = C.Host.SelectArtist(C.List.Results);
    C.List.Results.clear();
    if (Artist.empty()) return {};
    const std::vector<std::string> Fields = SplitResultLine(Artist);
    C.Host.ShowArtist(ShortStr(Fields[0]));
    C.Url = C.Site.Base + (Fields.size() > 1 ? Fields[1] : std::string());
    GetList(C);
  }
  if (C.List.Results.empty()) {
    C.Host.ShowError(kNoTitlesFound);
    return {};
  }
  C.Host.ShowStatus("Select Title...");
  std::string Line = ShortStr(C.Host.SelectTitle(C.List.Results));
  C.List.Results.clear();
  return Line;
}

}  // namespace

std::uint8_t GetLyricsFromServer(TSearchHost& Host, const TLyricsSite& Site, const std::string& QueryUrl,
                                 TSearchResult& Result) {
  if (!BindWinInet()) return SearchNoConnection;
  TSearchContext C(Host, Site, QueryUrl);
  C.Session = InternetOpenA(kAgentName, 0, "", "", 0);
  if (!C.Session) return SearchNoConnection;

  const std::string Line = GetTitle(C);
  if (Line.empty()) {
    Host.ShowStatus("");
    CloseSession(C);
    return SearchNoTitle;
  }
  // Fields keep their places, so an empty artist or album moves nothing.
  std::vector<std::string> Fields = SplitResultLine(Line);
  Fields.resize(std::max<std::size_t>(Fields.size(), 4));
  Result.FoundArtist = ShortStr(Fields[0]);
  Result.FoundAlbum = ShortStr(Fields[1]);
  Result.FoundTitle = ShortStr(Fields[2]);

  Host.ShowStatus("Requesting lyrics");
  HINTERNET Request = IsSiteLink(Fields[3]) ? OpenUrl(C, C.Site.Base + Fields[3]) : nullptr;
  if (!Request) {
    CloseSession(C);
    return SearchDone;
  }
  Host.ShowStatus("Getting lyrics ...");
  C.TotalBytes = 0;
  ReadPage(C, Request, [&] { Host.ShowStatus("Getting lyrics ..." + LongToStr(C.TotalBytes) + " bytes"); });
  Result.LyricsText = ExtractLyrics(C.PageText);
  CloseSession(C);
  return SearchDone;
}

}  // namespace lyrics
