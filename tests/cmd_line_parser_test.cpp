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
    };
    const Case cases[] = {
        {{"--"}, "***ERROR*** CmdLineParser. Empty parameter name\n", {"--"}, 6001},
        {{"--", "-p", "1"}, "***ERROR*** CmdLineParser. Empty parameter name\n", {"--"}, 1},
        {{"-p"}, "***ERROR*** CmdLineParser. No value for [--p]\n", {"-p"}, 6001},
        {{"--port"}, "***ERROR*** CmdLineParser. No value for [--port]\n", {"--port"}, 6001},
        // The rejected value is examined on its own, so the option after it still counts.
        {{"-p", "abc", "--port", "2"},
         "bad lexical cast: source type value could not be interpreted as target  [abc]\n"
         "***ERROR*** CmdLineParser. Invalid value. name=[p] value=[abc]\n",
         {"-p", "abc"},
         2},
        {{"--port", "--port", "3"},
         "bad lexical cast: source type value could not be interpreted as target  [--port]\n"
         "***ERROR*** CmdLineParser. Invalid value. name=[port] value=[--port]\n",
         {"--port"},
         3},
        // A trailing "=" keeps the argument whole, and no long name can end in "=".
        {{"--port=", "4"}, "", {"--port=", "4"}, 6001},
        // A negative number on its own is read as a short option named by its digits.
        {{"-5"}, "", {"-5"}, 6001},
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
    }

    // A bad on/off value reports through the entry first.
    Options o;
    CmdLineParser parser = fromArgv({"-z", "maybe"});
    testing::internal::CaptureStderr();
    parser.parse(o.map);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" ***ERROR*** Unexpected value string: type bool. [maybe]\n"
                       "***ERROR*** CmdLineParser. Invalid value. name=[z] value=[maybe]\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(parser.count("compression"), 0);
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
