// Tabbed list items: the item list with its sorted key list and marks, and
// the string list box (selection, check boxes, key search, sorting).
#include "controls/tablist.h"

#include "controls/scroll32.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QList>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr QChar kTab = QLatin1Char('\t');
// Only this many leading characters of a line are scanned for tab words, so a word lying beyond
// them is not found.
constexpr int kShortCap = 255;

// Shared by every index check below; it never returns, so a caller never goes on with a bad index.
[[noreturn]] void IndexError(int Index) {
  throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// A sequence with positional insert and erase in O(log n + B): blocks of at
// most kMax elements (QList: relocatable elements move by memmove), a
// Fenwick tree over the block sizes to find a position.
template <class T>
class TBlockSeq {
  using TBlock = QList<T>;

 public:
  int Size() const { return FCount; }

  // Callers must pass 0 <= I < Size(); TTabLBStrings checks this with CheckIndex before each call.
  const T& At(int I) const {
    const auto [B, Off] = Locate(I);
    return FBlocks[B].at(Off);
  }
  T& At(int I) {
    const auto [B, Off] = Locate(I);
    return FBlocks[B][Off];
  }

  // Inserts before the element now at I, and any I >= Size() appends; the first element creates
  // the first block, and each later insert updates the Fenwick tree for its block in O(log
  // blocks).
  void Insert(int I, T Value) {
    if (FBlocks.empty()) {
      FBlocks.emplace_back();
      FBlocks.back().reserve(kMax);
      FBlocks.back().push_back(std::move(Value));
      FCount = 1;
      Rebuild();
      return;
    }
    std::size_t B;
    int Off;
    // Locate cannot serve I == FCount: it would pass every block and return a block index one past
    // the end, so appends go straight to the end of the last block.
    if (I >= FCount) {
      B = FBlocks.size() - 1;
      Off = static_cast<int>(FBlocks[B].size());
    } else {
      std::tie(B, Off) = Locate(I);
    }
    auto& Blk = FBlocks[B];
    Blk.insert(Off, std::move(Value));
    ++FCount;
    AddTo(B, 1);
    // A block that reaches kMax is split in half, e.g. 512 elements become 256 + 256; the block
    // indexes after it shift by one, which a Fenwick tree cannot follow, so the tree is rebuilt.
    if (Blk.size() >= kMax) {
      TBlock Tail;
      Tail.reserve(kMax);
      for (qsizetype J = kMax / 2; J < Blk.size(); ++J) Tail.push_back(std::move(Blk[J]));
      Blk.remove(kMax / 2, Blk.size() - kMax / 2);
      FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(B) + 1, std::move(Tail));
      Rebuild();
    }
  }

  // Same precondition as At; an emptied block is erased, keeping the rule that no block is empty,
  // which LowerBound relies on when it reads each block's back().
  T Take(int I) {
    const auto [B, Off] = Locate(I);
    auto& Blk = FBlocks[B];
    T Value = std::move(Blk[Off]);
    Blk.removeAt(Off);
    --FCount;
    if (Blk.empty()) {
      FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(B));
      Rebuild();
    } else {
      AddTo(B, -1);
    }
    return Value;
  }

  void Clear() {
    FBlocks.clear();
    // Slot 0 stays as the unused slot of the 1-based tree.
    FFen.assign(1, 0);
    FCount = 0;
  }

  // Replaces the contents by Values, in order.
  void Fill(std::vector<T>&& Values) {
    Clear();
    // Blocks are filled only to half of kMax so early inserts do not split at once; e.g. 600
    // values give blocks of 256, 256 and 88.
    const auto Per = static_cast<std::size_t>(kMax / 2);
    for (std::size_t I = 0; I < Values.size(); I += Per) {
      TBlock Blk;
      Blk.reserve(kMax);
      const std::size_t End = std::min(Values.size(), I + Per);
      for (std::size_t J = I; J < End; ++J) Blk.push_back(std::move(Values[J]));
      FBlocks.push_back(std::move(Blk));
    }
    FCount = static_cast<int>(Values.size());
    Rebuild();
  }

  template <class F>
  void ForEach(F Fn) const {
    for (const auto& Blk : FBlocks)
      for (const auto& V : Blk) Fn(V);
  }

  // First position whose element E has Less(E) false (the sequence must be
  // partitioned by Less, as a sorted sequence is by "E < key").
  template <class L>
  int LowerBound(L Less) const {
    // Binary search over blocks by their last element: the first block whose last element is not
    // Less holds the answer because the sequence is partitioned; if there is none, every element
    // is Less and the answer is Size().
    std::size_t Lo = 0, Hi = FBlocks.size();
    while (Lo < Hi) {
      const std::size_t Mid = (Lo + Hi) / 2;
      if (Less(FBlocks[Mid].back()))
        Lo = Mid + 1;
      else
        Hi = Mid;
    }
    if (Lo == FBlocks.size()) return FCount;
    const auto& Blk = FBlocks[Lo];
    const auto It = std::partition_point(Blk.begin(), Blk.end(), Less);
    return Prefix(Lo) + static_cast<int>(It - Blk.begin());
  }

 private:
  static constexpr qsizetype kMax = 512;

  // Sizes of blocks [0, B).
  int Prefix(std::size_t B) const {
    int S = 0;
    // I & (~I + 1) is the lowest set bit of I; stripping it walks down the tree, e.g. B = 6 adds
    // FFen[6] (blocks 4 and 5) and FFen[4] (blocks 0 to 3).
    for (std::size_t I = B; I > 0; I -= I & (~I + 1)) S += FFen[I];
    return S;
  }
  // Block B is node B + 1; adding the lowest set bit climbs through every node whose range covers
  // it.
  void AddTo(std::size_t B, int Delta) {
    for (std::size_t I = B + 1; I < FFen.size(); I += I & (~I + 1)) FFen[I] += Delta;
  }
  // Linear build: each node takes its own block's size, then passes its total to its parent I +
  // lowbit(I), which is visited later; e.g. FFen[2] ends as the size of block 1 plus FFen[1].
  void Rebuild() {
    FFen.assign(FBlocks.size() + 1, 0);
    for (std::size_t I = 1; I < FFen.size(); ++I) {
      FFen[I] += static_cast<int>(FBlocks[I - 1].size());
      const std::size_t J = I + (I & (~I + 1));
      if (J < FFen.size()) FFen[J] += FFen[I];
    }
  }
  // Block and offset of element I (0 <= I < FCount).
  std::pair<std::size_t, int> Locate(int I) const {
    std::size_t Pos = 0;
    int Rest = I;
    std::size_t Step = 1;
    while (Step * 2 < FFen.size()) Step *= 2;
    // Descends from the largest power of two below FFen.size(), taking a node whenever its total
    // still fits in Rest; Pos ends as the number of whole blocks before element I, which is its
    // block index. E.g. sizes 256, 256 and I = 300: node 2 (512) is skipped, node 1 taken, giving
    // block 1, offset 44.
    for (; Step > 0; Step /= 2) {
      if (Pos + Step < FFen.size() && FFen[Pos + Step] <= Rest) {
        Pos += Step;
        Rest -= FFen[Pos];
      }
    }
    return {Pos, Rest};
  }

  std::vector<TBlock> FBlocks;
  // 1-based Fenwick tree: FFen[I] sums the sizes of the lowbit(I) blocks ending at block I - 1.
  std::vector<int> FFen{0};
  int FCount = 0;
};

// One row: its full tab-separated text and an opaque pointer the list stores and hands back
// without using.
struct TItem {
  QString Text;
  void* Object = nullptr;
};

// Text is the string the key was built from, Order its collator key used in every comparison,
// OldIndex the row's position before a Sort (0 everywhere else).
struct TKey {
  QString Text;
  QCollatorSortKey Order;
  int OldIndex;
};

}  // namespace

// These specializations must stay at global scope; marking both types relocatable lets QList move
// them by memmove inside TBlockSeq blocks.
Q_DECLARE_TYPEINFO(TItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TKey, Q_RELOCATABLE_TYPE);

namespace {

// Case-insensitive, locale-aware order of the key list.
const QCollator& KeyCollator() {
  // Built once, on first use, from the default locale of that moment; later changes of the default
  // locale do not reach it.
  static const QCollator C = [] {
    QCollator X{QLocale()};
    X.setCaseSensitivity(Qt::CaseInsensitive);
    return X;
  }();
  return C;
}

}  // namespace

// ---- Word helpers.

QString ExtractTabWord(int N, const QString& In) {
  // Returns word N (1-based): runs of tabs are one separator, leading tabs are skipped, and a word
  // starting with a quote runs to the closing quote, tabs included and quotes kept. E.g.
  // a<tab>"b<tab>c"<tab>d gives "b<tab>c" with its quotes for N = 2 and d for N = 3; N outside
  // 1..255 or past the last word gives an empty string.
  if (N <= 0 || N > 255) return {};
  const QStringView S = QStringView(In).left(kShortCap);
  const qsizetype Len = S.size();
  qsizetype I = 0, Pos = -1;
  int Count = 0;
  while (I < Len && Count != N) {
    while (I < Len && S[I] == kTab) ++I;
    // A word is counted only if a character follows the tabs, so trailing tabs make no empty last
    // word.
    if (I < Len) ++Count;
    if (Count != N) {
      if (I < Len && S[I] == QLatin1Char('"')) {
        ++I;
        while (I < Len && S[I] != QLatin1Char('"')) ++I;
      }
      while (I < Len && S[I] != kTab) ++I;
    } else {
      Pos = I;
    }
  }
  if (Pos < 0) return {};
  qsizetype E = Pos;
  if (S[E] == QLatin1Char('"')) {
    ++E;
    while (E < Len && S[E] != QLatin1Char('"')) ++E;
  }
  while (E < Len && S[E] != kTab) ++E;
  return S.mid(Pos, E - Pos).toString();
}

// Only a to z change, so the key search ignores case for ASCII letters alone.
QString UpperAscii(const QString& S) {
  QString R = S;
  for (QChar& C : R)
    if (C.unicode() >= 'a' && C.unicode() <= 'z') C = QChar(C.unicode() - 32);
  return R;
}

// ====================================================================
// TTabLBStrings

struct TTabLBStrings::TImpl {
  TBlockSeq<TItem> Items;
  std::unique_ptr<TBlockSeq<TKey>> Keys;  // only while sorting

  // The key is the sort column's word (as OnGetSortStr may change it), a tab, then the whole row,
  // so rows with equal words order by their full text; e.g. column 2 of x<tab>y gives
  // y<tab>x<tab>y.
  TKey MakeKey(const TTabLBStrings& L, const QString& S, int OldIndex) const {
    QString K = L.SortKeyFor(L.FSortColumn, S);
    K += kTab;
    K += S;
    // Folded first: the C locale's sort keys would otherwise tell case apart.
    QCollatorSortKey Order = KeyCollator().sortKey(K.toCaseFolded());
    return TKey{std::move(K), std::move(Order), OldIndex};
  }
  // Lower bound: the first key not below K, so a new key goes in front of any equal keys already
  // present.
  int KeyPosition(const TKey& K) const {
    return Keys->LowerBound([&](const TKey& E) { return E.Order.compare(K.Order) < 0; });
  }
};

TTabLBStrings::TTabLBStrings(TStringsTabLB* Owner) : FOwner(Owner), D(std::make_unique<TImpl>()) {}

TTabLBStrings::~TTabLBStrings() = default;

int TTabLBStrings::Count() const { return D->Items.Size(); }

void TTabLBStrings::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

QString TTabLBStrings::Strings(int Index) const {
  CheckIndex(Index);
  return D->Items.At(Index).Text;
}

void* TTabLBStrings::Objects(int Index) const {
  CheckIndex(Index);
  return D->Items.At(Index).Object;
}

void TTabLBStrings::PutObject(int Index, void* Object) {
  CheckIndex(Index);
  D->Items.At(Index).Object = Object;
  Changed();
}

// The redraw is skipped while a BeginUpdate is open, while Sort holds UpdateLock, or once the
// owner has detached; ScrollBy(0) pulls the top row back into range and repaints.
void TTabLBStrings::Changed() {
  if (FUpdateCount > 0 || UpdateLock || FOwner == nullptr) return;
  FOwner->ScrollBy(0);
}

void TTabLBStrings::BeginUpdate() { ++FUpdateCount; }

// An unmatched EndUpdate is ignored; only the call that closes the outermost BeginUpdate triggers
// Changed.
void TTabLBStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) Changed();
}

// The handler receives the default word in Key and may replace it.
QString TTabLBStrings::SortKeyFor(std::uint8_t N, const QString& Item) const {
  QString Key = ExtractTabWord(N, Item);
  if (FOwner != nullptr && FOwner->OnGetSortStr) FOwner->OnGetSortStr(FOwner, N, Item, Key);
  return Key;
}

// With a sort column the row goes to its key's place, the same index in both lists; without one it
// is appended. Returns where it landed.
int TTabLBStrings::AddObject(const QString& S, void* Object) {
  int Index;
  if (D->Keys) {
    TKey K = D->MakeKey(*this, S, 0);
    Index = D->KeyPosition(K);
    D->Keys->Insert(Index, std::move(K));
  } else {
    Index = Count();
  }
  D->Items.Insert(Index, TItem{S, Object});
  Changed();
  return Index;
}

// With a sort column the row is taken out with its key and put back at the new key's place,
// keeping its Object, so after the call Index may no longer refer to this row.
void TTabLBStrings::Put(int Index, const QString& S) {
  CheckIndex(Index);
  if (D->Keys) {
    TItem Old = D->Items.Take(Index);
    if (Index < D->Keys->Size()) D->Keys->Take(Index);
    TKey K = D->MakeKey(*this, S, 0);
    const int J = D->KeyPosition(K);
    D->Keys->Insert(J, std::move(K));
    D->Items.Insert(std::min(J, Count()), TItem{S, Old.Object});
  } else {
    D->Items.At(Index).Text = S;
  }
  Changed();
}

// Marks are bits kept by position and are not shifted when rows come or go; with a check style
// they are all cleared on insert and delete.
void TTabLBStrings::ClearMarksForCheckStyle() {
  if (FOwner != nullptr && FOwner->CheckStyle() != csNone) MarkRange(-1, -1);
}

void TTabLBStrings::InsertObject(int Index, const QString& S, void* Object) {
  // Index may equal Count() to append; even with a sort column the row stays at Index.
  if (Index < 0 || Index > Count()) IndexError(Index);
  ClearMarksForCheckStyle();
  D->Items.Insert(Index, TItem{S, Object});
  // The key list stays parallel to the items, so later deletes remove the
  // right key; the item keeps the place the caller chose.
  if (D->Keys) D->Keys->Insert(std::min(Index, D->Keys->Size()), D->MakeKey(*this, S, 0));
  Changed();
}

void TTabLBStrings::Delete(int Index) {
  CheckIndex(Index);
  ClearMarksForCheckStyle();
  D->Items.Take(Index);
  if (D->Keys && Index < D->Keys->Size()) D->Keys->Take(Index);
  Changed();
}

// Besides rows, keys and marks, this resets the owner's top row and its current, selected and
// anchor indexes, leaving no current row.
void TTabLBStrings::Clear() {
  D->Items.Clear();
  if (D->Keys) D->Keys->Clear();
  MarkRange(-1, -1);
  if (FOwner != nullptr) {
    FOwner->FTopIndex = 0;
    FOwner->FItemIndex = -1;
    FOwner->FSelIndex = -1;
    FOwner->FAnchorIndex = -1;
  }
  Changed();
}

// Does nothing without a sort column; UpdateLock keeps Changed quiet while both lists are rebuilt,
// and its old value is restored so a caller's lock survives.
void TTabLBStrings::Sort() {
  if (!D->Keys) return;
  const bool Lock = UpdateLock;
  UpdateLock = true;
  const int N = Count();
  std::vector<TItem> Old;
  Old.reserve(static_cast<std::size_t>(N));
  D->Items.ForEach([&](const TItem& It) { Old.push_back(It); });
  // Keys inserted one by one at their lower bound put a later equal key in
  // front of an earlier one: a stable sort of the reversed list does the same.
  std::vector<TKey> Keys;
  Keys.reserve(static_cast<std::size_t>(N));
  for (int I = N - 1; I >= 0; --I) Keys.push_back(D->MakeKey(*this, Old[static_cast<std::size_t>(I)].Text, I));
  std::stable_sort(Keys.begin(), Keys.end(), [](const TKey& A, const TKey& B) { return A.Order.compare(B.Order) < 0; });
  std::vector<TItem> Sorted;
  Sorted.reserve(static_cast<std::size_t>(N));
  // Rows follow their keys by OldIndex; e.g. rows A (0) and B (1) with equal keys enter as B, A,
  // stay in that order, and end as B then A, as inserting A then B at the lower bound would give.
  for (const TKey& K : Keys) Sorted.push_back(std::move(Old[static_cast<std::size_t>(K.OldIndex)]));
  D->Items.Fill(std::move(Sorted));
  D->Keys->Fill(std::move(Keys));
  UpdateLock = Lock;
  Changed();
}

// Case-insensitive match on the whole text, returning the first index or -1; the scan visits every
// row even after a match.
int TTabLBStrings::IndexOf(const QString& S) const {
  int Found = -1, I = 0;
  D->Items.ForEach([&](const TItem& It) {
    if (Found < 0 && It.Text.compare(S, Qt::CaseInsensitive) == 0) Found = I;
    ++I;
  });
  return Found;
}

// The paired BeginUpdate and EndUpdate give one redraw at the end, and the catch rebalances the
// update count before rethrowing; with a sort column each string lands at its sorted place.
void TTabLBStrings::Assign(const QStringList& Source) {
  BeginUpdate();
  try {
    Clear();
    for (const QString& S : Source) Add(S);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Assigning from itself would clear the source, hence the early return; Object pointers are
// copied, not what they point to.
void TTabLBStrings::Assign(const TTabLBStrings& Source) {
  if (&Source == this) return;
  std::vector<TItem> Copy;
  Source.D->Items.ForEach([&](const TItem& It) { Copy.push_back(It); });
  BeginUpdate();
  try {
    Clear();
    for (const TItem& It : Copy) AddObject(It.Text, It.Object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

QStringList TTabLBStrings::ToStringList() const {
  QStringList R;
  R.reserve(Count());
  D->Items.ForEach([&](const TItem& It) { R.push_back(It.Text); });
  return R;
}

// A nonzero column creates the key list if needed and re-sorts; zero drops it, leaving rows in
// their current order so later adds append.
void TTabLBStrings::SetSortColumn(std::uint8_t Value) {
  FSortColumn = Value;
  if (Value != 0) {
    if (!D->Keys) D->Keys = std::make_unique<TBlockSeq<TKey>>();
    Sort();
  } else {
    D->Keys.reset();
  }
}

bool TTabLBStrings::HasSortKeys() const { return D->Keys != nullptr; }

int TTabLBStrings::SortKeyCount() const { return D->Keys ? D->Keys->Size() : 0; }

// Throws unless a sort column is set and Index is within the key list.
QString TTabLBStrings::SortKey(int Index) const {
  if (!D->Keys || Index < 0 || Index >= D->Keys->Size()) IndexError(Index);
  return D->Keys->At(Index).Text;
}

// ---- Marks.

bool TTabLBStrings::Mark(int Index) const {
  // Bit Index % 8 of byte Index / 8, e.g. 13 is bit 5 of byte 1; indexes beyond the stored bytes
  // read as unmarked.
  if (Index < 0) return false;
  const auto Byte = static_cast<std::size_t>(Index / 8);
  if (Byte >= FMarks.size()) return false;
  return (FMarks[Byte] >> (Index % 8) & 1) != 0;
}

void TTabLBStrings::GrowMarks(int Index) {
  // (Count - 1) div 8 + 10 bytes, and always enough for Index.
  std::size_t Want = static_cast<std::size_t>((Count() - 1) / 8 + 10);
  if (Index >= 0) Want = std::max(Want, static_cast<std::size_t>(Index / 8 + 1));
  // Never shrinks; e.g. 100 rows want 99 / 8 + 10 = 22 bytes, and marking index 300 needs 38.
  if (Want > FMarks.size()) FMarks.resize(Want, 0);
}

void TTabLBStrings::SetMark(int Index, bool Value) {
  // Negative indexes are ignored; the byte array grows to hold Index first.
  if (Index < 0) return;
  GrowMarks(Index);
  const auto Byte = static_cast<std::size_t>(Index / 8);
  const auto Bit = static_cast<std::uint8_t>(1u << (Index % 8));
  if (Value)
    FMarks[Byte] |= Bit;
  else
    FMarks[Byte] &= static_cast<std::uint8_t>(~Bit);
}

// Clears every mark, then marks A to B inclusive in either order, clipped to 0..Count()-1; both
// negative, as in MarkRange(-1, -1), only clears. E.g. A = 5, B = 2 with 4 rows marks 2 and 3.
void TTabLBStrings::MarkRange(int A, int B) {
  GrowMarks(-1);
  std::fill(FMarks.begin(), FMarks.end(), 0);
  const int Hi = std::min(std::max(A, B), Count() - 1);
  if (std::max(A, B) < 0) return;
  const int Lo = std::min(std::max(std::min(A, B), 0), Count() - 1);
  // With no rows Hi and Lo are both -1, and the I >= 0 test keeps the loop from marking anything.
  for (int I = Lo; I <= Hi && I >= 0; ++I) SetMark(I, true);
}

// ====================================================================
// TStringsTabLB

TStringsTabLB::TStringsTabLB(QWidget* Parent) : TCustomTabLB(Parent), FItems(std::make_unique<TTabLBStrings>(this)) {
  // A starting page size; UpdateScrollBar replaces it once rows per page are known.
  ScrollBar()->SetPageSize(20);
}

// Detaches the item list so Changed and Clear no longer reach this widget.
TStringsTabLB::~TStringsTabLB() { FItems->SetOwner(nullptr); }

void TStringsTabLB::Loaded() {
  TCustomTabLB::Loaded();
  if (FItems->Count() > 0) ScrollBy(0);
}

void TStringsTabLB::SetItemIndex(std::int32_t Value) {
  // Choosing a row directly starts any typed search over.
  FSearchKeys.clear();
  // -1 becomes -3, so the rule that keeps item 0 on a step of -1 does not apply.
  if (Value == -1) Value = -3;
  // E.g. current 0 and Value -1 would be a step of -1 and stay on 0; as -3 the step is -3, New is
  // -3 and becomes -1, no current row.
  DoMove(TMove::Plain, std::int64_t{Value} - FItemIndex, 0);
}

// In multi-select this marks Value; otherwise Value becomes the selected index.
void TStringsTabLB::SetSelIndex(std::int32_t Value) {
  if (Value == FSelIndex) return;
  SetChecked(Value, true);
  update();
}

void TStringsTabLB::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  if (!Value) FItems->MarkRange(-1, -1);
  update();
}

void TStringsTabLB::SetCheckStyle(TCheckStyle Value) {
  FCheckStyle = Value;
  // Check boxes need a margin at least one row high; without them the margin is dropped.
  SetTextMargin(Value == csNone ? 0 : std::max(ItemHeight(), TextMargin()));
  update();
  if (Header() != nullptr) Header()->update();
}

void TStringsTabLB::SetSortByTab(std::uint8_t Value) {
  // Column numbers are 1-based with 0 meaning unsorted, so header section Value - 1 is selected,
  // and only when the header already has a selected column.
  if (Value == FSortByTab) return;
  FSortByTab = Value;
  FItems->SetSortColumn(Value);
  if (Header() != nullptr && Header()->selSectionCol() != -1)
    Header()->SetSelectedSection(std::int32_t{Value} - 1, Header()->selSectionCol());
}

void TStringsTabLB::HeaderSectionDblClick(TMouseButton Button, TShiftState, std::int32_t Section) {
  // Sections 0 to 254 map to sort columns 1 to 255, the range ExtractTabWord accepts.
  if (Button == mbLeft && FHeaderDblClickSort && Section >= 0 && Section < 255)
    SetSortByTab(static_cast<std::uint8_t>(Section + 1));
}

bool TStringsTabLB::IsChecked(std::int32_t Index) const {
  // Single select: with check boxes the checked row is FSelIndex, without them the current row;
  // multi-select: marked rows, plus the current row when there are no check boxes.
  if (!FMultiSelect) return FCheckStyle != csNone ? Index == FSelIndex : Index == FItemIndex;
  return (Index == FItemIndex && FCheckStyle == csNone) || FItems->Mark(Index);
}

void TStringsTabLB::SetChecked(std::int32_t Index, bool Value) {
  if (FMultiSelect)
    FItems->SetMark(Index, Value);
  else
    FSelIndex = Value ? Index : -1;
  // OnChecked fires on every call, whether or not the state changed.
  if (OnChecked) OnChecked(this, Index);
}

void TStringsTabLB::GetRowItem(std::int32_t Row, QString& Text, bool& IsCurrent, bool& IsSelected) {
  const std::int32_t I = FTopIndex + Row;
  // Rows past the end get empty text; marks show as selection only in multi-select without check
  // boxes, otherwise the current row is the selected one.
  Text = I >= 0 && I < FItems->Count() ? FItems->Strings(I) : QString();
  IsCurrent = I == FItemIndex;
  IsSelected = !FMultiSelect || FCheckStyle != csNone ? IsCurrent : FItems->Mark(I);
}

// After the base row, draws a check box one row high less 4 pixels at the left of LastCell, or at
// its right edge when Hebrew() is true, clipped so it never passes BottomLimit.
void TStringsTabLB::DrawRow(QPainter& P, std::int32_t Row, const QRect& Rect, const QString& Text, bool UseColours,
                            bool IsCurrent, bool IsSelected, int ScrollBarOffset, int BottomLimit) {
  TCustomTabLB::DrawRow(P, Row, Rect, Text, UseColours, IsCurrent, IsSelected, ScrollBarOffset, BottomLimit);
  if (FCheckStyle == csNone) return;
  const int Size = ItemHeight() - 4;
  const int Top = Rect.y() + 2;
  const int Left = Hebrew() ? WinRight(LastCell) - Size : LastCell.x();
  P.save();
  P.setClipRect(WinRect(Rect.x(), Rect.y(), WinRight(Rect), std::min(WinBottom(Rect), BottomLimit)), Qt::IntersectClip);
  DrawCheckBox(P, WinRect(Left, Top, Left + Size, Top + Size), IsChecked(FTopIndex + Row));
  P.restore();
}

void TStringsTabLB::DrawCheckBox(QPainter& P, const QRect& Box, bool Checked) {
  // Box, framed with the black pen and filled.
  FillRect(P, Box, FCheckStyle == cs2D ? CanvasBrush : clWhite);
  FrameRect(P, Box, MakeBrush(clBlack));
  QRect R = Box;
  ShrinkRect(R, 1);
  FillRect(P, R, clWhite);
  if (FCheckStyle == cs2D) {
    FrameRect(P, R, MakeBrush(clBlack));
  } else {
    QRect E = Box;
    Frame3D(P, E, clBtnShadow, clBtnHighlight, 1);
    Frame3D(P, E, clBlack, clBtnFace, 1);
  }
  if (!Checked) return;
  // Marks start 4 pixels inside the box; Grow widens that to 3 for every style except
  // csSquareCheck.
  int L = Box.x() + 4, T = Box.y() + 4, Rt = WinRight(Box) - 4, B = WinBottom(Box) - 4;
  auto Line = [&](int X1, int Y1, int X2, int Y2) { DrawLine(P, X1, Y1, X2, Y2, clBlack); };
  auto Grow = [&] {
    --L;
    --T;
    ++Rt;
    ++B;
  };
  switch (FCheckStyle) {
    case csThinX:
    case cs2D:
      Grow();
      Line(L, T, Rt, B);
      Line(L, B - 1, Rt, T - 1);
      break;
    // Three parallel lines on each diagonal make the X three pixels thick.
    case csSquareX:
      Grow();
      Line(L, T, Rt, B);
      Line(L + 1, T, Rt, B - 1);
      Line(L, T + 1, Rt - 1, B);
      Line(L, B - 1, Rt, T - 1);
      Line(L, B - 2, Rt - 1, T - 1);
      Line(L + 1, B - 1, Rt, T);
      break;
    // Two strokes of a 2-pixel, flat-capped pen, drawn without antialiasing.
    case csSquareCheck: {
      P.save();
      QPen Pen = MakePen(clBlack, 2);
      Pen.setCapStyle(Qt::FlatCap);
      P.setPen(Pen);
      P.setRenderHint(QPainter::Antialiasing, false);
      P.drawLine(QPoint(L, (T + B) / 2), QPoint(L, B));
      P.drawLine(QPoint(L, B), QPoint(Rt, T));
      P.restore();
      break;
    }
    case csRound:
    case csDefault:
      Grow();
      // The tick is drawn three times, one pixel lower each time, giving a three-pixel stroke.
      for (int Dy = 0; Dy <= 2; ++Dy) {
        Line(L, (T + B) / 2 + Dy, L + 3, B - 2 + Dy);
        Line(L + 3, B - 2 + Dy, Rt, T + Dy);
      }
      break;
    case csNone:
      break;
  }
}

void TStringsTabLB::ClickRow(std::int32_t Row, TShiftState Shift) {
  // The clicked row becomes a step from the current row; e.g. top 10, row 3, current 5 gives +8,
  // landing on 13.
  DoMove(TMove::Plain, std::int64_t{FTopIndex} + Row - FItemIndex, Shift);
}

TStringsTabLB::TMove TStringsTabLB::MoveKind(std::int32_t Delta) {
  // The Delta constants are codes for page and end moves; any other value is a plain step of that
  // many rows.
  switch (Delta) {
    case DeltaPageUp:
      return TMove::PageUp;
    case DeltaPageDown:
      return TMove::PageDown;
    case DeltaEnd:
      return TMove::End;
    case DeltaHome:
      return TMove::Home;
    default:
      return TMove::Plain;
  }
}

void TStringsTabLB::MoveSelection(std::int32_t Delta, TShiftState Shift) { DoMove(MoveKind(Delta), Delta, Shift); }

void TStringsTabLB::DoMove(TMove Kind, std::int64_t Delta, TShiftState Shift) {
  EnsureLayout();
  const std::int32_t Old = FItemIndex;
  const std::int32_t Count = FItems->Count();
  // Page is the visible rows capped at rows per page, and 0 for Home and End.
  const std::int64_t Page = Kind == TMove::Home || Kind == TMove::End ? 0 : std::min(FVisibleRows, ItemsPerPage());
  std::int64_t Step;
  switch (Kind) {
    case TMove::Home:
      Step = -std::int64_t{FItemIndex};
      break;
    case TMove::End:
      Step = std::int64_t{Count} - 1 - FItemIndex;
      break;
    case TMove::PageDown:
      // Page Down goes to the last visible row, or a full page on when already there; e.g. top 10,
      // Page 20, current 12 goes to 29, then from 29 by ItemsPerPage().
      Step = FTopIndex + Page - 1 > FItemIndex ? FTopIndex + Page - 1 - FItemIndex : ItemsPerPage();
      break;
    case TMove::PageUp:
      // Page Up goes to the top row, or a full page back when already on it.
      Step = FItemIndex > FTopIndex ? std::int64_t{FTopIndex} - FItemIndex : -std::int64_t{ItemsPerPage()};
      break;
    default:
      Step = Delta;
      break;
  }
  std::int64_t New = FItemIndex + Step;
  // A step of -1 from row 0 stays on 0; other results below -1 become 0 for page, Home and End
  // moves and -1, no current row, for plain steps; a plain step landing exactly on -1, e.g. -3
  // from row 2, also leaves no current row. Results past the end clamp to the last row, or -1 when
  // empty.
  if (New < 0 && Step == -1)
    New = 0;
  else if (New < -1)
    New = Kind != TMove::Plain ? 0 : -1;
  if (New >= Count) New = std::int64_t{Count} - 1;
  const auto NewIndex = static_cast<std::int32_t>(New);

  // Marks follow the move only in multi-select without check boxes: Ctrl toggles the new row and
  // drops the anchor, Shift marks from the anchor (the old row on the first Shift move) to the new
  // row, and a plain move marks the new row alone.
  if (FMultiSelect && FCheckStyle == csNone) {
    if ((Shift & ssCtrl) != 0) {
      FItems->ToggleMark(NewIndex);
      FAnchorIndex = -1;
    } else if ((Shift & ssShift) != 0) {
      if (FAnchorIndex == -1) FAnchorIndex = Old;
      FItems->MarkRange(FAnchorIndex, NewIndex);
    } else {
      FItems->MarkRange(NewIndex, NewIndex);
      FAnchorIndex = -1;
    }
    update();
  }

  if (Kind == TMove::Home) {
    ScrollBy(DeltaHome);
    FItemIndex = Count > 0 ? 0 : -1;
  } else if (Kind == TMove::End) {
    ScrollBy(DeltaEnd);
    FItemIndex = Count - 1;
  } else {
    // For other moves an unchanged row returns here, with no redraw and no OnChange.
    if (NewIndex == FItemIndex) return;
    FItemIndex = NewIndex;
    // The view scrolls just enough to show the new row; e.g. top 10, Page 20 and new row 35 scroll
    // by 6, leaving 35 on the last visible row.
    if (NewIndex < FTopIndex)
      ScrollPlain(std::int64_t{NewIndex} - FTopIndex);
    else if (NewIndex >= FTopIndex + Page)
      ScrollPlain(NewIndex - (FTopIndex + Page - 1));
  }
  update();
  // OnChange fires only when the current row differs from the one before the call.
  if (FItemIndex != Old && OnChange) OnChange(this, Old, FItemIndex);
}

void TStringsTabLB::ScrollBy(std::int32_t Delta) { DoScroll(MoveKind(Delta), Delta); }

void TStringsTabLB::ScrollPlain(std::int64_t Delta) {
  // A step that reads as a page code (lists longer than 65532 items) is a
  // plain step.
  if (Delta >= INT32_MIN && Delta <= INT32_MAX && MoveKind(static_cast<std::int32_t>(Delta)) == TMove::Plain)
    ScrollBy(static_cast<std::int32_t>(Delta));
  else
    DoScroll(TMove::Plain, Delta);
}

// The position becomes a step from the current top row, so it goes through the same clamping as
// any scroll.
void TStringsTabLB::ScrollTo(std::int32_t Position) { DoScroll(TMove::Plain, std::int64_t{Position} - FTopIndex); }

void TStringsTabLB::TrackTo(std::int32_t Position) { DoScroll(TMove::Plain, std::int64_t{Position} - FTopIndex); }

void TStringsTabLB::DoScroll(TMove Kind, std::int64_t Delta) {
  EnsureLayout();
  const std::int32_t Count = FItems->Count();
  const std::int32_t Ipp = ItemsPerPage();
  // A plain step of 0 is a refresh: it clears the indexes of an empty list, pulls the top back
  // inside the list and repaints.
  if (Kind == TMove::Plain && Delta == 0) {
    if (Count == 0) {
      FItemIndex = -1;
      FSelIndex = -1;
    }
    // After deletions the first row may lie past the end: show the last page.
    if (FTopIndex >= Count && FTopIndex > 0) FTopIndex = std::max(Count - std::max(Ipp, 1), 0);
    SetTop(FTopIndex);
    update();
    return;
  }
  std::int64_t Target;
  switch (Kind) {
    case TMove::Home:
      Target = 0;
      break;
    case TMove::End:
      Target = std::int64_t{Count} - Ipp;
      break;
    case TMove::PageDown:
      Target = std::int64_t{FTopIndex} + Ipp;
      break;
    case TMove::PageUp:
      Target = std::int64_t{FTopIndex} - Ipp;
      break;
    default:
      Target = FTopIndex + Delta;
      break;
  }
  // Targets are clamped so the last page is full and the top is never negative; e.g. 50 rows, 20
  // per page, top 25, Page Down gives 45, clamped to 30. An unchanged top means no redraw.
  if (Target + Ipp > Count) Target = std::int64_t{Count} - Ipp;
  if (Target < 0) Target = 0;
  if (Target == FTopIndex) return;
  SetTop(static_cast<std::int32_t>(Target));
  update();
}

void TStringsTabLB::SetTop(std::int32_t T) {
  if (T < 0) T = 0;
  const std::int32_t Count = FItems->Count();
  FTopIndex = T;
  FAtTop = T == 0;
  // Visible rows are RowsToDraw() capped at the rows left; e.g. 50 rows, T = 40 and 20 rows to
  // draw give 10 and set FAtBottom.
  FVisibleRows = RowsToDraw();
  if (std::int64_t{FTopIndex} + FVisibleRows >= Count) {
    FVisibleRows = std::max(Count - FTopIndex, 0);
    FAtBottom = true;
  } else {
    FAtBottom = false;
  }
  UpdateScrollBar();
}

void TStringsTabLB::UpdateScrollBar() {
  TScrollbar32* Sb = ScrollBar();
  const std::int32_t Count = FItems->Count();
  const std::int32_t Ipp = ItemsPerPage();
  // Range and page size are reset only when they differ and the layout has at least one row per
  // page; the bar shows only when rows overflow a page and it is not hidden. Otherwise only its
  // position follows the top row.
  if (Ipp >= 1 && (Sb->Max() != Count - 1 || Sb->PageSize() != Ipp)) {
    SetScrollBarShown(Count > Ipp && !HideScrollbar());
    Sb->SetMax(std::max(Count - 1, 0));
    Sb->SetPageSize(Ipp);
    if (FItemIndex >= 0) Sb->SetPosition(FTopIndex);
  } else if (Sb->Position() != FTopIndex) {
    Sb->SetPosition(FTopIndex);
  }
}

void TStringsTabLB::KeySearch(QString& Keys) {
  // Compares the typed text, upper-cased, with as many characters of each row, or of its
  // KeySearchTab() word, from the 1-based KeySearchOfs(); e.g. offset 3 and AB match xxab. The
  // search starts at the current row, so a match there keeps it, then wraps to the top.
  const QString Key = UpperAscii(Keys);
  const std::int32_t Count = FItems->Count();
  const std::int32_t Start = FItemIndex == -1 ? 0 : FItemIndex;
  // An offset below 1 reads from the first character, as a string copy does.
  const int Offset = std::max(KeySearchOfs() == 0 ? 1 : KeySearchOfs(), 1);
  const qsizetype L = Key.size();
  auto Matches = [&](std::int32_t I) {
    const QString Item = FItems->Strings(I);
    const QString Text = KeySearchTab() < 1 ? Item : ExtractTabWord(KeySearchTab(), Item);
    return UpperAscii(Text.mid(Offset - 1, L)) == Key;
  };
  std::int32_t Found = -1;
  for (std::int32_t I = std::max(Start, 0); I < Count && Found < 0; ++I)
    if (Matches(I)) Found = I;
  for (std::int32_t I = 0; I < std::min(Start, Count) && Found < 0; ++I)
    if (Matches(I)) Found = I;
  if (Found >= 0) {
    // SetItemIndex clears FSearchKeys; saving and restoring Keys keeps the typed text if Keys is
    // that buffer. On no match Keys is cleared, so the next key starts a new search.
    const QString Kept = Keys;
    SetItemIndex(Found);
    Keys = Kept;
  } else {
    Keys.clear();
  }
}

void TStringsTabLB::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A single left click in the check margin (the right edge when Hebrew() is true) toggles the
  // row's box; lboptNoUnCheck stops a click from unchecking.
  if (FCheckStyle != csNone && Button == mbLeft && (Shift & ssDouble) == 0) {
    const std::int32_t Row = RowAt(X, Y);
    // A click on no row is consumed here and not passed to the base handler.
    if (Row < 0) return;
    const std::int32_t Item = Row + FTopIndex;
    const bool InMargin = Hebrew() ? X > width() - TextMargin() : X < TextMargin();
    if (InMargin) {
      if (!(IsChecked(Item) && (LBOptions() & lboptNoUnCheck) != 0)) SetChecked(Item, !IsChecked(Item));
      // A repaint is requested only when the toggled row is the current one.
      if (Item == FItemIndex) update();
    }
  }
  TCustomTabLB::MouseDown(Button, Shift, X, Y);
}
