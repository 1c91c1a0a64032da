/*
 * Runs ConfFileParser on real files and checks what reaches the bound variables, what goes to
 * standard error and what the parser reports about itself. A test writes text to the fixture's
 * temporary file, parses it into a ParamMap whose entries point at fixture members, then compares
 * those members and the captured messages. The members and the map last for a whole test, so a
 * second parse starts from the values the first one left. Cases that need other delimiters,
 * several groups or the parser's own state build their parser directly.
 */
#include <brela/param/conf_file_parser.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace brela;

namespace {

// Line numbers in reports move with every edit; tests compare the rest of the line.
std::string maskLine(const std::string& text)
{
    return brela_test::maskLineNumbers(text, "param_map.cpp:", "L");
}

// Writes one configuration file per test into a fresh temporary directory.
class ConfFileParserTest : public testing::Test
{
protected:
    std::string M_dir;
    std::string M_path;

    // These are the targets the map writes to. The tests compare against these starting values to
    // show that an option was left alone.
    int M_port = 6001;
    double M_wait = 5.0;
    std::string M_team = "none";
    bool M_compression = false;
    bool M_verbose = false;
    ParamMap M_map{"Trainer options"};
    // Holds the count from the latest call of the parse helper only; a parser built inside a test
    // has to be asked itself.
    int M_rejected = 0;

    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/conf_file_parser_testXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        M_dir = dir;
        M_path = M_dir + "/trainer.conf";
        // "compression" takes a value while "verbose" is a switch, so both ways of setting a bool
        // are covered.
        M_map.add()("port", "p", &M_port, "")("wait", "", &M_wait, "")(
            "team_name", "t", &M_team, "")("compression", "", &M_compression,
                                           "")("verbose", "", BoolSwitch(&M_verbose), "");
    }

    void TearDown() override
    {
        // rmdir removes only an empty directory, so the file has to go first. A test that creates
        // further files there must delete them itself.
        std::remove(M_path.c_str());
        rmdir(M_dir.c_str());
    }

    void write(const std::string& text)
    {
        // Binary mode keeps line endings such as "\r\n" exactly as given. The stream closes on
        // return, which flushes the text before a parser opens the file, and each call replaces
        // the previous content.
        std::ofstream out(M_path.c_str(), std::ios::binary);
        out << text;
    }

    // Parses the file with the trainer's delimiters, returning what went to standard error.
    std::string parse(const std::string& name_space = "", bool expected = true)
    {
        // A new parser for each call keeps the rejected count from adding up across calls.
        ConfFileParser parser(M_path, ":=", name_space);
        testing::internal::CaptureStderr();
        const bool result = parser.parse(M_map);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, expected);
        M_rejected = parser.rejected();
        return err;
    }
};

} // namespace

TEST_F(ConfFileParserTest, EveryLineFormSetsTheSameValue)
{
    // Either delimiter, blanks alone, or a delimiter with blanks around it ends the name; text
    // after the first word of the value is dropped, as is a carriage return. The last line may
    // lack its newline.
    const char* const lines[] = {
        "port : 6000\n",     "port=6000\n",   "port 6000\n",   "port:6000 trailing words\n",
        "\t  port\t6000\n",  "port = 6000\n", "port 6000\r\n", "port 6000",
        "port: 6000 # no\n",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // Without this reset, a line that set nothing would still pass on the 6000 left by the
        // line before.
        M_port = 1;
        write(line);
        EXPECT_EQ(parse(), "");
        EXPECT_EQ(M_port, 6000);
    }
}

TEST_F(ConfFileParserTest, ReadsEveryKindAndIgnoresCommentsBlanksAndUnknownNames)
{
    write("# comment\n"
          "   ; comment port 1\n"
          "\t// comment\n"
          "/ not a comment, an unknown name\n"
          "\n"
          " \t \n"
          "unknown_option 12\n"
          "port 6000\n"
          "wait: 0.5\n"
          "team_name = \"left team\"\n"
          "compression on\n"
          "verbose\n");
    EXPECT_EQ(parse(), "");
    EXPECT_EQ(M_port, 6000);
    EXPECT_DOUBLE_EQ(M_wait, 0.5);
    // Only the first word of a value is read, quotes included.
    EXPECT_EQ(M_team, "\"left");
    EXPECT_TRUE(M_compression);
    // A switch without a value is switched on.
    EXPECT_TRUE(M_verbose);
}

TEST_F(ConfFileParserTest, CommentsAndBlankLinesAloneChangeNothing)
{
    // Two of the comments hold valid settings, so reading them as options would change the port or
    // the wait.
    write("# trainer settings\n\n   \n; port 1\n// wait 2\n");
    EXPECT_EQ(parse(), "");
    EXPECT_EQ(M_port, 6001);
    EXPECT_DOUBLE_EQ(M_wait, 5.0);

    write("");
    EXPECT_EQ(parse(), "");
}

TEST_F(ConfFileParserTest, RejectedValuesAreReportedWithTheirLineAndLaterLinesStillCount)
{
    // The delimiters are single characters, not one token: in "port := 6000" the colon ends the
    // name and "=" becomes the value. In "1.5#comment" no blank precedes the "#", so it stays part
    // of the word. "Yes" fails because the accepted words are matched in lower case.
    write("# first line\n"
          "port := 6000\n"
          "\n"
          "compression\n"
          "wait 1.5#comment\n"
          "compression Yes\n"
          "team_name left\n"
          "port 6002\n");
    const std::string bad_cast =
        "bad lexical cast: source type value could not be interpreted as target  [";
    const std::string where = " of [" + M_path + "]: expected ";
    // The helper expects true here: rejected values do not make parse fail, so a caller has to
    // look at rejected() as well. Comment and blank lines count towards the reported line numbers.
    EXPECT_EQ(maskLine(parse()),
              bad_cast + "=]\n" +
                  "***ERROR*** ConfFileParser. Parse error at line 2 name=[port] value=[=]\n"
                  "***ERROR*** ConfFileParser. Option [port] value [=] at line 2" +
                  where + "a whole number\n" +
                  "***ERROR*** ConfFileParser. Parse error at line 4 name=[compression] value=[]\n"
                  "***ERROR*** ConfFileParser. Option [compression] value [] at line 4" +
                  where + "one of true, on, 1, yes, false, off, 0, no\n" + bad_cast +
                  "1.5#comment]\n" +
                  "***ERROR*** ConfFileParser. Parse error at line 5 name=[wait] "
                  "value=[1.5#comment]\n"
                  "***ERROR*** ConfFileParser. Option [wait] value [1.5#comment] at line 5" +
                  where + "a number\n" +
                  "param_map.cpp:L ***ERROR*** Unexpected value string: type bool. [Yes]\n"
                  "***ERROR*** ConfFileParser. Parse error at line 6 name=[compression] "
                  "value=[Yes]\n"
                  "***ERROR*** ConfFileParser. Option [compression] value [Yes] at line 6" +
                  where + "one of true, on, 1, yes, false, off, 0, no\n");
    EXPECT_EQ(M_rejected, 4);
    EXPECT_EQ(M_port, 6002);
    EXPECT_DOUBLE_EQ(M_wait, 5.0);
    EXPECT_FALSE(M_compression);
    EXPECT_EQ(M_team, "left");
}

TEST_F(ConfFileParserTest, UnreadableFilesAreReported)
{
    const std::string missing = M_dir + "/missing.conf";
    ConfFileParser parser(missing, ":=", "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parser.parse(M_map));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***ERROR*** ConfFileParser. Failed to open config file [" + missing + "]\n");
    // The system's error text is available from readError() and is not part of the printed
    // message.
    EXPECT_EQ(parser.readError(), std::strerror(ENOENT));

    // A directory opens but cannot be read.
    ConfFileParser dir_parser(M_dir, ":=", "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dir_parser.parse(M_map));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***ERROR*** ConfFileParser. Parser did not reach the end of file. [" + M_dir +
                  "]\n");
    EXPECT_EQ(dir_parser.readError(), std::strerror(EISDIR));
    EXPECT_EQ(M_port, 6001);

    // A readable file clears what an earlier parse found.
    write("port 6000\n");
    ConfFileParser good(M_path, ":=", "");
    EXPECT_TRUE(good.parse(M_map));
    EXPECT_EQ(good.readError(), "");
}

// The whole file against every group: a name goes to the first group that knows it, and only a
// name that none knows is reported. One group alone cannot tell, and stays silent.
TEST_F(ConfFileParserTest, SeveralGroupsShareTheFileAndOnlyNamesNoneKnowsAreReported)
{
    int episodes = 0;
    int port_too = 1;
    std::string log;
    ParamMap drill("Drill options");
    // "port" is registered in both groups on purpose, with separate targets, to show which group
    // receives it.
    drill.add()("port", "", &port_too, "")("episode-log", "", &log,
                                           "")("episodes", "", IntRange(&episodes, 0, 100), "");
    write("port 6000\n"
          "team_nam left\n"
          "episode-log runs.csv\n"
          "\n"
          "episodes: 7\n"
          "# a comment\n"
          "wiat 2\n");

    ConfFileParser parser(M_path, ":=", "");
    testing::internal::CaptureStderr();
    // The order of the vector decides who gets "port": M_map comes first and takes 6000, so
    // port_too keeps 1. Unknown names give warnings only, hence the true result and a rejected
    // count of 0.
    EXPECT_TRUE(parser.parse(std::vector<ParamMap*>{&M_map, &drill}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***WARNING*** ConfFileParser. Unknown option [team_nam] at line 2 of [" + M_path +
                  "]\n"
                  "***WARNING*** ConfFileParser. Unknown option [wiat] at line 7 of [" +
                  M_path + "]\n");
    EXPECT_EQ(parser.rejected(), 0);
    EXPECT_EQ(M_port, 6000);
    EXPECT_EQ(port_too, 1) << "a name goes to the first group that knows it";
    EXPECT_EQ(log, "runs.csv");
    EXPECT_EQ(episodes, 7);
    // The given mark belongs to the entry that took the value, so the drill's own "port" stays
    // unmarked although the name was in the file.
    EXPECT_TRUE(M_map.findLongName("port")->given());
    EXPECT_TRUE(drill.findLongName("episodes")->given());
    EXPECT_FALSE(drill.findLongName("port")->given());
    EXPECT_FALSE(M_map.findLongName("wait")->given());

    // The drill's group alone: the trainer's names are another group's business.
    EXPECT_EQ(parse(), "");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ConfFileParser(M_path, ":=", "").parse(drill));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ConfFileParserTest, NameSpaceSelectsPrefixedLines)
{
    // Each later port line would overwrite the 1 if it were accepted, so the final 1 shows that
    // another prefix, no prefix, a single colon, a longer prefix and a tab before "::" are all
    // passed over. Spaces around "::" are accepted, and a "::" inside a value is kept.
    write("trainer::port 1\n"
          "  trainer :: wait : 2.5\n"
          "other::port 3\n"
          "port 4\n"
          "trainer:port 5\n"
          "trainerx::port 6\n"
          "trainer\t::port 7\n"
          "trainer::\n"
          "trainer:: team_name=ns::value\n");
    EXPECT_EQ(parse("trainer"), "");
    EXPECT_EQ(M_port, 1);
    EXPECT_DOUBLE_EQ(M_wait, 2.5);
    EXPECT_EQ(M_team, "ns::value");

    // Without a name space, "::" means nothing: the first colon is the delimiter.
    write("port 9\ntrainer::port 1\n");
    // "trainer" is read as an unknown name here and skipped silently; otherwise the second line
    // would have turned 9 into 1.
    EXPECT_EQ(parse(), "");
    EXPECT_EQ(M_port, 9);

    // Another set of delimiters, and none at all.
    write("port|6100\nwait=1\n");
    // With "|" as the only delimiter, "wait=1" is one unknown name, so the wait keeps the 2.5 from
    // the first parse of this test.
    ConfFileParser bar(M_path, "|", "");
    EXPECT_TRUE(bar.parse(M_map));
    EXPECT_EQ(M_port, 6100);
    EXPECT_DOUBLE_EQ(M_wait, 2.5);
    write("port 6200\nwait=1\n");
    // Blanks still separate name from value when no delimiters are given, so "port 6200" is read
    // while "wait=1" is not split.
    ConfFileParser blanks(M_path, "", "");
    EXPECT_TRUE(blanks.parse(M_map));
    EXPECT_EQ(M_port, 6200);
    EXPECT_DOUBLE_EQ(M_wait, 2.5);
}
