// Reading episode logs back: the rows a run writes are read as they were meant, and every way a
// row can be spoiled (a kill mid-write, a hand edit, another program's file) is refused with
// the column or the line that is wrong.

#include <brela/drill/episode_log.h>
#include <brela/drill/episode_log_reader.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Feeds text to the episode log reader at two levels and checks what comes back:
// parseEpisodeLogRow for single rows, readEpisodeLog and readEpisodeLogFile for whole logs.
// Accepted rows are compared field by field, refused ones by the message left in error. The header
// comes from the writer's own class, so the logs built here begin with the line the writer defines
// rather than a copy that could drift from it.
const std::string HEADER = brela::DrillEpisodeLog::HEADER;

TEST(EpisodeLogReaderTest, ReadsRowsAsWritten)
{
    // Both are reused by the later parses of this test, so those checks also show that a parse
    // replaces old values: ended() is false below only if the 150 read here is gone.
    brela::EpisodeLogRow row;
    std::string error;
    ASSERT_TRUE(
        brela::parseEpisodeLogRow("intercept,3,120,124,150,30,reached,r,7,2.41,-12.5", row, error))
        << error;
    EXPECT_EQ(row.drill, "intercept");
    EXPECT_EQ(row.outcome, "reached");
    EXPECT_EQ(row.episode.number, 3);
    EXPECT_EQ(row.episode.setup_cycle, 120);
    EXPECT_EQ(row.episode.launch_cycle, 124);
    EXPECT_EQ(row.episode.end_cycle, 150);
    // Counted from setup, not from launch: 150 - 120 = 30, where the launch at 124 would give 26.
    EXPECT_EQ(row.episode.length(), 30);
    EXPECT_EQ(row.episode.outcome, brela::Outcome::REACHED);
    EXPECT_EQ(row.episode.side, brela::RIGHT);
    EXPECT_EQ(row.episode.unum, 7);
    EXPECT_DOUBLE_EQ(row.episode.launch_speed, 2.41);
    EXPECT_DOUBLE_EQ(row.episode.launch_deviation, -12.5);

    // an open episode of a drill without launch; a drill's own condition by its name
    ASSERT_TRUE(brela::parseEpisodeLogRow("keepaway,9,500,none,none,none,none,none,none,none,none",
                                          row, error))
        << error;
    EXPECT_FALSE(row.episode.ended());
    EXPECT_FALSE(row.episode.launched());
    EXPECT_EQ(row.episode.side, brela::NEUTRAL);
    EXPECT_EQ(row.episode.unum, brela::Unum_Unknown);
    ASSERT_TRUE(brela::parseEpisodeLogRow("keepaway,2,10,none,40,30,held_long,l,none,none,none",
                                          row, error))
        << error;
    // A well-formed outcome that is not one of the runner's own is accepted as CUSTOM. The row
    // carries only the condition's name, so the name is kept in row.outcome and custom_index stays
    // -1.
    EXPECT_EQ(row.episode.outcome, brela::Outcome::CUSTOM);
    EXPECT_EQ(row.outcome, "held_long");
    EXPECT_EQ(row.episode.custom_index, -1);

    // the outcomes of later versions of the runner are its own, not a drill's
    for (const brela::Outcome outcome : {brela::Outcome::UNTOUCHED, brela::Outcome::INTERRUPTED}) {
        // Taking the name from outcomeName ties the reader to the spelling the library itself
        // gives the outcome.
        const std::string name = brela::outcomeName(outcome);
        ASSERT_TRUE(brela::parseEpisodeLogRow(
            "keepaway,2,10,none,40,30," + name + ",none,none,none,none", row, error))
            << error;
        EXPECT_EQ(row.episode.outcome, outcome) << name;
    }
}

TEST(EpisodeLogReaderTest, RefusesSpoiledRows)
{
    struct Case
    {
        const char* row;
        // The beginning of the message only: a column name, with more words where one column can
        // be refused for several reasons.
        const char* error;
    };
    // Variations of one good row. Where a row breaks two rules, the expected message fixes the
    // order of the checks: with end 110 and cycles -10 the malformed number is reported first,
    // while with 110 and 10 the end before setup 120 wins over the wrong difference. An empty row
    // counts as one empty column, and 2147483648 is one more than a 32-bit int holds.
    const std::vector<Case> cases = {
        {"intercept,3,120,124,150,30,reached,r,7,2.41", "10 columns where the log has 11"},
        {"intercept,3,120,124,150,30,reached,r,7,2.41,1,1", "more than 11 columns"},
        {"", "1 columns where the log has 11"},
        {"inter cept,3,120,124,150,30,reached,r,7,2.41,1", "drill: "},
        {"intercept,0,120,124,150,30,reached,r,7,2.41,1", "episode: "},
        {"intercept,2147483648,120,124,150,30,reached,r,7,2.41,1", "episode: "},
        {"intercept,3,none,124,150,30,reached,r,7,2.41,1", "setup_cycle: "},
        {"intercept,3,-1,124,150,30,reached,r,7,2.41,1", "setup_cycle: "},
        {"intercept,3,99999999999999,124,150,30,reached,r,7,2.41,1", "setup_cycle: "},
        {"intercept,3,120,12x,150,30,reached,r,7,2.41,1", "launch_cycle: a cycle"},
        {"intercept,3,120,100,150,30,reached,r,7,2.41,1", "launch_cycle: before setup_cycle"},
        {"intercept,3,120,124,none,none,reached,r,7,2.41,1", "end_cycle: none for an ended"},
        {"intercept,3,120,124,150,30,none,r,7,2.41,1", "end_cycle: a cycle for an open"},
        {"intercept,3,120,124,110,-10,reached,r,7,2.41,1", "cycles: a number"},
        {"intercept,3,120,124,110,10,reached,r,7,2.41,1", "end_cycle: before setup_cycle"},
        {"intercept,3,120,124,150,31,reached,r,7,2.41,1", "cycles: not end_cycle - setup_cycle"},
        {"intercept,3,120,124,150,30,reach ed,r,7,2.41,1", "outcome: "},
        {"intercept,3,120,124,150,30,reached,x,7,2.41,1", "side: "},
        {"intercept,3,120,124,150,30,reached,r,12,2.41,1", "unum: "},
        {"intercept,3,120,124,150,30,reached,r,0,2.41,1", "unum: "},
        {"intercept,3,120,124,150,30,reached,r,7,nan,1", "launch_speed: "},
        {"intercept,3,120,124,150,30,reached,r,7,1e999,1", "launch_speed: "},
        {"intercept,3,120,124,150,30,reached,r,7, 2.4,1", "launch_speed: "},
        {"intercept,3,120,124,150,30,reached,r,7,2.4,1.5.2", "launch_deviation: "},
        {"intercept,3,120,124,150,30,reached,r,7,2.4,", "launch_deviation: "},
    };
    for (const Case& c : cases) {
        brela::EpisodeLogRow row;
        std::string error;
        EXPECT_FALSE(brela::parseEpisodeLogRow(c.row, row, error)) << c.row;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.row << ": " << error;
    }
}

TEST(EpisodeLogReaderTest, ReadsAWholeLogAndNamesTheLineAtFault)
{
    std::vector<std::string> texts;
    // Keeps the raw text of the rows. The later reads append to the same vector, so its size is
    // checked right after the first one.
    const auto collect = [&texts](const std::string& text, const brela::EpisodeLogRow&) {
        texts.push_back(text);
    };
    std::string error;

    // CRLF line ends, a blank line, no line end at the end
    std::istringstream good(HEADER + "\r\nd,1,0,4,20,20,reached,l,1,2,0\r\n\r\nd,2,21,none,"
                                     "none,none,none,none,none,none,none");
    ASSERT_TRUE(brela::readEpisodeLog(good, "a.csv", collect, error)) << error;
    // The blank line gives no row, and the unterminated last line still does.
    ASSERT_EQ(texts.size(), 2u);
    // The carriage return is not part of the text handed on.
    EXPECT_EQ(texts[0], "d,1,0,4,20,20,reached,l,1,2,0");

    std::istringstream bad_row(HEADER + "\nd,1,0,4,20,20,reached,l,1,2,0\n\nd,2,21,4\n");
    EXPECT_FALSE(brela::readEpisodeLog(bad_row, "b.csv", collect, error));
    // Blank lines are skipped but counted: header 1, good row 2, blank 3, short row 4.
    EXPECT_EQ(error, "b.csv:4: 4 columns where the log has 11");

    std::istringstream old_format("episode,reset_cycle,launch_cycle\n1,2,3\n");
    EXPECT_FALSE(brela::readEpisodeLog(old_format, "c.csv", collect, error));
    EXPECT_EQ(error, "c.csv:1: not an episode log (the first line is not its header row)");

    std::istringstream empty("");
    EXPECT_FALSE(brela::readEpisodeLog(empty, "d.csv", collect, error));
    // With no line to point at, the message carries the name alone.
    EXPECT_EQ(error, "d.csv: empty, not even the header row");

    EXPECT_FALSE(brela::readEpisodeLogFile("/nonexistent/e.csv", collect, error));
    EXPECT_EQ(error, "/nonexistent/e.csv: cannot read it");
}

} // namespace
