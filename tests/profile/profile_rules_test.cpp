// The profile rules of platform/profile.h as tables of named rows, each row named after its rule
// (Names_LetterCase checks the rule Names). The same source runs on Linux
// against our own services and, on the win64 lane, under Wine against the Windows services: rows
// marked Both must give identical results on both, which makes this suite the differential test of
// the two backends. Rows marked Ours pin a choice of our own where the Windows services behave
// otherwise (the reason is given beside each); bytes of hand-edited files after a write are compared
// on Linux only, since the Windows writer rewrites the whole file, while the values read back are
// compared on both.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "profile/profile_files.h"
#include "tools/host/library_format.h"

using namespace std::string_literals;

namespace {

using profile_test::readBytes;
using profile_test::TempDir;
using profile_test::writeBytes;

// Which backends run a row: Both rows run on every backend and must agree there; Ours rows run
// only where kOurBackend is true, because the Windows services give another result for them.
enum class Lane { Both, Ours };

// Our own services back the profile calls wherever the program is no Windows program.
const bool kOurBackend = !host::thisProgram().windows;

// Keeps the rows of one table that this backend runs, in their order. Every Row type needs a lane
// member. Under Wine, the single Ours row at the end of readRows is dropped, and the suite there
// has one test fewer.
template <class Row>
std::vector<Row> forThisBackend(const std::vector<Row>& rows) {
    std::vector<Row> kept;
    for (const Row& row : rows)
        if (row.lane == Lane::Both || kOurBackend) kept.push_back(row);
    return kept;
}

// Rows print as their names, not as bytes.
template <class Row>
void printRow(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Gives the test's name suffix. googletest requires these to be unique and made only of letters,
// digits and underscores, so each row name in a table must keep to that.
template <class Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// The marker for "no value". Rows use its text as the fallback and also expect it back when a key
// is missing, since a failed lookup copies the fallback out. Its c_str() pointer is stored in rows
// and stays valid because kNone is never changed.
const std::string kNone = "<none>";

// ---------------------------------------------------------------------------------------------
// Reading strings.

struct ReadRow {
    std::string name;
    // When this is empty, no file is written, so the read runs against a path that does not exist.
    std::optional<std::string> file;  // nothing: the file does not exist
    // An empty string is the block of keys above the first header (Lines_KeysBeforeFirstHeader).
    const char* section;
    const char* key;
    std::string expected;
    // The fallback passed to profileString. nullptr counts as empty, and blanks and outer quotes
    // are stripped from it as from a value.
    const char* fallback = kNone.c_str();
    // The buffer size passed to profileString, counting the terminating NUL. The text given back
    // is at most size - 1 bytes, so 4 gives "vvv", 1 gives "" and 256 gives 255 bytes.
    std::uint32_t size = 256;
    Lane lane = Lane::Both;
};

// The key as the files write it, unpadded; the Names rows read it through padded, blank-led and
// differently cased arguments.
const std::string kMain = "[Main]\r\nUpDateTime=5\r\n";
// The same key padded inside the file; the blanks before '=' are not part of the name.
const std::string kPaddedInFile = "[Main]\r\nUpDateTime       =5\r\n";
// 0x1A, form feed and vertical tab count as blanks on both sides of a value, as spaces and tabs
// do.
const std::string kBlanks =
    "[S]\r\nboth  =  3  \r\ntabs\t=\t4\t\r\nother=\x1A\f\v"
    "7\v\f\x1A\r\n";
// Quote cases: only one matching pair at both ends is removed, and only after the blanks outside
// it are stripped.
const std::string kQuotes =
    "[Q]\r\nq1='single'\r\nq2=\"double\"\r\nq4=  \" spaced \"  \r\nq6=\"\"\r\nq7=''\r\n"
    "q8=\"a\"b\"\r\nq9=\"unbalanced\r\nq10='mixed\"\r\nq11=x\"y\"\r\n";
const std::string kEquals = "[S]\r\ninner=a;b #c\r\neq==x\r\nmulti=a=b\r\nempty=\r\nemptysp=   \r\n";
// Lines an editor might leave: a key above any header, a line with no '=', comment-looking keys, a
// duplicate key, a section repeated in other case, trailing text after a header, a ']' inside a
// header and an unclosed header.
const std::string kOdd =
    "top=1\r\n[S]\r\nnoequals\r\n;comment=1\r\n#hash=1\r\n=novalue\r\nk=first\r\nk=second\r\n"
    "[Dup]\r\na=1\r\n[dup]\r\nb=2\r\n[Trail] junk\r\nt=1\r\n[Br]ack]\r\nbr=2\r\n[A]\r\na=1\r\n[Missing\r\n"
    "y=2\r\n";
// Lengths around the 255-byte limit of a 256-byte buffer: 254 and 255 bytes come back whole, while
// 256 and 300 are cut to 255.
const std::string kLong254 = std::string(254, 'v');
const std::string kLong255 = std::string(255, 'v');
const std::string kLong256 = std::string(256, 'w');
const std::string kLong300 = std::string(300, 'x');
const std::string kLengths = "[L]\r\nv254=" + kLong254 + "\r\nv255=" + kLong255 + "\r\nv256=" + kLong256 +
                             "\r\nv300=" + kLong300 + "\r\n";

// Fields in order: name, file, section, key, expected, then the optional fallback, size and lane.
// Rows that leave out the last three read with kNone, a 256-byte buffer and Lane::Both.
std::vector<ReadRow> readRows() {
    return {
        {"Names_LetterCase", kMain, "MAIN", "UPDATETIME", "5"},
        // Both ends of both halves of the alphabet fold; their neighbours ('@' and '`', '[' and '{')
        // are no letters and do not.
        {"Names_LetterCaseAtTheEndsOfTheAlphabet", "[az]\r\nAZaz=1\r\n", "AZ", "azAZ", "1"},
        {"Names_NeighbourBeforeTheAlphabetKeepsItsCase", "[S]\r\nk@=1\r\n", "S", "k`", kNone},
        {"Names_NeighbourAfterTheAlphabetKeepsItsCase", "[S]\r\nk[=1\r\n", "S", "k{", kNone},
        {"Names_PaddedKeyArgument", kMain, "Main", "UpDateTime       ", "5"},
        {"Names_LeadingBlankKeyArgument", kMain, "Main", " UpDateTime", "5"},
        {"Names_TabAfterKeyArgument", kMain, "Main", "UpDateTime\t", "5"},
        {"Names_PaddedKeyInFile", kPaddedInFile, "Main", "UpDateTime", "5"},
        {"Names_PaddedKeyInFileByPaddedName", kPaddedInFile, "Main", "UpDateTime       ", "5"},
        {"Names_LeadingBlankSectionArgument", kMain, " Main", "UpDateTime", "5"},
        {"Names_TrailingBlankSectionArgument", kMain, "Main ", "UpDateTime", "5"},
        {"Names_SpacedHeader", "[ Spaced ]\r\nk=1\r\n", "Spaced", "k", "1"},
        {"Values_BlanksAroundEquals", kBlanks, "S", "both", "3"},
        {"Values_TabsAroundEquals", kBlanks, "S", "tabs", "4"},
        {"Values_FormFeedVerticalTabAndEofAreBlanks", kBlanks, "S", "other", "7"},
        {"Values_SingleQuotesRemoved", kQuotes, "Q", "q1", "single"},
        {"Values_DoubleQuotesRemoved", kQuotes, "Q", "q2", "double"},
        {"Values_QuotesKeepInnerBlanks", kQuotes, "Q", "q4", " spaced "},
        {"Values_EmptyDoubleQuotes", kQuotes, "Q", "q6", ""},
        {"Values_EmptySingleQuotes", kQuotes, "Q", "q7", ""},
        {"Values_OnlyOuterQuotesRemoved", kQuotes, "Q", "q8", "a\"b"},
        {"Values_UnbalancedQuoteKept", kQuotes, "Q", "q9", "\"unbalanced"},
        {"Values_MixedQuotesKept", kQuotes, "Q", "q10", "'mixed\""},
        {"Values_QuoteNotFirstKept", kQuotes, "Q", "q11", "x\"y\""},
        {"Values_NoInlineComments", kEquals, "S", "inner", "a;b #c"},
        {"Values_SplitAtFirstEquals", kEquals, "S", "eq", "=x"},
        {"Values_EqualsInValue", kEquals, "S", "multi", "a=b"},
        {"Values_EmptyValueIsNotTheFallback", kEquals, "S", "empty", ""},
        {"Values_BlankValueIsEmpty", kEquals, "S", "emptysp", ""},
        {"Fallback_MissingKey", kMain, "Main", "Nope", kNone},
        {"Fallback_MissingSection", kMain, "Nope", "UpDateTime", kNone},
        {"Fallback_MissingFile", std::nullopt, "Main", "UpDateTime", kNone},
        {"Fallback_TrailingBlanksRemoved", kMain, "Main", "Nope", "  def", "  def  "},
        {"Fallback_QuotesRemoved", kMain, "Main", "Nope", "quoted def", "\"quoted def\""},
        {"Fallback_NullIsEmpty", kMain, "Main", "Nope", "", nullptr},
        {"Cut_FallbackTo255", kMain, "Main", "Nope", kLong300.substr(0, 255), kLong300.c_str()},
        {"First_DuplicateKey", kOdd, "S", "k", "first"},
        {"First_RepeatedSectionSecondBlockUnread", kOdd, "Dup", "b", kNone},
        {"First_RepeatedSectionFirstBlockRead", kOdd, "dup", "a", "1"},
        {"Lines_KeysBeforeFirstHeader", kOdd, "", "top", "1"},
        {"Lines_LineWithoutEqualsIsNoKey", kOdd, "S", "noequals", kNone},
        {"Lines_SemicolonLineIsAKey", kOdd, "S", ";comment", "1"},
        {"Lines_HashLineIsAKey", kOdd, "S", "#hash", "1"},
        {"Lines_EmptyKeyName", kOdd, "S", "", "novalue"},
        {"Lines_HeaderTrailingTextDropped", kOdd, "Trail", "t", "1"},
        {"Lines_HeaderNameToLastBracket", kOdd, "Br]ack", "br", "2"},
        {"Lines_UnclosedHeaderBelongsToPreviousBlock", kOdd, "A", "y", "2"},
        {"Lines_UnclosedHeaderIsNoSection", kOdd, "Missing", "y", kNone},
        {"Lines_BlankLinesAndIndentation", "\r\n   \r\n  [S]\r\n\t\r\n   k=1\r\n", "S", "k", "1"},
        {"Cut_Value254Whole", kLengths, "L", "v254", kLong254},
        {"Cut_Value255Whole", kLengths, "L", "v255", kLong255},
        {"Cut_Value256", kLengths, "L", "v256", kLong256.substr(0, 255)},
        {"Cut_Value300", kLengths, "L", "v300", kLong300.substr(0, 255)},
        {"Cut_BufferOf4", kLengths, "L", "v254", "vvv", kNone.c_str(), 4},
        {"Cut_BufferOf1", kLengths, "L", "v254", "", kNone.c_str(), 1},
        {"Bytes_LfEndings", "[S]\na=1\nb=2\n", "S", "b", "2"},
        {"Bytes_CrOnlyEndings", "[S]\ra=1\rb=2\r", "S", "b", "2"},
        {"Bytes_MixedEndings", "[S]\na=1\r\nb=2\rc=3\n", "S", "c", "3"},
        {"Bytes_NoFinalNewline", "[S]\r\nk=last  ", "S", "k", "last"},
        {"Bytes_ByteOrderMarkSkipped", "\xEF\xBB\xBF[Sec]\r\nk=1\r\n", "Sec", "k", "1"},
        {"Bytes_HighBytesPassThrough", "[S]\r\nk\xE4=\x80\x81\x8D\x8F\x90\x9D\xFF\r\n", "S", "k\xE4",
         "\x80\x81\x8D\x8F\x90\x9D\xFF"},
        {"Names_NonAsciiLettersExactCase", "[S]\r\nk\xE4=1\r\n", "S", "K\xC4", kNone},
        {"Bytes_Utf8WithoutBomRaw", "[S]\r\nk=\xC3\xA4\r\n", "S", "k", "\xC3\xA4"},
        {"Bytes_NulEndsValue", "[S]\r\nk=ab\0cd\r\nm=2\r\n"s, "S", "k", "ab"},
        {"Bytes_NulLaterLinesUnaffected", "[S]\r\nk=ab\0cd\r\nm=2\r\n"s, "S", "m", "2"},
        {"Bytes_NulInHeader", "[S\0junk]\r\nk=1\r\n"s, "S", "k", "1"},
        // Ours: Linux has no ANSI code page, so a file with a byte-order mark passes its bytes
        // through as well; Windows converts its UTF-8 to the code page (here "bom\xE4").
        {"Bytes_ByteOrderMarkFileNotConverted", "\xEF\xBB\xBF[S]\r\nk=bom\xC3\xA4\r\n", "S", "k",
         "bom\xC3\xA4", kNone.c_str(), 256, Lane::Ours},
    };
}

// googletest finds this PrintTo by argument-dependent lookup, so a failure names the row instead
// of dumping its bytes.
void PrintTo(const ReadRow& row, std::ostream* os) { printRow(row, os); }

class ProfileRead : public testing::TestWithParam<ReadRow> {};

TEST_P(ProfileRead, GivesTheValue) {
    const ReadRow& row = GetParam();
    // Each row gets a fresh folder, so no file carries over from one row to the next.
    TempDir dir;
    const std::string path = dir.file("read.ini");
    if (row.file) writeBytes(path, *row.file);
    // The buffer is filled with '#' so that a missing terminator shows as '#' and not as a zero
    // that was already there. The 8 spare bytes keep the index checked below inside the string.
    std::string out(row.size + 8, '#');
    // got is the number of bytes copied without the NUL. With Cut_BufferOf4 it is 3 and out starts
    // "vvv\0".
    const std::uint32_t got =
        platform::profileString(row.section, row.key, row.fallback, out.data(), row.size, path.c_str());
    EXPECT_EQ(got, row.expected.size());
    // Keeps the index used on the next lines within out.
    ASSERT_LT(row.expected.size(), out.size());
    EXPECT_EQ(out.substr(0, row.expected.size()), row.expected);
    EXPECT_EQ(out[row.expected.size()], '\0');
    // readBytes gives an optional. For a missing file it must still be empty after the read, and
    // an existing file must keep its bytes exactly.
    EXPECT_EQ(readBytes(path), row.file) << "a read changed or created the file";
}

INSTANTIATE_TEST_SUITE_P(Rows, ProfileRead, testing::ValuesIn(forThisBackend(readRows())), rowName<ReadRow>);

// ---------------------------------------------------------------------------------------------
// Name lists: a null section lists the sections, a null key the keys of a section; each name ends
// in a NUL and the list in one more. Compared: the result and the bytes up to the list's end.

struct ListRow {
    // A row of the name-list table. The key passed is always null, so section picks what is
    // listed.
    std::string name;
    // nullptr lists the section names; a name lists the keys of that section, matched regardless
    // of letter case ("a" finds [A]).
    const char* section;
    // The bytes are compared only up to this length; the '#' bytes after it are not checked.
    std::string expected;  // the bytes written, terminating NULs included
    // The count returned does not include the list's final NUL. "A\0B\0\0" gives 4 and
    // "alpha\0beta\0\0" gives 11. A fallback comes back as one string, so "def\0" gives 3.
    std::uint32_t result;
    // With 8 bytes, "alpha\0" plus the final NUL takes 7, and "beta\0" does not fit. The list
    // stops after alpha with the result 6.
    std::uint32_t size = 64;
    Lane lane = Lane::Both;
};

void PrintTo(const ListRow& row, std::ostream* os) { printRow(row, os); }

// ";c=2" and "noequals" are left out of the key list, although a read by the name ";comment" finds
// such a line (Lines_SemicolonLineIsAKey). [B] has no keys, so listing it gives the fallback.
const std::string kLists = "[A]\r\nalpha=1\r\n;c=2\r\nnoequals\r\nbeta=3\r\n[B]\r\n";

std::vector<ListRow> listRows() {
    return {
        {"Lists_SectionNames", nullptr, "A\0B\0\0"s, 4},
        {"Lists_KeyNamesWithoutCommentsAndPlainLines", "a", "alpha\0beta\0\0"s, 11},
        {"Lists_EmptySectionGivesFallback", "B", "def\0"s, 3},
        {"Lists_MissingSectionGivesFallback", "Nope", "def\0"s, 3},
        {"Lists_CutToBuffer", "A", "alpha\0\0"s, 6, 8},
    };
}

class ProfileList : public testing::TestWithParam<ListRow> {};

TEST_P(ProfileList, ListsTheNames) {
    const ListRow& row = GetParam();
    TempDir dir;
    const std::string path = dir.file("lists.ini");
    writeBytes(path, kLists);
    // Exactly row.size bytes, so any write past the size passed would run off the string.
    std::string out(row.size, '#');
    EXPECT_EQ(platform::profileString(row.section, nullptr, "def", out.data(), row.size, path.c_str()),
              row.result);
    EXPECT_EQ(out.substr(0, row.expected.size()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProfileList, testing::ValuesIn(forThisBackend(listRows())), rowName<ListRow>);

// ---------------------------------------------------------------------------------------------
// Reading integers: the value is in "[S]\r\n<line>\r\n", read as key "k" with the fallback -77.

struct IntRow {
    std::string name;
    // The whole line under [S], key and '=' included, so a row can also vary the key
    // (Int_EmptyKeyName).
    std::string line;
    std::int32_t expected;
    const char* key = "k";
    Lane lane = Lane::Both;
};

// Out-of-range numbers wrap modulo 2^32. For example, 99999999999 - 23 * 4294967296 = 1215752191,
// 2147483648 gives INT32_MIN and 4294967297 gives 1. Text that does not start with a number gives
// 0 and not the fallback; only an empty or blank value gives -77.
std::vector<IntRow> intRows() {
    // With 27 zeros, "12" ends exactly at the 29th character. With one more leading zero, the
    // 29-character prefix ends at the '1', so only 1 is read.
    const std::string zeros27(27, '0');
    return {
        {"Int_Plain", "k=400", 400},
        {"Int_MinusOne", "k=-1", -1},
        {"Int_Min", "k=-2147483648", -2147483647 - 1},
        {"Int_Max", "k=2147483647", 2147483647},
        {"Int_EmptyGivesFallback", "k=", -77},
        {"Int_MissingGivesFallback", "other=1", -77},
        {"Int_Plus", "k=+7", 7},
        {"Int_Blanks", "k= 12 ", 12},
        {"Int_Hex", "k=0x1F", 31},
        {"Int_UpperHexPrefix", "k=0X1f", 0},
        {"Int_LeadingZeroDecimal", "k=010", 10},
        {"Int_TrailingLetters", "k=12abc", 12},
        {"Int_Letters", "k=abc", 0},
        {"Int_MaxPlusOneWraps", "k=2147483648", -2147483647 - 1},
        {"Int_EmptyKeyName", "=emptykey", 0, ""},
        {"Int_Overflow", "k=99999999999", 1215752191},
        {"Int_Fraction", "k=1.5", 1},
        {"Int_MinusZero", "k=-0", 0},
        {"Int_Binary", "k=0b101", 5},
        {"Int_Octal", "k=0o17", 15},
        {"Int_HexPrefixAlone", "k=0x", 0},
        {"Int_HexAllOnes", "k=0xFFFFFFFF", -1},
        {"Int_HexOverflow", "k=0x100000000", 0},
        {"Int_NegativeHex", "k=-0x10", -16},
        {"Int_EightDecimal", "k=08", 8},
        {"Int_Tab", "k=\t9", 9},
        {"Int_TwoTo32MinusOne", "k=4294967295", -1},
        {"Int_TwoTo32", "k=4294967296", 0},
        {"Int_TwoTo32PlusOne", "k=4294967297", 1},
        {"Int_StopsAtBlank", "k=12 34", 12},
        {"Int_SignThenBlank", "k=- 5", 0},
        {"Int_TwoMinus", "k=--5", 0},
        {"Int_PlusMinus", "k=+-5", 0},
        {"Int_SingleQuoted", "k='12'", 12},
        {"Int_DoubleQuoted", "k=\"-3\"", -3},
        {"Int_Exponent", "k=1e3", 1},
        {"Int_MinusAlone", "k=-", 0},
        {"Int_PlusAlone", "k=+", 0},
        {"Int_BelowMinWraps", "k=-2147483649", 2147483647},
        {"Int_LargeWraps", "k=123456789012", -1097262572},
        {"Int_TwoTo64PlusOne", "k=18446744073709551617", 1},
        {"Int_UpperBinaryPrefix", "k=0B11", 0},
        {"Int_UpperOctalPrefix", "k=0O17", 0},
        {"Int_DecimalPrefix", "k=0d10", 0},
        {"Int_BadHexDigit", "k=0xg", 0},
        {"Int_BadBinaryDigit", "k=0b2", 0},
        {"Int_BadOctalDigit", "k=0o8", 0},
        {"Int_FullWidthDigits", "k=\xEF\xBC\x91\xEF\xBC\x92", 0},
        {"Int_MinusTwoTo32PlusOne", "k=-4294967295", 1},
        {"Int_BlankOnlyGivesFallback", "k=   ", -77},
        {"Int_QuotedBlanks", "k=\"  12\"", 12},
        {"Int_FirstTwentyNineCharacters", "k=" + zeros27 + "12", 12},
        {"Int_ThirtiethCharacterIgnored", "k=0" + zeros27 + "12", 1},
    };
}

void PrintTo(const IntRow& row, std::ostream* os) { printRow(row, os); }

class ProfileInt : public testing::TestWithParam<IntRow> {};

TEST_P(ProfileInt, GivesTheInteger) {
    const IntRow& row = GetParam();
    TempDir dir;
    const std::string path = dir.file("int.ini");
    // The line is wrapped in its own section so that every row reads with the same section, key
    // and fallback.
    writeBytes(path, "[S]\r\n" + row.line + "\r\n");
    // The fallback -77 is no value any row's text gives by parsing, so a row that expects it shows
    // the value was taken as missing.
    EXPECT_EQ(platform::profileInt("S", row.key, -77, path.c_str()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProfileInt, testing::ValuesIn(forThisBackend(intRows())), rowName<IntRow>);

// ---------------------------------------------------------------------------------------------
// Writing: a file before, a list of writes, the bytes after and what reads back.

struct Op {
    // A write request. A null key deletes the whole section and ignores the value; a null value
    // deletes the key.
    const char* section;
    const char* key;
    const char* value;
};

struct Check {
    const char* section;
    const char* key;
    // Read back with kNone as the fallback, so kNone here means the key must not be found.
    std::string expected;  // kNone: not found
};

struct WriteRow {
    std::string name;
    // When this is empty, the writes start with no file.
    std::optional<std::string> before;
    std::vector<Op> ops;
    // When this is empty, the writes must leave no file, as a delete in a missing file does.
    std::optional<std::string> after;  // nothing: no file
    // Set to kAllBytes or kValuesOnly. On our backend the bytes are compared either way.
    bool bytesOnBoth;                  // kValuesOnly: the Windows writer reformats this file
    // Reads made after the writes. They are compared on both backends even when the bytes are not.
    std::vector<Check> reads = {};
    Lane lane = Lane::Both;
};

// Whether the bytes after the writes are compared on both backends, or on Linux only (the values
// read back are compared on both either way).
constexpr bool kAllBytes = true;
// Used for rows whose file layout (endings, padding, comments) the Windows writer does not keep.
constexpr bool kValuesOnly = false;

// Three sections so that a delete in the middle must keep both the block before it and the block
// after it.
const std::string kSeq = "[Sec]\r\nKey=Val\r\nKey2=Val2\r\n[Sec2]\r\nK=V\r\n[Sec3]\r\nK=V\r\n";
// A new key goes after the section's last non-blank line, before the blank line that ends the
// block. A replaced value keeps the key's spelling and the blanks before '=', but everything after
// '=' is rewritten (see Set_HandEditedFileKeepsItsBytes).
const std::string kEdited =
    "; header comment\r\n\r\n[Sec]  trailing text\r\n; comment in sec\r\n  MyKey  =  old  \r\n"
    "noequals line\r\n\r\n[Next]\r\nx=1\r\n";

// Fields in order: name, before, ops, after, bytesOnBoth, then the optional reads and lane.
std::vector<WriteRow> writeRows() {
    return {
        {"Set_NewFile", std::nullopt, {{"Sec", "Key", "Val"}}, "[Sec]\r\nKey=Val\r\n", kAllBytes},
        {"Set_NewKeyAfterSectionsLastLine",
         "[Sec]\r\nKey=Val\r\n[Sec2]\r\nK=V\r\n",
         {{"Sec", "Key2", "Val2"}},
         "[Sec]\r\nKey=Val\r\nKey2=Val2\r\n[Sec2]\r\nK=V\r\n",
         kAllBytes},
        {"Set_NewKeyAfterComment",
         "[Sec]\r\n;c\r\nnoequals\r\n[B]\r\n",
         {{"Sec", "k", "1"}},
         "[Sec]\r\n;c\r\nnoequals\r\nk=1\r\n[B]\r\n",
         kAllBytes},
        {"Set_NewSectionAtEnd",
         "[Sec]\r\nKey=Val\r\n",
         {{"Sec2", "K", "V"}},
         "[Sec]\r\nKey=Val\r\n[Sec2]\r\nK=V\r\n",
         kAllBytes},
        {"Set_ReplaceKeepsSpelling",
         "[Sec]\r\nMyKey=1\r\nz=0\r\n",
         {{"SEC", "MYKEY", "2"}},
         "[Sec]\r\nMyKey=2\r\nz=0\r\n",
         kAllBytes},
        {"Same_ValueLeavesFileAlone",
         "[Sec]  \r\n  k  =  1  \r\n\r\n",
         {{"Sec", "k", "1"}, {"Sec", "k", "  1"}},
         "[Sec]  \r\n  k  =  1  \r\n\r\n",
         kAllBytes},
        {"Blanks_TrailingBlankIsADifferentValue",
         "[Sec]\r\nk=1\r\n",
         {{"Sec", "k", "1 "}},
         "[Sec]\r\nk=1 \r\n",
         kAllBytes,
         {{"Sec", "k", "1"}}},
        {"Delete_Key",
         kSeq,
         {{"Sec", "Key", nullptr}},
         "[Sec]\r\nKey2=Val2\r\n[Sec2]\r\nK=V\r\n[Sec3]\r\nK=V\r\n",
         kAllBytes},
        {"Delete_Section",
         kSeq,
         {{"Sec2", nullptr, nullptr}},
         "[Sec]\r\nKey=Val\r\nKey2=Val2\r\n[Sec3]\r\nK=V\r\n",
         kAllBytes},
        {"Delete_SectionIgnoresValue",
         kSeq,
         {{"sec", nullptr, "ignored"}},
         "[Sec2]\r\nK=V\r\n[Sec3]\r\nK=V\r\n",
         kAllBytes},
        {"Same_DeleteAbsentLeavesFileAlone",
         "[Sec]  \r\nk=1",
         {{"Sec", "nope", nullptr}, {"Nope", nullptr, nullptr}},
         "[Sec]  \r\nk=1",
         kAllBytes},
        {"Same_DeleteInMissingFileCreatesNothing",
         std::nullopt,
         {{"Sec", "k", nullptr}, {"Sec", nullptr, nullptr}},
         std::nullopt,
         kAllBytes},
        {"Set_EmptyValue",
         "[Sec2]\r\nK=V\r\n[Sec3]\r\n",
         {{"Sec2", "Empty", ""}},
         "[Sec2]\r\nK=V\r\nEmpty=\r\n[Sec3]\r\n",
         kAllBytes,
         {{"Sec2", "Empty", ""}}},
        {"Blanks_BlankValue", std::nullopt, {{"S", "k", "   "}}, "[S]\r\nk=\r\n", kAllBytes},
        {"Set_IntegersRoundTrip",
         std::nullopt,
         {{"S", "min", "-2147483648"}, {"S", "m1", "-1"}, {"S", "zero", "0"}, {"S", "max", "2147483647"}},
         "[S]\r\nmin=-2147483648\r\nm1=-1\r\nzero=0\r\nmax=2147483647\r\n",
         kAllBytes},
        {"Set_LongValueWrittenWhole",
         std::nullopt,
         {{"S", "v", kLong300.c_str()}},
         "[S]\r\nv=" + kLong300 + "\r\n",
         kAllBytes,
         {{"S", "v", kLong300.substr(0, 255)}}},
        {"Blanks_PaddedKeyWrittenAsGiven",
         std::nullopt,
         {{"Panel", "PanelMR          ", "1"}},
         "[Panel]\r\nPanelMR          =1\r\n",
         kAllBytes,
         {{"Panel", "PanelMR", "1"}, {"Panel", "PanelMR          ", "1"}}},
        {"Blanks_PaddedKeysInOneSection",
         std::nullopt,
         {{"S", "A   ", "1"}, {"S", "B   ", "2"}},
         "[S]\r\nA   =1\r\nB   =2\r\n",
         kValuesOnly,
         {{"S", "A", "1"}, {"S", "B   ", "2"}}},
        {"Blanks_PaddedKeyReplacedUnpadded",
         "[Panel]\r\nPanelMR          =1\r\n",
         {{"Panel", "PanelMR", "2"}},
         "[Panel]\r\nPanelMR          =2\r\n",
         kValuesOnly,
         {{"Panel", "PanelMR", "2"}, {"Panel", "PanelMR          ", "2"}}},
        {"Blanks_PaddedSectionWrittenAsGiven",
         std::nullopt,
         {{"  Sp  ", "V", "x"}},
         "[Sp  ]\r\nV=x\r\n",
         kAllBytes,
         {{"Sp", "V", "x"}}},
        {"Blanks_LeadingBlanksOfKeyDropped",
         std::nullopt,
         {{"S", "   L", "1"}, {"S", "T\t", "2"}},
         "[S]\r\nL=1\r\nT\t=2\r\n",
         kAllBytes,
         {{"S", "L", "1"}, {"S", "T", "2"}}},
        {"Blanks_TrailingBlanksOfValueWritten",
         std::nullopt,
         {{"S", "V", "x  "}},
         "[S]\r\nV=x  \r\n",
         kAllBytes,
         {{"S", "V", "x"}}},
        {"Set_HandEditedFileKeepsItsBytes",
         kEdited,
         {{"Sec", "MyKey", "new"}, {"Sec", "Added", "1"}},
         "; header comment\r\n\r\n[Sec]  trailing text\r\n; comment in sec\r\n  MyKey  =new\r\n"
         "noequals line\r\nAdded=1\r\n\r\n[Next]\r\nx=1\r\n",
         kValuesOnly,
         {{"Sec", "MyKey", "new"}, {"Sec", "Added", "1"}, {"Next", "x", "1"}}},
        {"Set_LfFileGetsLfLines",
         "[Sec]\nk=1\n\n[B]\nb=1\n",
         {{"Sec", "k", "2"}, {"Sec", "n", "3"}, {"C", "c", "4"}},
         "[Sec]\nk=2\nn=3\n\n[B]\nb=1\n[C]\nc=4\n",
         kValuesOnly,
         {{"Sec", "k", "2"}, {"Sec", "n", "3"}, {"C", "c", "4"}}},
        {"Set_CrOnlyFileGetsCrLines",
         "[Sec]\rk=1\r",
         {{"Sec", "n", "3"}},
         "[Sec]\rk=1\rn=3\r",
         kValuesOnly,
         {{"Sec", "k", "1"}, {"Sec", "n", "3"}}},
        {"Set_ByteOrderMarkKept",
         "\xEF\xBB\xBF[Sec]\r\nk=1\r\n",
         {{"Sec", "k", "2"}},
         "\xEF\xBB\xBF[Sec]\r\nk=2\r\n",
         kAllBytes,
         {{"Sec", "k", "2"}}},
        {"Set_LastLineWithoutNewline",
         "[Sec]\r\nk=1",
         {{"Sec", "n", "2"}},
         "[Sec]\r\nk=1\r\nn=2\r\n",
         kAllBytes,
         {{"Sec", "k", "1"}, {"Sec", "n", "2"}}},
        // Ours: a file mixing a lone CR ending with LF lines; no line runs into the next (found by
        // tests/fuzz/ini_text_fuzz, where the blank line after the edit used to vanish).
        {"Set_MixedEndingsNewKeyStaysApart",
         "[S]\rk=1\n\n[T]\r",
         {{"S", "n", "3"}},
         "[S]\rk=1\nn=3\r\n\n[T]\r",
         kValuesOnly,
         {{"S", "k", "1"}, {"S", "n", "3"}},
         Lane::Ours},
        {"Delete_MixedEndingsLeavesAnEmptyLine",
         "[S]\rk=1\n\nx=2\n",
         {{"S", "k", nullptr}},
         "[S]\r\r\n\nx=2\n",
         kValuesOnly,
         {{"S", "k", kNone}, {"S", "x", "2"}},
         Lane::Ours},
        // A byte-order mark is the file's own only at its very start: one that starts a later line is
        // part of that line's key, and stays so when the line before it is deleted.
        {"Delete_FirstKeyLeavesALaterByteOrderMarkInItsLine",
         "k=1\r\n\xEF\xBB\xBFj=2\r\n",
         {{"", "k", nullptr}},
         "\r\n\xEF\xBB\xBFj=2\r\n",
         kValuesOnly,
         {{"", "k", kNone}, {"", "j", kNone}},
         Lane::Ours},
        {"Set_NewSectionAfterLastLineWithoutNewline",
         "[Sec]\r\nk=1",
         {{"New", "n", "2"}},
         "[Sec]\r\nk=1\r\n[New]\r\nn=2\r\n",
         kAllBytes},
        {"Set_HighBytesWrittenAsGiven",
         "[Sec]\r\nk=\xC3\xA4\r\n",
         {{"Sec", "j", "\xE4"}},
         "[Sec]\r\nk=\xC3\xA4\r\nj=\xE4\r\n",
         kAllBytes},
        {"First_RepeatedSectionTakesTheWrite",
         "[Dup]\r\na=1\r\n[dup]\r\nb=2\r\n",
         {{"DUP", "b", "3"}},
         "[Dup]\r\na=1\r\nb=3\r\n[dup]\r\nb=2\r\n",
         kAllBytes,
         {{"Dup", "b", "3"}}},
        {"Lines_KeyAboveFirstHeader",
         "[S]\r\nk=1\r\n",
         {{"", "top", "1"}},
         "top=1\r\n[S]\r\nk=1\r\n",
         kAllBytes,
         {{"", "top", "1"}}},
    };
}

// Lets googletest print the row by its name.
void PrintTo(const WriteRow& row, std::ostream* os) { printRow(row, os); }

class ProfileWrite : public testing::TestWithParam<WriteRow> {};

TEST_P(ProfileWrite, GivesTheFile) {
    const WriteRow& row = GetParam();
    TempDir dir;
    const std::string path = dir.file("write.ini");
    // When before is empty, the first write must create the file.
    if (row.before) writeBytes(path, *row.before);
    // Every write must report success, including deletes of what is absent and deletes in a
    // missing file.
    for (const Op& op : row.ops)
        EXPECT_TRUE(platform::writeProfileString(op.section, op.key, op.value, path.c_str()))
            << op.section << " / " << (op.key ? op.key : "(null)");
    // The bytes are compared on our backend, or on any backend when the row is marked kAllBytes.
    // Otherwise only whether a file exists is compared.
    if (kOurBackend || row.bytesOnBoth == kAllBytes) {
        EXPECT_EQ(readBytes(path), row.after);
    } else {
        EXPECT_EQ(readBytes(path).has_value(), row.after.has_value());
    }
    for (const Check& check : row.reads) {
        // 256 bytes, so long values read back cut to 255 bytes (Set_LongValueWrittenWhole).
        char out[256];
        // The count returned is ignored; only the text is compared.
        platform::profileString(check.section, check.key, kNone.c_str(), out, sizeof out, path.c_str());
        EXPECT_EQ(std::string(out), check.expected) << "read back " << check.section << " / " << check.key;
    }
}

// The same writes through one ProfileFile, as a settings store saves: one commit gives the bytes
// that the writes made one by one give (on Linux one replace; on Windows the services key by key).
TEST_P(ProfileWrite, OneCommitGivesTheSameBytes) {
    // Runs over every write row, so the staged commit is held to the same results as the single
    // calls.
    const WriteRow& row = GetParam();
    TempDir dir;
    const std::string oneByOne = dir.file("one-by-one.ini");
    const std::string together = dir.file("together.ini");
    // Both files start from the same bytes, or both start missing.
    if (row.before) {
        writeBytes(oneByOne, *row.before);
        writeBytes(together, *row.before);
    }
    // These writes are not checked here; GivesTheFile checks them.
    for (const Op& op : row.ops) platform::writeProfileString(op.section, op.key, op.value, oneByOne.c_str());
    // The writes go through one ProfileFile, and the bytes are compared only after commit.
    platform::ProfileFile file(together);
    for (const Op& op : row.ops) file.write(op.section, op.key, op.value);
    EXPECT_TRUE(file.commit());
    // Both being empty also passes, which happens when neither path creates a file.
    EXPECT_EQ(readBytes(together), readBytes(oneByOne));
}

// GivesTheFile and OneCommitGivesTheSameBytes both run over the rows kept for this backend.
INSTANTIATE_TEST_SUITE_P(Rows, ProfileWrite, testing::ValuesIn(forThisBackend(writeRows())),
                         rowName<WriteRow>);

TEST(ProfileWrite, IntegersReadBackExactly) {
    TempDir dir;
    const std::string path = dir.file("ints.ini");
    // Each text with the int32 it must read back as. "4294967295" wraps to -1.
    const std::vector<std::pair<std::string, std::int32_t>> values = {{"-2147483648", -2147483647 - 1},
                                                                      {"-1", -1},
                                                                      {"0", 0},
                                                                      {"2147483647", 2147483647},
                                                                      {"4294967295", -1}};
    // Each write replaces the same key in one file. The fallback 77 is none of the expected
    // values, so a write that was lost shows as a failure.
    for (const auto& [text, expected] : values) {
        // Names the text in any failure inside the loop.
        SCOPED_TRACE(text);
        ASSERT_TRUE(platform::writeProfileString("S", "k", text.c_str(), path.c_str()));
        EXPECT_EQ(platform::profileInt("S", "k", 77, path.c_str()), expected);
    }
}

// Writes that cannot be made fail and leave nothing behind.
TEST(ProfileWrite, MissingFolderFails) {
    TempDir dir;
    // Two folder levels that do not exist. A write must not create them.
    const std::string path = dir.file("missing/nested/x.ini");
    EXPECT_FALSE(platform::writeProfileString("S", "k", "1", path.c_str()));
    // Not even the first missing folder may appear.
    EXPECT_FALSE(profile_test::fs::exists(dir.path() / "missing"));
    char out[16];
    // A failed write leaves nothing for a read to find, so the fallback comes back.
    platform::profileString("S", "k", "def", out, sizeof out, path.c_str());
    EXPECT_EQ(std::string(out), "def");
}

TEST(ProfileWrite, FolderAsFileFails) {
    TempDir dir;
    // A folder holds the file's name, so the write has nowhere to put a file.
    profile_test::fs::create_directory(dir.path() / "dir.ini");
    EXPECT_FALSE(platform::writeProfileString("S", "k", "1", dir.file("dir.ini").c_str()));
    // The failed write must leave the folder in place.
    EXPECT_TRUE(profile_test::fs::is_directory(dir.path() / "dir.ini"));
    EXPECT_EQ(platform::profileInt("S", "k", 5, dir.file("dir.ini").c_str()), 5);
}

TEST(ProfileWrite, ReadOfMissingFileCreatesNothing) {
    TempDir dir;
    const std::string path = dir.file("absent.ini");
    char out[16];
    // Both the string read and the integer read must give their fallbacks without creating the
    // file.
    platform::profileString("S", "k", "def", out, sizeof out, path.c_str());
    EXPECT_EQ(platform::profileInt("S", "k", 3, path.c_str()), 3);
    EXPECT_FALSE(profile_test::fs::exists(path));
}

// A change by another writer is seen by the next call; a deleted file reads as missing and the
// next write creates it with only the new key.
TEST(ProfileWrite, OtherWritersAreSeen) {
    TempDir dir;
    const std::string path = dir.file("shared.ini");
    ASSERT_TRUE(platform::writeProfileString("S", "k", "1", path.c_str()));
    // The file is overwritten directly, not through the services. The next read must see 22, so
    // nothing read earlier is reused.
    writeBytes(path, "[S]\r\nk=22\r\n");
    EXPECT_EQ(platform::profileInt("S", "k", 0, path.c_str()), 22);
    // With the file gone, the next read gives its fallback 9.
    profile_test::fs::remove(path);
    EXPECT_EQ(platform::profileInt("S", "k", 9, path.c_str()), 9);
    ASSERT_TRUE(platform::writeProfileString("S", "n", "2", path.c_str()));
    // The new file holds only the new key; k=22 does not come back.
    EXPECT_EQ(readBytes(path), "[S]\r\nn=2\r\n");
}

}  // namespace
