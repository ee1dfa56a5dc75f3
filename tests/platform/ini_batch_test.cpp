/*
 * Checks that iniWriteEntries, which writes many keys in one go, leaves the same bytes as
 * iniWriteString called for one entry after another, but with a single fsync and with the old file
 * intact when the batch fails. It then checks iniLookupStored and iniReadStored, which give a
 * value with its quotes and trailing blanks so that it can be written back unchanged. The write
 * tests work on files in a TempDir of their own, while the iniLookupStored tests pass text held in
 * memory. Factors is the batch that several write tests share.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "support/file_size_limit.h"
#include "support/fsync_count.h"
#include "support/temp_dir.h"

namespace konsivo {
namespace {

using test::FsyncCount;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The eight factors a release on an up-down writes, and a second section besides.
const std::vector<IniEntry> Factors = {
    {"Consist", "R1", "0.35"},      {"Consist", "R2", "0,12"}, {"Consist", "R3", "junk"},
    {"Consist", "R4", "\" 0.5 \""}, {"Consist", "R5", "0"},    {"Consist", "R6", "0"},
    {"Consist", "R7", "1"},         {"Consist", "R8", "0.01"}, {"Other", "Key", "x"},
};

// Counts what stands directly in dir, subfolders included but not their contents; a
// default-constructed directory_iterator is the end of the walk. The tests use it to show that a
// write leaves nothing beside the file it was asked for.
long filesIn(const std::string& dir)
{
    return std::distance(std::filesystem::directory_iterator(dir),
                         std::filesystem::directory_iterator());
}

// One starting file and the batch written to it. An empty before means a file of no bytes, which
// is a case apart from nullptr.
struct BatchCase {
    const char* note;
    const char* before;  // nullptr: no file
    std::vector<IniEntry> entries;
};

// The reference is the file the writes made one by one leave; the batch must leave those bytes.
TEST(IniWriteEntries, LeavesTheBytesOfTheWritesMadeOneByOne)
{
    // For the key written twice, R1 goes from 9 to 1 to 3 and R9 is added after it, so both files
    // must end as [Consist], R1=3, R9=2.
    const BatchCase cases[] = {
        {"no file", nullptr, Factors},
        {"empty file", "", Factors},
        {"the section missing, no last line end", "[General]\r\nA=1", Factors},
        {"keys in place, LF line ends, a comment",
         "[consist]\nr2=0.5\n; kept\nR8 = 7\n\n[Next]\nX=1\n", Factors},
        {"blank lines after the section stay after the added keys",
         "[Consist]\r\nV1=Sand\r\n\r\n\r\n[Other]\r\n", Factors},
        {"the first of two sections of the name", "[Consist]\r\nR1=9\r\n[Consist]\r\nR2=9\r\n",
         Factors},
        {"a key written twice: the later value stays",
         "[Consist]\r\nR1=9\r\n",
         {{"Consist", "R1", "1"}, {"Consist", "R9", "2"}, {"Consist", "R1", "3"}}},
        {"a value that grows and one that shrinks",
         "[S]\r\nA=1\r\nB=123456\r\n",
         {{"S", "A", "12345"}, {"S", "B", ""}}},
    };
    for (const BatchCase& c : cases) {
        // A new folder for each case, so that "no file" really starts without one and no case sees
        // the files of the case before.
        TempDir dir;
        const std::string single = dir.file("single.ini");
        const std::string batch = dir.file("batch.ini");
        if (c.before != nullptr) {
            writeFile(single, c.before);
            writeFile(batch, c.before);
        }
        for (const IniEntry& e : c.entries)
            iniWriteString(single, e.section, e.key, e.value);
        iniWriteEntries(batch, c.entries);
        EXPECT_EQ(readFile(batch), readFile(single)) << c.note;
    }
}

TEST(IniWriteEntries, OneFsyncForAllTheWritesWhereSingleWritesMakeOneEach)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    writeFile(path, "[Consist]\r\nV1=Sand\r\n");
    {
        FsyncCount fsyncs(dir.path());
        for (const IniEntry& e : Factors)
            iniWriteString(path, e.section, e.key, e.value);
        // Nine here: eight entries in Consist and one in Other.
        EXPECT_EQ(fsyncs.count(), static_cast<int>(Factors.size()));
    }
    {
        FsyncCount fsyncs(dir.path());
        // The loop above has already stored these same values, so the batch changes no text and is
        // still written and synced once.
        iniWriteEntries(path, Factors);
        EXPECT_EQ(fsyncs.count(), 1);
    }
    {
        FsyncCount fsyncs(dir.path());
        iniWriteEntries(path, {});
        EXPECT_EQ(fsyncs.count(), 0) << "no entries, no write";
    }
    EXPECT_EQ(filesIn(dir.path()), 1) << "no temporary file left beside it";
}

TEST(IniWriteEntries, NoEntriesCreateNoFile)
{
    TempDir dir;
    iniWriteEntries(dir.file("k.ini"), {});
    EXPECT_EQ(filesIn(dir.path()), 0);
}

// Where the writes one by one would fail part way (the first keys replace values of the same
// length, the last must grow the file), the batch fails as a whole: as the first of them, with the
// file as it was.
TEST(IniWriteEntries, AFailedBatchLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("konsivo.ini");
    const std::string before = "[S_Consistency]\r\nS1=11\r\nS2=22\r\n";
    writeFile(path, before);
    {
        // The limit is the present size, 31 bytes. 33 for 11 and 44 for 22 keep that size;
        // TimeControl1=5 with its CR LF needs 16 bytes more, 47 in all, and cannot fit. The inner
        // block ends the limit's lifetime before the file is read back.
        test::FileSizeLimit limit(before.size());
        ASSERT_TRUE(limit.set());
        try {
            iniWriteEntries(path,
                            {{"S_Consistency", "S1", "33"},
                             {"S_Consistency", "S2", "44"},
                             {"S_Consistency", "TimeControl1", "5"}});
            ADD_FAILURE() << "no IniWriteError";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
        }
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(filesIn(dir.path()), 1) << "no temporary file left beside it";

    // The folder "missing" is never made, so this failure comes from the path and not from the
    // size, yet the message must have the same form.
    const std::string missing = dir.file("missing/k.ini");
    try {
        iniWriteEntries(missing, Factors);
        ADD_FAILURE() << "no IniWriteError for a missing folder";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + missing);
    }
}

TEST(IniWriteEntries, ALineEndInAnyEntryIsRefusedBeforeTheFileIsTouched)
{
    TempDir dir;
    const std::string path = dir.file("k.ini");
    const std::string before = "[S]\r\nA=1\r\n";
    writeFile(path, before);
    // The line end stands in the value, then in the key, then in the section name. The entry
    // before it is valid each time, so a writer that checked entries while writing them would
    // already have set A to 2.
    const std::vector<std::vector<IniEntry>> batches = {
        {{"S", "A", "2"}, {"S", "B", "x\r\nInjected=1"}},
        {{"S", "A", "2"}, {"S", "B\n", "x"}},
        {{"S", "A", "2"}, {"S]\r\n[T", "B", "x"}},
    };
    for (const auto& entries : batches) {
        FsyncCount fsyncs(dir.path());
        EXPECT_THROW(iniWriteEntries(path, entries), std::invalid_argument);
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(fsyncs.count(), 0);
    }
}

struct StoredCase {
    const char* line;
    const char* stored;  // nullptr: no such entry
    const char* read;  // what a read gives, for contrast
};

TEST(IniLookupStored, GivesTheValueAsItStandsAndWritingItBackChangesNoByte)
{
    const std::string longValue(1500, 'x');
    const StoredCase cases[] = {
        {"R8=\" 0.5 \"", "\" 0.5 \"", " 0.5 "},
        {"R8 =   ' 0.5'  ", "' 0.5'  ", " 0.5"},  // blanks after "=" are not the value's
        {"R8=junk\t", "junk\t", "junk"},
        {"R8=", "", ""},
        {"R8=\"open", "\"open", "\"open"},
        {"R9=1", nullptr, nullptr},
    };
    for (const StoredCase& c : cases) {
        for (const char* end : {"\r\n", "\n", "\r", ""}) {
            // Without a line end the entry is the file's last line.
            const std::string text =
                std::string("[Consist]\r\n") + c.line + end + (*end != '\0' ? "V1=a\r\n" : "");
            // A marker no case stores: it tells an output left alone from one set to an empty
            // value, as "R8=" gives.
            std::string stored = "<untouched>";
            const bool found = iniLookupStored(text, "consist", "r8", stored);
            // Fatal on purpose: past this point c.stored is compared as a string and must not be
            // null.
            ASSERT_EQ(found, c.stored != nullptr) << c.line;
            if (!found) {
                EXPECT_EQ(stored, "<untouched>");
                continue;
            }
            EXPECT_EQ(stored, c.stored) << c.line;
            std::string read;
            ASSERT_TRUE(iniLookup(text, "Consist", "R8", read));
            EXPECT_EQ(read, c.read) << c.line;
            // This is what the stored form is for. Written back as read, \" 0.5 \" would lose its
            // quotes, and the next read would then trim the blanks as well.
            EXPECT_EQ(iniUpdatedText(text, "Consist", "R8", stored), text) << c.line;
        }
    }
    // 1500 characters are more than the 1023 at which iniReadString cuts, so a stored value that
    // went through the same cut would show here.
    const std::string text = "[Consist]\r\nR1=" + longValue + "\r\n";
    std::string stored;
    ASSERT_TRUE(iniLookupStored(text, "Consist", "R1", stored));
    EXPECT_EQ(stored, longValue) << "not cut as a read is";
}

TEST(IniLookupStored, SeesTheFirstSectionOfANameOnlyAsReadsDo)
{
    // Blanks inside the brackets do not count, so both headers name Consist and the R8 under the
    // second one is out of reach.
    const std::string text = "[Consist]\r\nV1=a\r\n[ Consist ]\r\nR8=\" 0.5 \"\r\n";
    std::string stored = "<untouched>";
    EXPECT_FALSE(iniLookupStored(text, "Consist", "R8", stored));
    EXPECT_EQ(stored, "<untouched>");
}

TEST(IniReadStored, ReadsTheFileAndFindsNothingWithoutOne)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    std::string stored = "<untouched>";
    EXPECT_FALSE(iniReadStored(path, "Consist", "R8", stored));
    EXPECT_EQ(stored, "<untouched>");
    writeFile(path, "[Consist]\r\nR8=\" 0.5 \"\r\n");
    ASSERT_TRUE(iniReadStored(path, "Consist", "R8", stored));
    EXPECT_EQ(stored, "\" 0.5 \"");
}

}  // namespace
}  // namespace konsivo
