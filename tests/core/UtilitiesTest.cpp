/*
 * Checks small wrappers over the C library and the logger for what they add: prefixes and cut
 * lines in the log, refusal of null or empty arguments, and result codes for files. A LogCapture
 * must stand before the calls whose lines are to be examined. File calls give 1 on success and a
 * negative code otherwise. The file tests do one side of the work with plain stdio, so a wrapper
 * is not checked against itself, and they remove their temporary files at the end.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "core/MemLeak.h"
#include "core/TIVIOUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVMathUtility.h"
#include "core/TIVMemoryUtility.h"
#include "core/TIVStringUtility.h"
#include "core/TIVTimeUtility.h"

namespace {

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "plexa_utilities_" + name;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> FileBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    // An int, because fgetc returns EOF outside the byte range; in a char, the byte 0xFF could
    // pass for the end.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
}

}  // namespace

TEST(Logging, LinesCarryPrefixPriorityAndTag) {
    LogCapture capture;
    TIVDebugMsgFlow("stage %d", 3);
    TIVDebugMsgNormal("normal");
    TIVDebugMsgException("failed %s", "decode");
    // The argument states that the problem exists: true logs the line, the reverse of C's assert.
    TIVDebugAssert(true);
    const std::vector<LoggedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "CoreMsg:stage 3");
    EXPECT_EQ(lines[1].text, "CoreMsg:normal");
    EXPECT_EQ(lines[2].text, "CoreException:failed decode");
    EXPECT_EQ(lines[3].text, "TIVDebugAssert:Problem");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].priority, 4);
    EXPECT_EQ(lines[3].priority, 6);
    for (const LoggedLine& line : lines) EXPECT_EQ(line.tag, "KalidoNative");
}

TEST(Logging, LongMessagesAreCutToTheLineBuffer) {
    LogCapture capture;
    const std::string text(600, 'x');
    TIVDebugMsgFlow("%s", text.c_str());
    TIVDebugMsgException("%s", text.c_str());
    const std::vector<LoggedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.size(), 511u);   // 512 bytes with the terminator
    // The prefix counts towards the limit: 8 + 503 = 511 characters here, and 14 + 497 = 511 for
    // the exception line.
    EXPECT_EQ(lines[0].text, "CoreMsg:" + std::string(503, 'x'));
    EXPECT_EQ(lines[1].text, "CoreException:" + std::string(497, 'x'));
}

TEST(Logging, PercentSignsProducedByFormattingAreLiteral) {
    LogCapture capture;
    // The argument itself holds %d and %s. If the finished text were used as a format again, they
    // would read arguments that do not exist.
    TIVDebugMsgException("JNI Decode(%s) Fails!!!!!", "/photos/100%d_%s.jpg");
    EXPECT_TRUE(capture.Contains("CoreException:JNI Decode(/photos/100%d_%s.jpg) Fails!!!!!"));
}

TEST(StringUtility, NullArgumentsNeverReachLibc) {
    char buffer[16] = "abc";
    EXPECT_EQ(TIVStringUtility::TIVStrlen(nullptr), -1);
    EXPECT_EQ(TIVStringUtility::TIVStrlen("four"), 4);
    EXPECT_EQ(TIVStringUtility::TIVStrcpy(nullptr, "x"), nullptr);
    EXPECT_EQ(TIVStringUtility::TIVStrcpy(buffer, nullptr), nullptr);
    EXPECT_EQ(TIVStringUtility::TIVStrncpy(buffer, "x", 0), nullptr);
    EXPECT_EQ(TIVStringUtility::TIVStrcmp(nullptr, "x"), -1);
    EXPECT_EQ(TIVStringUtility::TIVStrstr("abc", nullptr), nullptr);
    EXPECT_EQ(TIVStringUtility::TIVStrcat(buffer, nullptr), nullptr);
    EXPECT_EQ(TIVStringUtility::TIVStrsubStr("abc", -1, 1, buffer), nullptr);
    EXPECT_EQ(TIVStringUtility::TIVStrsubStr("abc", 0, 0, buffer), nullptr);
    EXPECT_STREQ(buffer, "abc");
}

TEST(StringUtility, CopiesBehaveLikeLibc) {
    char buffer[16];
    EXPECT_EQ(TIVStringUtility::TIVStrcpy(buffer, "abc"), buffer);
    EXPECT_EQ(TIVStringUtility::TIVStrcat(buffer, "de"), buffer);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(TIVStringUtility::TIVStrncpy(buffer, "XYZW", 2), buffer);
    EXPECT_STREQ(buffer, "XYcde");   // no terminator after a cut copy
    EXPECT_EQ(TIVStringUtility::TIVStrsubStr("collage", 2, 3, buffer), buffer);
    // From index 2, three characters of "collage" are l, l, a. Comparing by length keeps the check
    // from relying on a terminator.
    EXPECT_EQ(std::string(buffer, 3), "lla");
    EXPECT_STREQ(TIVStringUtility::TIVStrstr("a/b.jpg", ".jpg"), ".jpg");
    EXPECT_LT(TIVStringUtility::TIVStrcmp("a", "b"), 0);
}

TEST(MemoryUtility, RefusesNullAndEmptyRanges) {
    unsigned char a[4] = {1, 2, 3, 4}, b[4] = {0, 0, 0, 0};
    EXPECT_EQ(TIVMemoryUtility::TIVMemcpy(b, nullptr, 4), nullptr);
    EXPECT_EQ(TIVMemoryUtility::TIVMemcpy(b, a, 0), nullptr);
    EXPECT_EQ(TIVMemoryUtility::TIVMemset(nullptr, 1, 4), nullptr);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(TIVMemoryUtility::TIVMemcpy(b, a, 4), b);
    EXPECT_EQ(b[3], 4);
    EXPECT_EQ(TIVMemoryUtility::TIVMemset(b, 9, 2), b);
    EXPECT_EQ(b[1], 9);
    // The set covered two bytes, so the third keeps the 3 from the copy.
    EXPECT_EQ(b[2], 3);
}

TEST(MathUtility, WrappersAndRandomGenerator) {
    EXPECT_EQ(TIVMathUtility::TIVRound(2.5), 3.0);
    EXPECT_EQ(TIVMathUtility::TIVRound(-2.5), -3.0);
    EXPECT_EQ(TIVMathUtility::TIVMin(-7, 3), -7);
    EXPECT_EQ(TIVMathUtility::TIVMax(-7, 3), 3);
    EXPECT_EQ(TIVMathUtility::TIVAbs(-5), 5);
    // 2147483648 does not fit a signed 32-bit integer, so the lowest value comes back unchanged.
    EXPECT_EQ(TIVMathUtility::TIVAbs(INT32_MIN), INT32_MIN);
    EXPECT_DOUBLE_EQ(TIVMathUtility::TIVSqrt(16.0), 4.0);
    EXPECT_DOUBLE_EQ(TIVMathUtility::TIVCeiling(1.2), 2.0);
    // Reseeded from the clock plus a counter: consecutive calls differ.
    const int first = TIVMathUtility::TIVRandomGen();
    const int second = TIVMathUtility::TIVRandomGen();
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_GT(TIVGetTime(), 1.6e12);   // milliseconds since 1970
}

TEST(IOUtility, TypedWritersStoreRawLittleEndianBytes) {
    const std::string path = TempPath("raw.bin");
    {
        TIVIOUtility file;
        ASSERT_EQ(file.TIVFileOpen(path.c_str(), "wb"), 1);
        EXPECT_EQ(file.TIVFileOpen(path.c_str(), "wb"), -2);   // one file at a time
        EXPECT_EQ(file.TIVFilePrintf(1), 1);
        EXPECT_EQ(file.TIVFilePrintf(1.0f), 1);
        EXPECT_EQ(file.TIVFilePrintf(true), 1);
        EXPECT_EQ(file.TIVFilePrintf('Q'), 1);
        EXPECT_EQ(file.TIVFilePrintfString("ab"), 1);
        EXPECT_EQ(file.TIVFileWrite(nullptr, 3), -1);
        // 4 + 4 + 1 + 1 + 2 bytes: the string goes out without a terminator, and the refused null
        // write adds nothing.
        EXPECT_EQ(file.TIVFileTell(), 12);
        EXPECT_EQ(file.TIVFileClose(), 1);
        EXPECT_EQ(file.TIVFileClose(), -2);
    }
    // 1.0f is 0x3F800000 in IEEE single precision, so with the low byte first it is stored as 00
    // 00 80 3F.
    EXPECT_EQ(FileBytes(path), (std::vector<unsigned char>{1, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 1, 'Q', 'a', 'b'}));
    std::remove(path.c_str());
}

TEST(IOUtility, TypedReadersStopAtEndOfFileLeavingTheTarget) {
    const std::string path = TempPath("read.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    // In reading order: the int -2 with its low byte first, a true, the letter z, a text line and
    // one spare byte.
    const unsigned char bytes[] = {0xFE, 0xFF, 0xFF, 0xFF, 1, 'z', 'l', 'i', 'n', 'e', '\n', 'x'};
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);

    TIVIOUtility file;
    int number = 0;
    bool flag = false;
    char letter = 0;
    char line[8];
    EXPECT_EQ(file.TIVFileScanf(&number), -2);   // no file open
    ASSERT_EQ(file.TIVFileOpen(path.c_str(), "rb"), 1);
    EXPECT_EQ(file.TIVFileRead(line, 1), -2);
    EXPECT_EQ(file.TIVFileScanf(&number), 1);
    EXPECT_EQ(number, -2);
    EXPECT_EQ(file.TIVFileScanf(&flag), 1);
    EXPECT_TRUE(flag);
    EXPECT_EQ(file.TIVFileScanf(&letter), 1);
    EXPECT_EQ(letter, 'z');
    // The line reader keeps the newline, and eight bytes hold the five characters and the
    // terminator.
    EXPECT_EQ(file.TIVFileScanfString(line, sizeof line), 1);
    EXPECT_STREQ(line, "line\n");
    number = 1234;
    EXPECT_EQ(file.TIVFileScanf(&number), -2);   // one byte left
    EXPECT_EQ(number, 1234);
    EXPECT_EQ(file.TIVFileSeek(0, 3), -2);
    // Origin 2 counts from the end: offset 12 - 4 = 8 leaves the four bytes a float needs. After
    // it the file is at its end, so the string read fails.
    EXPECT_EQ(file.TIVFileSeek(-4, 2), 1);
    float value = 0.0f;
    EXPECT_EQ(file.TIVFileScanf(&value), 1);
    EXPECT_EQ(file.TIVFileScanfString(line, sizeof line), -2);
    file.TIVFileClose();
    std::remove(path.c_str());
}

TEST(IOUtility, WholeFileIsReadIntoABlockTwoBytesLarger) {
    const std::string path = TempPath("whole.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("hello", f);
    std::fclose(f);
    long size = 0;
    unsigned char* content = TIVIOUtility::TIVReadInputFileContent(path.c_str(), &size);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(content, "hello", 5), 0);
    // The block is an array that belongs to the caller; the size passed back counts the file's
    // bytes alone, without the two extra.
    delete[] content;
    EXPECT_EQ(TIVIOUtility::TIVReadInputFileContent(TempPath("missing.bin").c_str()), nullptr);
    std::remove(path.c_str());
}

TEST(MemLeak, ReportShowsTrackedSlotAndResetsCounters) {
    LogCapture capture;
    MemLeak slot;
    int value = 0;
    slot.insert("here", 12, &value, 40);
    // The one slot is taken, so this insertion is logged and not counted: the report still shows
    // 40 bytes and one item.
    slot.insert("again", 13, &value, 40);
    EXPECT_TRUE(capture.Contains("CoreMsg:MemAllocation All slot full at insertion"));
    slot.printReport();
    EXPECT_TRUE(capture.Contains("CoreMsg:MemoryLeakReport location = here line = 12 size = 40"));
    EXPECT_TRUE(capture.Contains("CoreMsg:MemoryLeakReport total leak = 40 insertedItem = 1 deletedItem = 0"));
    EXPECT_EQ(MemLeak::InsertedCount(), 0);
    // The report cleared the counters but kept the slot, so the pointer is still found here; the
    // second removal finds none.
    slot.remove(&value);
    EXPECT_EQ(MemLeak::DeletedCount(), 1);
    slot.remove(&value);
    EXPECT_TRUE(capture.ContainsFragment("MemAllocation no match found in remove for "));
}
