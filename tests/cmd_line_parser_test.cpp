#include <brela/param/cmd_line_parser.h>

#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

typedef std::list<std::string> Args;

CmdLineParser fromArgv(const std::vector<const char*>& args)
{
    std::vector<const char*> argv;
    argv.push_back("sample_trainer");
    argv.insert(argv.end(), args.begin(), args.end());
    return CmdLineParser(static_cast<int>(argv.size()), argv.data());
}

std::string printed(const CmdLineParser& parser)
{
    std::ostringstream os;
    parser.print(os);
    return os.str();
}

// One option group of each kind the trainer registers.
struct Options
{
    int port = 6001;
    double wait = 5.0;
    std::string host = "localhost";
    bool compression = false;
    bool help = false;
    bool quiet = true;
    ParamMap map{"Options"};

    Options()
    {
        map.add()("port", "p", &port, "")("wait", "w", &wait, "")("host", "", &host, "")(
            "compression", "z", &compression, "")("help", "h", BoolSwitch(&help),
                                                  "")("loud", "L", NegateSwitch(&quiet), "");
    }
};

} // namespace

TEST(CmdLineParserTest, ArgvSplitsOptionsJoinedWithTheirValue)
{
    struct Case
    {
        std::vector<const char*> argv;
        Args args;
    };
    const Case cases[] = {
        {{}, {}},
        {{"--port=6000"}, {"--port", "6000"}},
        {{"-p=6000"}, {"-p", "6000"}},
        {{"--host=a=b"}, {"--host", "a=b"}},
        {{"--host=\"a b\""}, {"--host", "\"a b\""}},
        {{"--host'x'=y"}, {"--host'x'=y"}},
        {{"--port="}, {"--port="}},
        {{"-=5"}, {"-", "5"}},
        {{"=5", "x=y", "="}, {"=5", "x=y"}},
        {{"--help", "pos", "-"}, {"--help", "pos", "-"}},
        {{"", "--port", "6000"}, {"", "--port", "6000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        const CmdLineParser parser = fromArgv(c.argv);
        EXPECT_EQ(parser.args(), c.args);
    }

    // The list form takes the texts as they are.
    EXPECT_EQ(CmdLineParser(Args{"--port=6000", "="}).args(), (Args{"--port=6000", "="}));
    // Nothing at all, not even the program name.
    EXPECT_TRUE(CmdLineParser(0, nullptr).args().empty());
}

TEST(CmdLineParserTest, ParseConsumesEveryKindOfOption)
{
    Options o;
    CmdLineParser parser =
        fromArgv({"--port=6000", "-w", "2.5", "--host", "-server-", "-z", "on", "-h", "--loud"});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(parser.parse(o.map));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(o.port, 6000);
    EXPECT_DOUBLE_EQ(o.wait, 2.5);
    EXPECT_EQ(o.host, "-server-");
    EXPECT_TRUE(o.compression);
    EXPECT_TRUE(o.help);
    EXPECT_FALSE(o.quiet);
    EXPECT_TRUE(parser.args().empty());
    EXPECT_FALSE(parser.failed());
    EXPECT_EQ(printed(parser), "");
    for (const char* name : {"port", "wait", "host", "compression", "help", "loud"}) {
        EXPECT_EQ(parser.count(name), 1) << name;
    }
    EXPECT_EQ(parser.count("p"), 0);
    EXPECT_EQ(parser.parsedOptionNames(),
              (std::vector<std::string>{"port", "wait", "host", "compression", "help", "loud"}));
}

TEST(CmdLineParserTest, GroupsParseInTurnAndLeaveTheRestBehind)
{
    Options o;
    int level = 0;
    bool verbose = false;
    ParamMap scenario("Scenario");
    scenario.add()("level", "l", &level, "")("verbose", "v", BoolSwitch(&verbose), "");

    CmdLineParser parser = fromArgv(
        {"pos1", "-h", "--level=3", "--unknown", "-p", "7000", "pos=2", "-v", "--help", "-v"});
    EXPECT_FALSE(parser.parse(o.map));
    EXPECT_EQ(parser.args(), (Args{"pos1", "--level", "3", "--unknown", "pos=2", "-v", "-v"}));
    // The other group's options look like options, so the first pass alone has failed.
    EXPECT_TRUE(parser.failed());

    EXPECT_FALSE(parser.parse(scenario));
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(verbose);
    EXPECT_EQ(parser.count("help"), 2);
    EXPECT_EQ(parser.count("verbose"), 2);
    EXPECT_EQ(parser.count("level"), 1);
    EXPECT_EQ(parser.count("unknown"), 0);
    EXPECT_EQ(parser.positionalOptions(), (std::vector<std::string>{"pos1", "pos=2"}));
    EXPECT_TRUE(parser.failed());
    EXPECT_EQ(printed(parser), "pos1 --unknown pos=2 ");

    // Positional arguments alone are no failure, but they still stop parse reporting success.
    CmdLineParser positional = fromArgv({"-p", "1", "file", "-"});
    EXPECT_FALSE(positional.parse(o.map));
    EXPECT_FALSE(positional.failed());
    EXPECT_EQ(printed(positional), "file - ");
}

TEST(CmdLineParserTest, BadArgumentsAreReportedAndStay)
{
    struct Case
    {
        std::vector<const char*> argv;
        const char* message;
        Args left;
        int port;
        int rejected; // values missing or rejected: the program must not go on with defaults
    };
    const Case cases[] = {
        {{"--"}, "***ERROR*** CmdLineParser. Empty parameter name\n", {"--"}, 6001, 0},
        {{"--", "-p", "1"}, "***ERROR*** CmdLineParser. Empty parameter name\n", {"--"}, 1, 0},
        {{"-p"},
         "***ERROR*** CmdLineParser. No value for [--p]\n"
         "***ERROR*** CmdLineParser. Option [-p] without a value: expected a whole number\n",
         {"-p"},
         6001,
         1},
        {{"--port"},
         "***ERROR*** CmdLineParser. No value for [--port]\n"
         "***ERROR*** CmdLineParser. Option [--port] without a value: expected a whole number\n",
         {"--port"},
         6001,
         1},
        // The rejected value is examined on its own, so the option after it still counts.
        {{"-p", "abc", "--port", "2"},
         "bad lexical cast: source type value could not be interpreted as target  [abc]\n"
         "***ERROR*** CmdLineParser. Invalid value. name=[p] value=[abc]\n"
         "***ERROR*** CmdLineParser. Option [-p] value [abc]: expected a whole number\n",
         {"-p", "abc"},
         2,
         1},
        {{"--port", "--port", "3"},
         "bad lexical cast: source type value could not be interpreted as target  [--port]\n"
         "***ERROR*** CmdLineParser. Invalid value. name=[port] value=[--port]\n"
         "***ERROR*** CmdLineParser. Option [--port] value [--port]: expected a whole number\n",
         {"--port"},
         3,
         1},
        // A trailing "=" keeps the argument whole, and no long name can end in "=".
        {{"--port=", "4"}, "", {"--port=", "4"}, 6001, 0},
        // A negative number on its own is read as a short option named by its digits.
        {{"-5"}, "", {"-5"}, 6001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        Options o;
        CmdLineParser parser = fromArgv(c.argv);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(parser.parse(o.map));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(parser.args(), c.left);
        EXPECT_EQ(o.port, c.port);
        EXPECT_TRUE(parser.failed());
        EXPECT_EQ(parser.rejected(), c.rejected);
    }

    // A bad on/off value reports through the entry first, then names what it takes.
    Options o;
    CmdLineParser parser = fromArgv({"-z", "maybe"});
    testing::internal::CaptureStderr();
    parser.parse(o.map);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" ***ERROR*** Unexpected value string: type bool. [maybe]\n"
                       "***ERROR*** CmdLineParser. Invalid value. name=[z] value=[maybe]\n"
                       "***ERROR*** CmdLineParser. Option [-z] value [maybe]: expected one of "
                       "true, on, 1, yes, false, off, 0, no\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(parser.count("compression"), 0);
    EXPECT_EQ(parser.rejected(), 1);
}

// Only what a parser took counts as given, so an owner can tell it from a default.
TEST(CmdLineParserTest, TakenOptionsAreMarkedGiven)
{
    Options o;
    CmdLineParser parser = fromArgv({"-p", "7", "--wait", "x", "-h"});
    testing::internal::CaptureStderr();
    parser.parse(o.map);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(o.map.findLongName("port")->given());
    EXPECT_TRUE(o.map.findLongName("help")->given());
    EXPECT_FALSE(o.map.findLongName("wait")->given());
    EXPECT_FALSE(o.map.findLongName("host")->given());
}

TEST(CmdLineParserTest, ValueOptionsTakeTheNextArgumentAndSwitchesNever)
{
    Options o;
    o.compression = true;
    // "--help=off" splits; the switch turns on and "off" is left as a positional argument.
    // A value may itself look like an option.
    CmdLineParser parser = fromArgv({"--help=off", "--host", "--port", "-5", "-L", "-z", "no"});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parser.parse(o.map));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(o.help);
    EXPECT_EQ(o.host, "--port");
    EXPECT_FALSE(o.compression);
    EXPECT_FALSE(o.quiet);
    EXPECT_EQ(parser.args(), (Args{"off", "-5"}));
    EXPECT_EQ(parser.positionalOptions(), std::vector<std::string>{"off"});
    EXPECT_TRUE(parser.failed());

    // Some group may own the digits as a short name.
    bool flag = false;
    ParamMap flags;
    flags.add()("five", "5", BoolSwitch(&flag), "");
    EXPECT_FALSE(parser.parse(flags));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(parser.failed());
    EXPECT_EQ(parser.count("five"), 1);
}
