// The visual sensor reads the server's numbers through a fast path; whatever the text, the values
// and the error reports must be those of the scanf formats, whose conversion is strtod's.

#include <brela/coach/global_visual_sensor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace brela;

namespace {

const char* const HEAD = "(see_global 5 ((g r) 52.5 0) ((g l) -52.5 0) ";

std::string parseCapturing(GlobalVisualSensor& sensor, const std::string& msg)
{
    testing::internal::CaptureStderr();
    sensor.parse(msg.c_str(), 13.0, GameTime(1, 0));
    return testing::internal::GetCapturedStderr();
}

// The same bits, so that -0 and 0 differ.
void expectSameDouble(double want, double got)
{
    EXPECT_EQ(0, std::memcmp(&want, &got, sizeof(double))) << want << " != " << got;
}

// Puts the number text into every numeric field and checks each against strtod.
void expectReadAsStrtod(const std::string& text)
{
    SCOPED_TRACE(text);
    const double want = std::strtod(text.c_str(), nullptr);
    GlobalVisualSensor s;
    const std::string t = text + " ";
    const std::string msg = std::string(HEAD) + "((b) " + t + t + t + text + ") ((p \"A\" 1) " + t +
                            t + t + t + "0 0) ((p \"A\" 2) 1 1 1 " + text + " 0 0))";
    EXPECT_EQ("", parseCapturing(s, msg));
    ASSERT_EQ(2u, s.players().size());
    expectSameDouble(want, s.ball().pos().x);
    expectSameDouble(want, s.ball().pos().y);
    expectSameDouble(want, s.ball().vel().x);
    expectSameDouble(want, s.ball().vel().y);
    expectSameDouble(want, s.players()[0].pos().x);
    expectSameDouble(want, s.players()[0].vel().y);
    expectSameDouble(want, s.players()[1].vel().y);
    EXPECT_EQ(2, s.players()[1].unum());
}

TEST(GlobalVisualSensorNumbers, EveryWellFormedNumberReadsAsStrtodDoes)
{
    const char* const texts[] = {
        "0", "-0", "+0", "0.0", "-0.0", "49", "-52.5", "+7.25", ".5", "-.5", "5.", "007",
        "1.60485e-05", "-6.63177e-09", "1E+3", "2e0", "1e22", "1e23", "1e-22", "1e-23",
        // mantissas at and past the exact range
        "9007199254740992", "9007199254740993", "1234567890123456789", "12345678901234567890",
        "0.1", "0.30000000000000004", "2.2250738585072014e-308", "4.9e-324",
        "1.7976931348623157e308", "1e400", "0e999", "0.000000000000000000000000000000000000001",
        "00000000000000000000000012.5000000000000000000000000",
        // forms only the general conversion knows
        "0x1.8p1", "-0X10", "inf", "-infinity", "nan"};
    for (const char* text : texts) {
        expectReadAsStrtod(text);
    }

    // the server's own forms over a wide range, and their round trips
    std::mt19937_64 rng(7u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const char* const formats[] = {"%g", "%.6g", "%.17g", "%.3e", "%.12f", "%.0f"};
    for (int i = 0; i < 3000; ++i) {
        const double v = unit(rng) * std::pow(10.0, static_cast<int>(rng() % 40) - 20);
        char buf[64];
        std::snprintf(buf, sizeof(buf), formats[rng() % 6], v);
        expectReadAsStrtod(buf);
        if (HasFailure()) {
            break;
        }
    }
}

// Texts on which scanf's "%lf" and strtod part ways: scanf takes "1e" whole as 1 but fails on
// "0x". Values and reports stay those of the formats.
TEST(GlobalVisualSensorNumbers, MalformedNumbersReadAsTheFormatsDo)
{
    struct Case
    {
        const char* number; // the first number of player 2
        const char* error;  // the report after the line number, or null when none
        double x;           // then player 2's x
    };
    const Case cases[] = {
        {"1e", nullptr, 1.0},
        {"-2E+", nullptr, -2.0},
        {"0x", "***ERROR*** invalide message(5) [ 0x 1 1 1 0 0))]", 0.0},
        {"-", "***ERROR*** invalide message(5) [ - 1 1 1 0 0))]", 0.0},
        {".", "***ERROR*** invalide message(5) [ . 1 1 1 0 0))]", 0.0},
        {"1.5k", "***ERROR*** invalide message(5) [ 1.5k 1 1 1 0 0))]", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        GlobalVisualSensor s;
        const std::string err = parseCapturing(
            s, std::string(HEAD) + "((b) 0 0 0 0) ((p \"A\" 1) 3 3 0 0 0 0) ((p \"A\" 2) " +
                   c.number + " 1 1 1 0 0))");
        if (!c.error) {
            EXPECT_EQ("", err);
            ASSERT_EQ(2u, s.players().size());
            EXPECT_EQ(c.x, s.players()[1].pos().x);
            EXPECT_EQ(1.0, s.players()[1].vel().y);
            continue;
        }
        const std::string prefix = "global_visual_sensor ";
        ASSERT_EQ(prefix, err.substr(0, prefix.size()));
        const std::size_t text = err.find('*');
        ASSERT_NE(std::string::npos, text);
        EXPECT_EQ(std::string(c.error) + "\n", err.substr(text));
        EXPECT_EQ(1u, s.players().size());
    }

    // "1.2.3" is "1.2" for scanf, and then ".3" is the next number
    GlobalVisualSensor s;
    EXPECT_EQ("",
              parseCapturing(s, std::string(HEAD) + "((b) 0 0 0 0) ((p \"A\" 1) 1.2.3 4 5 6 7))"));
    ASSERT_EQ(1u, s.players().size());
    EXPECT_EQ(1.2, s.players()[0].pos().x);
    EXPECT_EQ(0.3, s.players()[0].pos().y);
    EXPECT_EQ(5.0, s.players()[0].vel().y);
}

// The ball format wants its closing parenthesis right after the last number and counts nothing
// otherwise, so the players are then sought from the ball entry itself.
TEST(GlobalVisualSensorNumbers, BallEntryKeepsTheFormatsLiteralParenthesis)
{
    GlobalVisualSensor s;
    const std::string err =
        parseCapturing(s, std::string(HEAD) + "((b) 1 2 3 4 ) ((p \"A\" 1) 0 0 0 0 0 0))");
    EXPECT_NE(std::string::npos, err.find("***ERROR*** invalide message(3) [((b) 1 2 3 4 )"));
    EXPECT_EQ(1.0, s.ball().pos().x);
    EXPECT_EQ(4.0, s.ball().vel().y);
    EXPECT_TRUE(s.players().empty());

    // blanks of any kind are white space between the entries and before the team word, but only
    // a space ends the word
    EXPECT_EQ("", parseCapturing(s, std::string(HEAD) + "((b)\t1 2 3 4)\n((p \t\"A\" 3)\t9 8 "
                                                        "7 6 5 4) ((p \"B\"\t 4) 0 0 0 0 0 0))"));
    ASSERT_EQ(2u, s.players().size());
    EXPECT_EQ(3, s.players()[0].unum());
    EXPECT_EQ(9.0, s.players()[0].pos().x);
    EXPECT_EQ(6.0, s.players()[0].vel().y);
    EXPECT_EQ("A", s.teamNameLeft());
    EXPECT_EQ("B\"", s.teamNameRight());
}

} // namespace
