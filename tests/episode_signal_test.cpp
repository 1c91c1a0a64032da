/*
 * Tests the short texts that announce a drill episode's setup, launch and end. A tab-separated
 * table drives the reader: its rows become cases, the reader fills a signal, and that signal is
 * spelled back in the table's columns to be compared. The writer tests pin the exact text and,
 * where the round trip matters, hand it to the reader. The last tests hold the length limit from
 * both sides, with names that just fit and names one character too long, and the characters a name
 * may not contain.
 */
#include <brela/drill/drill.h>
#include <brela/drill/episode_signal.h>
#include <brela/drill/outcome.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using brela::EpisodeSignal;

// One case of tests/data/episode_signals.tsv, shared with the Python reader's test.
struct Case
{
    int line = 0;
    std::string input;
    std::vector<std::string> expected; // kind, drill, episode, outcome, side, unum, cycles
    std::string note;
};

// Turns \t, \n and \xHH into their bytes; before any other character the backslash is just
// dropped, so a doubled one gives one backslash.
std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 't') {
            out += '\t';
        }
        else if (c == 'n') {
            out += '\n';
        }
        else if (c == 'x' && i + 2 < text.size()) {
            // Here i stands on the x and both digits must exist: in \x41 i is 1, and 1 + 2 < 4
            // holds. With one character left, as in \x4, the last branch emits a plain x and the 4
            // follows as text.
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        }
        else {
            out += c;
        }
    }
    return out;
}

// Only non-fatal checks are possible here, since the function returns a value. A file that does
// not open gives an empty list, which the caller's count check stops; a malformed row is reported
// and left out.
std::vector<Case> readCases()
{
    const std::string path = std::string(BRELA_TEST_DATA_DIR) + "/episode_signals.tsv";
    std::ifstream in(path);
    EXPECT_TRUE(in.is_open()) << path;
    std::vector<Case> cases;
    std::string line;
    bool header = true;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            // On the last field tab is npos, so the length is huge and substr cuts it at the end
            // of the line. Empty fields are kept, which keeps the count below exact.
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        if (fields.size() != 9) {
            ADD_FAILURE() << path << ":" << number << ": " << fields.size() << " fields, not 9";
            continue;
        }
        Case c;
        c.line = number;
        // Unescaping comes after the split, so that an escaped tab inside the input does not count
        // as a column border.
        c.input = unescape(fields[0]);
        c.expected.assign(fields.begin() + 1, fields.begin() + 8);
        c.note = fields[8];
        cases.push_back(c);
    }
    return cases;
}

std::string dashOr(const std::string& text)
{
    return text.empty() ? "-" : text;
}

std::string dashOr(long long number)
{
    return number < 0 ? "-" : std::to_string(number);
}

// The signal as the table's columns spell it.
std::vector<std::string> columns(const EpisodeSignal& s)
{
    // The order has to match the table's columns after the input, since the two lists are compared
    // element by element.
    return {brela::episodeSignalKindName(s.kind),
            s.drill,
            std::to_string(s.episode),
            dashOr(s.outcome),
            s.side == brela::LEFT    ? "l"
            : s.side == brela::RIGHT ? "r"
                                     : "-",
            dashOr(s.unum),
            dashOr(s.cycles)};
}

TEST(EpisodeSignalTest, TableOfHeardAndBareTexts)
{
    const std::vector<Case> cases = readCases();
    // A missing or cut-down table must fail here instead of passing with hardly any case run.
    ASSERT_GT(cases.size(), 50u);
    int accepted = 0;
    for (const Case& c : cases) {
        EpisodeSignal signal;
        const char* why = nullptr;
        const bool ok = brela::readEpisodeSignal(c.input, signal, &why);
        if (c.expected[0] == "refused") {
            EXPECT_FALSE(ok) << "line " << c.line << " (" << c.note << ") read as "
                             << ::testing::PrintToString(columns(signal));
            EXPECT_NE(why, nullptr) << "line " << c.line;
            continue;
        }
        ++accepted;
        ASSERT_TRUE(ok) << "line " << c.line << " (" << c.note << "): " << (why ? why : "");
        EXPECT_EQ(columns(signal), c.expected) << "line " << c.line << " (" << c.note << ")";

        // The bare readers take only their own form.
        const bool heard = c.input.compare(0, 6, "(hear ") == 0;
        // Just one of the two readers may take an accepted text: the one for heard messages if it
        // starts with "(hear ", the other one if not.
        EpisodeSignal other;
        EXPECT_EQ(brela::readHeardSignal(c.input, other), heard) << "line " << c.line;
        EXPECT_EQ(brela::readSignalText(c.input, other), !heard) << "line " << c.line;
    }
    EXPECT_GE(accepted, 8);
}

// Each end signal is written through both overloads, string and fixed buffer, and must give the
// same text; reading it returns the drill, episode, outcome and cycles that went in.
TEST(EpisodeSignalTest, WrittenSignalsReadBack)
{
    struct End
    {
        const char* outcome;
        brela::SideID side;
        // Goes in as given but is not always written: 9 appears in the text, while 12 comes out as
        // none although its side is known.
        int unum;
        long long cycles;
        const char* text;
    };
    const End ends[] = {
        {"goal", brela::LEFT, 9, 41, "(drill shot episode 7 end goal l 9 41)"},
        {"out_of_time", brela::RIGHT, brela::Unum_Unknown, 0,
         "(drill shot episode 7 end out_of_time r none 0)"},
        // no player is named without its side
        {"none", brela::NEUTRAL, 4, 120, "(drill shot episode 7 end none none none 120)"},
        {"stopped", brela::LEFT, 12, 3, "(drill shot episode 7 end stopped l none 3)"},
    };
    std::string text;
    char buf[brela::EPISODE_SIGNAL_MAX + 1];
    EpisodeSignal signal;
    for (const End& e : ends) {
        brela::writeEndSignal(text, "shot", 7, e.outcome, e.side, e.unum, e.cycles);
        EXPECT_EQ(text, e.text);
        EXPECT_EQ(
            brela::writeEndSignal(buf, sizeof(buf), "shot", 7, e.outcome, e.side, e.unum, e.cycles),
            text.size());
        EXPECT_EQ(std::string(buf), text);

        ASSERT_TRUE(brela::readSignalText(text, signal)) << text;
        EXPECT_EQ(signal.kind, EpisodeSignal::Kind::END);
        EXPECT_EQ(signal.drill, "shot");
        EXPECT_EQ(signal.episode, 7);
        EXPECT_EQ(signal.outcome, e.outcome);
        EXPECT_EQ(signal.cycles, e.cycles);
        ASSERT_TRUE(brela::readHeardSignal("(hear 88 coach \"" + text + "\")", signal));
        EXPECT_EQ(signal.cycles, e.cycles);
    }
    EXPECT_EQ(signal.side, brela::LEFT);
    EXPECT_EQ(signal.unum, brela::Unum_Unknown);

    brela::writeSetupSignal(text, "shot", 1);
    EXPECT_EQ(text, "(drill shot episode 1 setup)");
    ASSERT_TRUE(brela::readSignalText(text, signal));
    EXPECT_EQ(signal.kind, EpisodeSignal::Kind::SETUP);
    // The same object held the end signal of the last row, with stopped, left and 3 cycles, so
    // these three checks show that reading a setup signal clears what it does not carry.
    EXPECT_EQ(signal.outcome, "");
    EXPECT_EQ(signal.side, brela::NEUTRAL);
    EXPECT_EQ(signal.cycles, -1);
    brela::writeLaunchSignal(text, "shot", 2);
    EXPECT_EQ(text, "(drill shot episode 2 launch)");
    ASSERT_TRUE(brela::readSignalText(text, signal));
    EXPECT_EQ(signal.kind, EpisodeSignal::Kind::LAUNCH);
    EXPECT_EQ(signal.episode, 2);
}

TEST(EpisodeSignalTest, BufferTooSmallLeavesAnEmptyText)
{
    const std::string signal = "(drill shot episode 1 setup)";
    // The text has 28 characters, so 29 bytes are the smallest buffer that takes it with its zero
    // byte.
    std::vector<char> buf(signal.size() + 1, 'x');
    EXPECT_EQ(brela::writeSetupSignal(buf.data(), buf.size(), "shot", 1), signal.size());
    EXPECT_EQ(std::string(buf.data()), signal);
    // one byte short: the zero byte has no room
    EXPECT_EQ(brela::writeSetupSignal(buf.data(), signal.size(), "shot", 1), 0u);
    // The first write left an opening parenthesis here; the zero shows that the failed one emptied
    // the buffer instead of leaving the older text.
    EXPECT_EQ(buf[0], '\0');
    // With size 0 there is no byte to clear, so the null pointer must not be written to.
    EXPECT_EQ(brela::writeLaunchSignal(nullptr, 0, "shot", 1), 0u);
}

TEST(EpisodeSignalTest, EndSignalOfARecordedEpisode)
{
    brela::Drill drill;
    drill.name = "keep";
    brela::CustomCondition lost;
    lost.name = "ball_lost";
    drill.end.custom.push_back(lost);

    brela::Episode episode;
    episode.number = 5;
    episode.setup_cycle = 100;
    episode.end_cycle = 130;
    episode.outcome = brela::Outcome::CUSTOM;
    // Picks the name ball_lost out of the drill's custom conditions; the episode itself carries
    // only the index.
    episode.custom_index = 0;
    episode.side = brela::RIGHT;
    episode.unum = 3;
    std::string text;
    brela::writeEndSignal(text, drill, episode, episode.length());
    EXPECT_EQ(text, "(drill keep episode 5 end ball_lost r 3 30)");

    episode.outcome = brela::Outcome::NONE;
    episode.side = brela::NEUTRAL;
    episode.unum = brela::Unum_Unknown;
    // The cycle count comes from the argument and not from the episode, whose own length is still
    // 130 - 100 = 30. The index left at 0 has no effect once the outcome is NONE.
    brela::writeEndSignal(text, drill, episode, 17);
    EXPECT_EQ(text, "(drill keep episode 5 end none none none 17)");
}

// The bound is the length of the widest signal the writer can really produce.
TEST(EpisodeSignalTest, LongestSignalIsWhatTheWriterWritesAtItsWidest)
{
    const std::vector<std::string> outcomes = {"goal", "out_of_bounds", "x"};
    const std::string name(40, 'n');
    std::string text;
    // The widest form takes the largest episode number and a neutral side, because "none none" is
    // longer than a side letter with a player number.
    brela::writeEndSignal(text, name, INT_MAX, "out_of_bounds", brela::NEUTRAL, 0,
                          brela::EPISODE_SIGNAL_MAX_CYCLES);
    EXPECT_EQ(brela::longestEpisodeSignal(name, outcomes), text.size());
    EpisodeSignal signal;
    EXPECT_TRUE(brela::readSignalText(text, signal)) << text;
    // without outcomes the launch is the longest
    brela::writeLaunchSignal(text, name, INT_MAX);
    EXPECT_EQ(brela::longestEpisodeSignal(name, {}), text.size());
}

TEST(EpisodeSignalTest, CheckRefusesNamesThatCannotReachThePlayers)
{
    const std::vector<std::string> outcomes = {"goal", "out_of_bounds"};
    // 53 fixed characters, the widest outcome, the name
    const std::string fits(128 - 53 - 13, 'a');
    EXPECT_EQ(brela::checkEpisodeSignals(fits, outcomes), "");
    EXPECT_EQ(brela::checkEpisodeSignals(fits + "a", outcomes),
              "drill 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...' is too long for episode "
              "signals: its end signal with outcome 'out_of_bounds' could reach 129 of 128 "
              "characters");
    // 1 + 53 + 75 = 129: the length of an outcome counts as much as that of the drill's name.
    EXPECT_EQ(brela::checkEpisodeSignals("d", {"goal", std::string(75, 'o')}),
              "drill 'd' is too long for episode signals: its end signal with outcome "
              "'ooooooooooooooooooooooooooooooooooooo...' could reach 129 of 128 characters");

    const struct
    {
        std::string name;
        std::string reason;
    } bad[] = {
        {"", "drill name is empty: an episode signal needs one"},
        {"a:b", "drill name 'a:b' cannot go into an episode signal: ':' would cut the text "
                "the players hear"},
        {"a=b", "drill name 'a=b' cannot go into an episode signal: '=' would cut the text "
                "the players hear"},
        {"\"a\"", "drill name '\"a\"' cannot go into an episode signal: '\"' would make the "
                  "server refuse the say"},
        {"a b", "drill name 'a b' cannot go into an episode signal: a blank would break the "
                "signal's fields"},
        {"a(b", "drill name 'a(b' cannot go into an episode signal: '(' would break the "
                "signal's fields"},
        {"a\tb", "drill name 'a?b' cannot go into an episode signal: byte 0x09 is not a "
                 "printable ASCII character"},
        {"caf\xe9", "drill name 'caf?' cannot go into an episode signal: byte 0xe9 is not "
                    "a printable ASCII character"},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(brela::checkEpisodeSignals(b.name, outcomes), b.reason);
    }
    EXPECT_EQ(brela::checkEpisodeSignals("shot", {"goal", "lost ball"}),
              "outcome name 'lost ball' cannot go into an episode signal: a blank would break "
              "the signal's fields (drill 'shot')");
}

TEST(EpisodeSignalTest, CheckOfADrillCountsItsCustomOutcomes)
{
    brela::Drill drill;
    drill.name = std::string(62, 'd'); // fits with out_of_bounds, 13 characters
    // Without custom conditions out_of_bounds is the widest outcome, and 62 + 53 + 13 = 128 just
    // fits.
    EXPECT_EQ(brela::checkEpisodeSignals(drill), "");
    brela::CustomCondition wide;
    // One character wider than out_of_bounds, which takes the same drill to 129.
    wide.name = std::string(14, 'c');
    drill.end.custom.push_back(wide);
    EXPECT_NE(brela::checkEpisodeSignals(drill).find("could reach 129 of 128"), std::string::npos)
        << brela::checkEpisodeSignals(drill);
    // Short enough again, so the refusal now comes from the equals sign.
    drill.end.custom[0].name = "x=1";
    EXPECT_NE(brela::checkEpisodeSignals(drill).find("outcome name 'x=1'"), std::string::npos);
}

} // namespace
