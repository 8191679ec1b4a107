// Item list of the tabbed list box: positions, sorted key list, marks.
#include "controls/tablist.h"
#include "support/strutil.h"

#include <gtest/gtest.h>

#include "common/rows.h"

#include <QStringList>

#include <random>
#include <string>

namespace {

// ---- Words with the tab as the only delimiter.

struct WordRow {
  // Row name, used as the test-name suffix through rows::ByName and printed by PrintTo when a row
  // fails.
  const char* Name;
  // Index of the word to extract, counted from 1; 0 and an index past the last word both expect an
  // empty result.
  int N;
  const char* Text;
  const char* Word;
};

// Lets gtest show a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const WordRow& R, std::ostream* Os) { *Os << R.Name; }

class TabWords : public ::testing::TestWithParam<WordRow> {};

// Each row goes through both extractors, the QString one and the byte-string one with a delimiter
// set holding only the tab, so the two must agree on every case.
TEST_P(TabWords, AsTheStringUtilities) {
  const WordRow& R = GetParam();
  EXPECT_EQ(ExtractTabWord(R.N, QString::fromLatin1(R.Text)), QString::fromLatin1(R.Word));
  // N is narrowed to uint8_t for ExtractWord; every row keeps N between 0 and 4, so nothing wraps.
  EXPECT_EQ(ExtractWord(static_cast<uint8_t>(R.N), R.Text, MakeCharSet("\t")), R.Word);
}

// Runs of tabs count as one delimiter and a leading tab starts no word, so word 2 of "a\t\tb" is
// "b" and of "\tb\tc" is "c". A double quote keeps tabs inside the word up to the closing quote,
// and text after it continues the same word. An unclosed quote takes the rest of the text.
INSTANTIATE_TEST_SUITE_P(Rows, TabWords,
                         ::testing::Values(WordRow{"First", 1, "a\tb\tc", "a"}, WordRow{"Third", 3, "a\tb\tc", "c"},
                                           WordRow{"EmptyFieldsDoNotCount", 2, "a\t\tb", "b"},
                                           WordRow{"LeadingEmptyColumn", 2, "\tb\tc", "c"},
                                           WordRow{"Missing", 4, "a\tb\tc", ""},
                                           WordRow{"QuotedSpansTabs", 1, "\"x\ty\"z\tw", "\"x\ty\"z"},
                                           WordRow{"QuotedThenNext", 2, "\"x\ty\"z\tw", "w"},
                                           WordRow{"ZeroIsEmpty", 0, "a", ""},
                                           WordRow{"UnclosedQuote", 1, "\"ab\tc", "\"ab\tc"}),
                         rows::ByName{});

// Fuzzes the two extractors against each other on random records; a fixed seed makes a failure
// repeatable.
TEST(TabWords, AgreesWithStringUtilitiesOnRandomRecords) {
  std::mt19937 Rng(7);
  // Two tabs make delimiters frequent, and the quote and blank exercise the quoting rules.
  const char Alphabet[] = "ab\t\t\"x ";
  for (int Round = 0; Round < 3000; ++Round) {
    std::string S;
    const int Len = static_cast<int>(Rng() % 300);  // beyond the 255-character cut too
    // sizeof Alphabet - 1 leaves out the terminating NUL, so only the six listed characters are
    // drawn.
    for (int I = 0; I < Len; ++I) S += Alphabet[Rng() % (sizeof Alphabet - 1)];
    // N runs from 0 to 7, which covers word 0 and indexes past the last word as well as real
    // words.
    const int N = static_cast<int>(Rng() % 8);
    // ASSERT stops at the first disagreement; the message gives the round and word index needed to
    // rebuild that case.
    ASSERT_EQ(ExtractTabWord(N, QString::fromLatin1(S.data(), static_cast<qsizetype>(S.size()))).toStdString(),
              ExtractWord(static_cast<uint8_t>(N), S, MakeCharSet("\t")))
        << "record " << Round << " word " << N;
  }
}

// Only a to z are upper-cased; the hyphen and the multibyte characters after it must come back
// byte for byte.
TEST(TabWords, UpperAsciiChangesOnlyLatinLetters) {
  EXPECT_EQ(UpperAscii(QString::fromUtf8("abz-\xC3\xA9\xD7\x90")), QString::fromUtf8("ABZ-\xC3\xA9\xD7\x90"));
}

// ---- Positions.

QStringList Items(const TTabLBStrings& L) { return L.ToStringList(); }

// With no sort column the list behaves as a plain indexed list and keeps each item where it is
// put.
TEST(TabLBStrings, UnsortedListKeepsPositions) {
  TTabLBStrings L;
  int Obj = 0;
  // On an unsorted list Add appends and returns the new index.
  EXPECT_EQ(L.Add("b"), 0);
  EXPECT_EQ(L.AddObject("c", &Obj), 1);
  // Inserting at 0 shifts "b" and "c" to 1 and 2, so the object added with "c" is now found at 2.
  L.Insert(0, "a");
  EXPECT_EQ(Items(L), QStringList({"a", "b", "c"}));
  EXPECT_EQ(L.Objects(2), &Obj);
  L.Put(1, "B");
  // After Put(1, "B") and Delete(0) the list holds "B" and "c".
  L.Delete(0);
  EXPECT_EQ(Items(L), QStringList({"B", "c"}));
  // IndexOf finds "B" when asked for "b", so the lookup ignores case.
  EXPECT_EQ(L.IndexOf("b"), 0);
  EXPECT_EQ(L.IndexOf("zz"), -1);
  // No sort column was set, so no sort keys are kept.
  EXPECT_FALSE(L.HasSortKeys());
}

TEST(TabLBStrings, IndexOutsideTheListIsAnIndexError) {
  TTabLBStrings L;
  L.Add("a");
  // With one item the only valid index is 0.
  EXPECT_THROW(L.Strings(1), EStringListError);
  EXPECT_THROW(L.Delete(-1), EStringListError);
  EXPECT_THROW(L.Put(5, "x"), EStringListError);
  // Insert accepts 0 to Count, where Count appends, so 3 is out of range for a list of one.
  EXPECT_THROW(L.Insert(3, "x"), EStringListError);
  try {
    L.Objects(5);
    FAIL();
  } catch (const EStringListError& E) {
    // The message carries the rejected index in parentheses.
    EXPECT_STREQ(E.what(), "List index out of bounds (5)");
  }
}

// Random inserts and deletes against a plain list: the block structure must
// keep order across block splits and removals.
TEST(TabLBStrings, ManyInsertsAndDeletesMatchAPlainList) {
  // Ref is a plain QStringList that receives the same operations and serves as the expected
  // result.
  TTabLBStrings L;
  QStringList Ref;
  std::mt19937 Rng(11);
  for (int Step = 0; Step < 20000; ++Step) {
    // R picks the operation: 0 to 5 inserts (60%), 6 to 8 deletes (30%), 9 replaces (10%).
    const int R = static_cast<int>(Rng() % 10);
    // An empty list always gets an insert, so the delete and replace branches never take a modulo
    // of zero.
    if (R < 6 || Ref.isEmpty()) {
      // At runs from 0 to size, so appends at the end are included.
      const int At = static_cast<int>(Rng() % (Ref.size() + 1));
      // The step number makes every string unique, so an item that lands in the wrong place shows
      // up in the comparison.
      const QString S = QString::number(Step);
      L.Insert(At, S);
      Ref.insert(At, S);
    } else if (R < 9) {
      const int At = static_cast<int>(Rng() % Ref.size());
      L.Delete(At);
      Ref.removeAt(At);
    } else {
      const int At = static_cast<int>(Rng() % Ref.size());
      L.Put(At, "p" + QString::number(Step));
      Ref[At] = "p" + QString::number(Step);
    }
    // A full comparison runs only every 997 steps; the checks after the loop cover the final
    // state.
    if (Step % 997 == 0) {
      ASSERT_EQ(Items(L), Ref) << "step " << Step;
    }
  }
  ASSERT_EQ(Items(L), Ref);
  // Reads single items by index, every 37th one, to check direct lookup as well as the full list
  // copy.
  for (int I = 0; I < Ref.size(); I += 37) ASSERT_EQ(L.Strings(I), Ref[I]);
}

// ---- Sorting by a column.

TEST(TabLBStrings, SortColumnTwoPlacesBySecondFieldAndZeroKeepsOrder) {
  TTabLBStrings L;
  // Column 2 sorts by the second tab-delimited word of each item.
  L.SetSortColumn(2);
  // Add on a sorted list returns the sorted position: "x\tb" goes to 0, then "y\ta" with key "a"
  // also goes to 0, in front of it.
  EXPECT_EQ(L.Add("x\tb"), 0);
  EXPECT_EQ(L.Add("y\ta"), 0);
  EXPECT_EQ(Items(L), QStringList({"y\ta", "x\tb"}));
  EXPECT_EQ(L.SortKey(0), "a\ty\ta");  // key, tab, whole item
  // Column 0 turns sorting off and drops the keys, so the next Add appends even though its key "0"
  // would sort first.
  L.SetSortColumn(0);
  EXPECT_FALSE(L.HasSortKeys());
  L.Add("z\t0");
  EXPECT_EQ(Items(L), QStringList({"y\ta", "x\tb", "z\t0"}));
}

TEST(TabLBStrings, SettingASortColumnSortsExistingItemsWithTheirObjects) {
  TTabLBStrings L;
  int A = 1, B = 2, C = 3;
  L.AddObject("1\tcherry", &C);
  L.AddObject("2\tapple", &A);
  L.AddObject("3\tBanana", &B);
  // Setting the column sorts the items already present and moves each object with its item; keys
  // compare without case, so "Banana" falls between "apple" and "cherry".
  L.SetSortColumn(2);
  EXPECT_EQ(Items(L), QStringList({"2\tapple", "3\tBanana", "1\tcherry"}));  // case-insensitive
  EXPECT_EQ(L.Objects(0), &A);
  EXPECT_EQ(L.Objects(2), &C);
  // One key is built for each item.
  EXPECT_EQ(L.SortKeyCount(), 3);
}

// A key is the word, a tab and the whole item, so equal words fall back to comparing item text:
// "a\tsame" < "b\tsame" < "c\tsame" whatever the insertion order.
TEST(TabLBStrings, EqualKeysAreOrderedByItemText) {
  TTabLBStrings L;
  L.SetSortColumn(2);
  L.Add("b\tsame");
  L.Add("c\tsame");
  L.Add("a\tsame");
  EXPECT_EQ(Items(L), QStringList({"a\tsame", "b\tsame", "c\tsame"}));
}

TEST(TabLBStrings, SortKeysCountWordsNotColumns) {
  TTabLBStrings L;
  L.SetSortColumn(2);
  // Word 2 of "m\tz\t" is "z"; the trailing tab adds no word.
  L.Add("m\tz\t");
  L.Add("\tn\ta");  // first column empty: word 2 is "a"
  // The leading tab is skipped, so word 2 of "\tn\ta" is "a", which sorts before "z" and puts this
  // item at 0.
  EXPECT_EQ(L.Strings(0), "\tn\ta");
}

TEST(TabLBStrings, ReplacingAnItemWhileSortingMovesItAndKeepsItsObject) {
  TTabLBStrings L;
  int Obj = 0;
  // Column 1 sorts by the first word, which for these one-word items is the whole item.
  L.SetSortColumn(1);
  L.Add("a");
  L.AddObject("b", &Obj);
  L.Add("c");
  // Put on a sorted list re-sorts: "b" replaced by "z" moves to the end and takes its object
  // along.
  L.Put(1, "z");
  EXPECT_EQ(Items(L), QStringList({"a", "c", "z"}));
  EXPECT_EQ(L.Objects(2), &Obj);
  // Delete also removes the matching key, leaving "c\tc" and "z\tz".
  L.Delete(0);
  EXPECT_EQ(L.SortKeyCount(), 2);
  EXPECT_EQ(L.SortKey(0), "c\tc");
}

TEST(TabLBStrings, InsertWhileSortingKeepsKeysParallelToItems) {
  TTabLBStrings L;
  L.SetSortColumn(1);
  L.Add("b");
  L.Add("d");
  // Insert on a sorted list does not re-sort, yet it still adds a key at the same index, so keys
  // stay parallel to items.
  L.Insert(0, "z");  // placed where the caller says
  EXPECT_EQ(Items(L), QStringList({"z", "b", "d"}));
  ASSERT_EQ(L.SortKeyCount(), 3);
  // The two deletes at 0 remove "z" and then "b", each with its key, leaving only the key of "d".
  L.Delete(0);
  L.Delete(0);
  EXPECT_EQ(Items(L), QStringList({"d"}));
  EXPECT_EQ(L.SortKey(0), "d\td");
}

TEST(TabLBStrings, LargeSortedListStaysInKeyOrder) {
  TTabLBStrings L;
  L.SetSortColumn(2);
  std::mt19937 Rng(3);
  // Keys are "k" plus a random number and compare as text, so "k10" sorts before "k9".
  for (int I = 0; I < 5000; ++I) L.Add(QString::number(I) + "\tk" + QString::number(Rng() % 100000));
  // The modulo uses the current Count, which shrinks with each delete.
  for (int I = 0; I < 200; ++I) L.Delete(static_cast<int>(Rng() % L.Count()));
  ASSERT_EQ(L.SortKeyCount(), L.Count());
  for (int I = 0; I < L.Count(); ++I) {
    ASSERT_TRUE(L.SortKey(I).endsWith("\t" + L.Strings(I))) << I;
    if (I > 0) {
      // Adjacent keys must not decrease under the same case-insensitive comparison the list sorts
      // with.
      ASSERT_LE(L.SortKey(I - 1).compare(L.SortKey(I), Qt::CaseInsensitive), 0) << I;
    }
  }
  // Resorting gives the same order.
  const QStringList Before = Items(L);
  // Sorting an already sorted list must not reorder it; ties are broken by item text, so the order
  // is fully determined.
  L.Sort();
  EXPECT_EQ(Items(L), Before);
}

// ---- Marks.

TEST(TabLBStrings, MarksGrowOnWriteAndReadFalseBeyondTheArray) {
  TTabLBStrings L;
  for (int I = 0; I < 20; ++I) L.Add(QString::number(I));
  // No mark storage exists until the first SetMark.
  EXPECT_EQ(L.MarkBytes(), 0);
  // Reading past the storage returns false and does not throw.
  EXPECT_FALSE(L.Mark(500));
  L.SetMark(3, true);
  // The first write sizes the storage as (Count - 1) / 8 + 10 bytes: with 20 items, 19 / 8 = 2,
  // plus 10 gives 12.
  EXPECT_EQ(L.MarkBytes(), (20 - 1) / 8 + 10);
  EXPECT_TRUE(L.Mark(3));
  EXPECT_FALSE(L.Mark(4));
  // Index 200 lies past the 96 bits that 12 bytes hold, so the storage must grow, and mark 3 must
  // survive the growth.
  L.SetMark(200, true);  // beyond the rule: still held
  EXPECT_TRUE(L.Mark(200));
  EXPECT_TRUE(L.Mark(3));
}

struct RangeRow {
  const char* Name;
  // Range ends in either order; -1 stands for no item.
  int A, B;
  std::vector<int> Marked;
};

void PrintTo(const RangeRow& R, std::ostream* Os) { *Os << R.Name; }

class MarkRanges : public ::testing::TestWithParam<RangeRow> {};

TEST_P(MarkRanges, ExactlyTheRangeIsMarked) {
  TTabLBStrings L;
  for (int I = 0; I < 10; ++I) L.Add(QString::number(I));
  // Mark 9 is set beforehand, so each row shows whether MarkRange clears marks outside the range;
  // only ClampedToCount keeps 9, because its range covers 9.
  L.SetMark(9, true);
  L.MarkRange(GetParam().A, GetParam().B);
  std::vector<int> Got;
  // Reads up to 20, past the 10 items, to show nothing beyond Count gets marked.
  for (int I = 0; I < 20; ++I)
    if (L.Mark(I)) Got.push_back(I);
  EXPECT_EQ(Got, GetParam().Marked);
}

// Backward swaps the ends, -1 to -1 clears every mark, -1 to 3 starts at 0, and 8 to 50 is cut off
// at the last item, 9.
INSTANTIATE_TEST_SUITE_P(Rows, MarkRanges,
                         ::testing::Values(RangeRow{"Forward", 2, 4, {2, 3, 4}}, RangeRow{"Backward", 4, 2, {2, 3, 4}},
                                           RangeRow{"Single", 5, 5, {5}}, RangeRow{"NoneClears", -1, -1, {}},
                                           RangeRow{"FromNoneToThree", -1, 3, {0, 1, 2, 3}},
                                           RangeRow{"ClampedToCount", 8, 50, {8, 9}}),
                         rows::ByName{});

}  // namespace
