/*
 * Pins down the exact text that the logger writes and the moments at which it reaches the file. A
 * record passes if the log has a file, a clock and a matching level bit; it is then formatted with
 * the current cycle and put into pending output that all loggers share. An explicit flush, a text
 * record past the size threshold, a reopen or the destructor moves that output to the file.
 * Because of the sharing, the fixture clears it before each test, and the tests read the file back
 * to compare whole contents.
 */
#include <brela/common/logger.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using brela::AngleDeg;
using brela::GameTime;
using brela::Logger;
using brela::Sector2D;
using brela::Vector2D;

namespace {

using brela_test::fileContents;

std::string tempPath(const std::string& name)
{
    return brela_test::tempPath("logger_test_" + name + ".log");
}

class LoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        M_path = tempPath(testing::UnitTest::GetInstance()->current_test_info()->name());
        M_log.clear(); // the pending output is shared by all loggers
    }

    // A failed ASSERT leaves only this helper, not the calling test, and it requires the helper to
    // return void.
    void openEnabled(int level)
    {
        ASSERT_TRUE(M_log.open(M_path));
        M_log.setLogFlag(&M_time, level, true);
    }

    std::string written()
    {
        M_log.flush();
        return fileContents(M_path);
    }

    std::string M_path;
    // Declared before M_log and so destroyed after it, because the log holds a pointer to this
    // clock. 12 is the cycle that starts each record.
    GameTime M_time{12, 0};
    Logger M_log;
};

} // namespace

TEST_F(LoggerTest, RecordsNeedAnOpenFileAClockAndAMatchingLevel)
{
    // A record needs a level that shares a bit with the enabled ones. In the last case 4 | 8 loses
    // 4, and the remaining 8 does not match record level 4. A disabled value of 0 takes no bit
    // away.
    const struct
    {
        const char* what;
        bool open;
        bool clock;
        int enabled;
        int disabled;
        int record;
    } cases[] = {
        {"closed", false, true, 4, 0, 4},
        {"no clock", true, false, 4, 0, 4},
        {"no matching bit", true, true, 4, 0, 8},
        {"nothing enabled", true, true, 0, 0, 4},
        {"bit switched off again", true, true, 4 | 8, 4, 4},
    };
    for (const auto& c : cases) {
        Logger log;
        if (c.open) {
            ASSERT_TRUE(log.open(M_path));
        }
        log.setLogFlag(c.clock ? &M_time : nullptr, c.enabled, true);
        log.setLogFlag(c.clock ? &M_time : nullptr, c.disabled, false);
        log.addText(c.record, "x");
        log.addCircle(c.record, 1.0, 2.0, 3.0, "red", true);
        log.addMessage(c.record, 1.0, 2.0, "label", 1, 2, 3);
        log.flush();
        EXPECT_EQ("", fileContents(M_path)) << c.what;
    }

    // the global log starts closed with no level, so its records go nowhere
    brela::dlog.addText(4, "from dlog");
    openEnabled(4);
    EXPECT_EQ("", written());
}

TEST_F(LoggerTest, TextRecordCarriesCycleLevelAndFormattedText)
{
    openEnabled(4 | 16);
    M_log.addText(4, "x");
    M_log.addText(8, "not enabled");
    // Level 5 shares bit 4 with the enabled 20, so the record passes, and it is written with its
    // full level 5, not just the matching bit.
    M_log.addText(1 | 4, "%s=%d %.2f", "kick", 3, 0.5);
    M_time.assign(13, 2); // the log reads the clock, it does not keep a copy
    M_log.addText(16, "%s", "later");
    EXPECT_EQ("12 4 M x\n"
              "12 5 M kick=3 0.50\n"
              "13 16 M later\n",
              written());
}

TEST_F(LoggerTest, DrawingRecordLayouts)
{
    openEnabled(4);
    // Capital letters mark filled shapes. A null colour leaves a shape's line ending in a space,
    // while a label drops its whole (c ...) part. A start angle of 190 appears as -170 because
    // AngleDeg normalizes it; the span is a plain number and stays as given. Two hex digits per
    // colour part are a minimum, so 256, 0, 1 becomes #1000001, or #100000 after the label's cut.
    const struct
    {
        std::function<void(Logger&)> add;
        const char* line;
    } cases[] = {
        {[](Logger& l) { l.addPoint(4, 1.0, 2.0, "red"); }, "12 4 p 1.0000 2.0000 red"},
        {[](Logger& l) { l.addPoint(4, 1.0, -2.5, 255, 0, 16); }, "12 4 p 1.0000 -2.5000 #ff0010"},
        {[](Logger& l) { l.addPoint(4, 1.0, 2.0, nullptr); }, "12 4 p 1.0000 2.0000 "},
        {[](Logger& l) { l.addLine(4, 0.0, 0.0, -1.5, 2.25, "blue"); },
         "12 4 l 0.0000 0.0000 -1.5000 2.2500 blue"},
        {[](Logger& l) { l.addLine(4, 0.0, 0.0, -1.5, 2.25, 1, 2, 3); },
         "12 4 l 0.0000 0.0000 -1.5000 2.2500 #010203"},
        {[](Logger& l) { l.addArc(4, 1.0, 2.0, 3.0, AngleDeg(190.0), 45.0, "green"); },
         "12 4 a 1.0000 2.0000 3.0000 -170.0000 45.0000 green"},
        {[](Logger& l) { l.addArc(4, 1.0, 2.0, 3.0, AngleDeg(30.0), 90.0, 0, 0, 0); },
         "12 4 a 1.0000 2.0000 3.0000 30.0000 90.0000 #000000"},
        {[](Logger& l) { l.addCircle(4, 1.0, 2.0, 3.0, "red", true); },
         "12 4 C 1.0000 2.0000 3.0000 red"},
        {[](Logger& l) { l.addCircle(4, 1.0, 2.0, 3.0, "red"); },
         "12 4 c 1.0000 2.0000 3.0000 red"},
        {[](Logger& l) { l.addCircle(4, 1.0, 2.0, 3.0, 170, 187, 204, true); },
         "12 4 C 1.0000 2.0000 3.0000 #aabbcc"},
        {[](Logger& l) { l.addTriangle(4, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, "black", true); },
         "12 4 T 1.0000 2.0000 3.0000 4.0000 5.0000 6.0000 black"},
        {[](Logger& l) { l.addTriangle(4, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 9, 9, 9); },
         "12 4 t 1.0000 2.0000 3.0000 4.0000 5.0000 6.0000 #090909"},
        {[](Logger& l) { l.addRect(4, -52.5, -34.0, 105.0, 68.0, "white"); },
         "12 4 r -52.5000 -34.0000 105.0000 68.0000 white"},
        {[](Logger& l) { l.addRect(4, -52.5, -34.0, 105.0, 68.0, 0, 255, 0, true); },
         "12 4 R -52.5000 -34.0000 105.0000 68.0000 #00ff00"},
        {[](Logger& l) { l.addSector(4, 1.0, 2.0, 0.5, 3.0, AngleDeg(-30.0), 60.0, "cyan", true); },
         "12 4 S 1.0000 2.0000 0.5000 3.0000 -30.0000 60.0000 cyan"},
        {[](Logger& l) { l.addSector(4, 1.0, 2.0, 0.5, 3.0, AngleDeg(-30.0), 60.0, 1, 2, 3); },
         "12 4 s 1.0000 2.0000 0.5000 3.0000 -30.0000 60.0000 #010203"},
        {[](Logger& l) { l.addMessage(4, 1.0, 2.0, "hello there", "red"); },
         "12 4 m 1.0000 2.0000 (c red) hello there"},
        {[](Logger& l) { l.addMessage(4, 1.0, 2.0, "hello", nullptr); },
         "12 4 m 1.0000 2.0000 hello"},
        {[](Logger& l) { l.addMessage(4, 1.0, 2.0, "hello", 10, 11, 12); },
         "12 4 m 1.0000 2.0000 (c #0a0b0c) hello"},
        // a label's colour is cut to seven characters, a shape's is not
        {[](Logger& l) { l.addMessage(4, 1.0, 2.0, "hello", 256, 0, 1); },
         "12 4 m 1.0000 2.0000 (c #100000) hello"},
        {[](Logger& l) { l.addPoint(4, 1.0, 2.0, 256, 0, 1); }, "12 4 p 1.0000 2.0000 #1000001"},
    };
    std::string expected;
    for (const auto& c : cases) {
        c.add(M_log);
        expected += c.line;
        expected += '\n';
    }
    EXPECT_EQ(expected, written());
}

TEST_F(LoggerTest, SectorSpanRunsFromLeftStartToRightEnd)
{
    openEnabled(4);
    // The span is right minus left, plus 360 when that is not positive: 10 to -10 gives -20 + 360
    // = 340, and 170 to -170 gives -340 + 360 = 20. Equal angles give 0 + 360, a full circle.
    const struct
    {
        double left;
        double right;
        const char* angles;
    } cases[] = {
        {10.0, -10.0, "10.0000 340.0000"},   {-10.0, 10.0, "-10.0000 20.0000"},
        {170.0, -170.0, "170.0000 20.0000"}, {-170.0, 170.0, "-170.0000 340.0000"},
        {45.0, 45.0, "45.0000 360.0000"},
    };
    std::string expected;
    for (const auto& c : cases) {
        const Sector2D sector(Vector2D(1.0, 2.0), 0.5, 3.0, AngleDeg(c.left), AngleDeg(c.right));
        M_log.addSector(4, sector, "red", true);
        M_log.addSector(4, sector, 1, 2, 3);
        expected += std::string("12 4 S 1.0000 2.0000 0.5000 3.0000 ") + c.angles + " red\n";
        expected += std::string("12 4 s 1.0000 2.0000 0.5000 3.0000 ") + c.angles + " #010203\n";
    }
    EXPECT_EQ(expected, written());
}

TEST_F(LoggerTest, LongTextAndNumbersAreCut)
{
    openEnabled(4);
    const std::string long_text(3000, 'a');
    // The limit of 2047 characters applies to the text alone; the "12 4 M " in front and the line
    // feed come on top.
    M_log.addText(4, "%s", long_text.c_str());
    M_log.addPoint(4, 1e300, -1e300, "red");
    M_log.addMessage(4, 1e300, 0.0, "label", "red");

    // 1e300 prints as 301 digits before the decimal point, so the uncut line needs this larger
    // buffer. The cut at 127 characters counts the "12 4 p " prefix and falls inside the first
    // number, which is why the colour follows a digit with no space between.
    char full[1024];
    std::snprintf(full, sizeof(full), "12 4 p %.4f %.4f ", 1e300, -1e300);
    const std::string point = std::string(full).substr(0, 127) + "red";
    std::snprintf(full, sizeof(full), "12 4 m %.4f %.4f ", 1e300, 0.0);
    const std::string label = std::string(full).substr(0, 127) + "(c red) label";

    EXPECT_EQ("12 4 M " + long_text.substr(0, 2047) + "\n" + point + "\n" + label + "\n",
              written());
}

TEST_F(LoggerTest, OnlyTextRecordsFlushAutomaticallyPastTheThreshold)
{
    openEnabled(4);
    // each record is "12 4 M " + 88 letters + line feed = 96 characters
    const std::string text(88, 't');
    for (int i = 0; i < 256; ++i) { // exactly 24576 pending: not yet over the threshold
        M_log.addText(4, "%s", text.c_str());
    }
    EXPECT_EQ("", fileContents(M_path));
    for (int i = 0; i < 10; ++i) { // drawing records never flush on their own
        // Ten points of 25 characters raise the pending output to 24826, past the threshold, and
        // still nothing is written.
        M_log.addPoint(4, 0.0, 0.0, "red");
    }
    EXPECT_EQ("", fileContents(M_path));

    M_log.addText(4, "%s", text.c_str());
    const std::string file = fileContents(M_path);
    // The text record is appended before the size is tested, so its own flush includes it: 257 *
    // 96 + 10 * 25 = 24922.
    EXPECT_EQ(257u * 96u + 10u * 25u, file.size());
    EXPECT_EQ("12 4 M " + text + "\n", file.substr(file.size() - 96));

    M_log.addText(4, "after");
    EXPECT_EQ(file, fileContents(M_path)); // the next record waits again
    EXPECT_EQ(file + "12 4 M after\n", written());
}

TEST_F(LoggerTest, PendingOutputIsSharedAndCanBeDropped)
{
    openEnabled(4);
    M_log.addText(4, "dropped by clear");
    M_log.clear();
    M_log.addText(4, "dropped by a closed log's flush");
    Logger closed;
    // Flushing a log that has no file empties the shared output without writing it, so records
    // queued through another, open log are lost.
    closed.flush();
    EXPECT_EQ("", written());

    M_log.addText(4, "kept");
    EXPECT_EQ("12 4 M kept\n", written());
}

TEST_F(LoggerTest, DestructorWritesPendingRecords)
{
    {
        // The inner scope destroys this log before the file is read below. The clock belongs to
        // the fixture and outlives it.
        Logger log;
        ASSERT_TRUE(log.open(M_path));
        log.setLogFlag(&M_time, 2, true);
        log.addText(2, "last words");
        log.addLine(2, 0.0, 0.0, 1.0, 1.0, "red");
        EXPECT_EQ("", fileContents(M_path));
    }
    EXPECT_EQ("12 2 M last words\n12 2 l 0.0000 0.0000 1.0000 1.0000 red\n", fileContents(M_path));
}

TEST_F(LoggerTest, OpenTruncatesAndReopenKeepsTheFirstFilesRecords)
{
    {
        // The scope closes this stream, so the old text is on disk before open() truncates the
        // file.
        std::ofstream old(M_path);
        old << "stale content\n";
    }
    openEnabled(4);
    M_log.addText(4, "first");

    const std::string second = tempPath("second");
    // The pending record goes to the old file before the switch. Clock and level survive it, so
    // the next record needs no new setLogFlag call.
    ASSERT_TRUE(M_log.open(second));
    M_log.addText(4, "second");
    M_log.flush();
    EXPECT_EQ("12 4 M first\n", fileContents(M_path));
    EXPECT_EQ("12 4 M second\n", fileContents(second));

    // a file that cannot be opened leaves the log closed and silent
    EXPECT_FALSE(M_log.open(testing::TempDir() + "no_such_dir/x.log"));
    M_log.addText(4, "lost");
    // Pending output is shared, so flushing a second, open log would bring the "lost" record into
    // its file if it had been queued.
    Logger other;
    ASSERT_TRUE(other.open(second));
    other.flush();
    EXPECT_EQ("", fileContents(second));
    std::remove(second.c_str());
}
