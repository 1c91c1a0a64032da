/*
 * Checks how the trainer's settings get their values: built-in defaults, a command line and a
 * configuration file. TrainerConfig registers its options in a ParamMap, and a parser run over
 * that map writes the values back into the config object, where the tests read them through its
 * getters. Precedence comes purely from call order, as the source parsed last wins. A small helper
 * writes a temporary configuration file and deletes it when it goes out of scope.
 */
#include <brela/param/cmd_line_parser.h>
#include <brela/param/conf_file_parser.h>
#include <brela/param/param_map.h>
#include <brela/trainer/trainer_config.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

void expectDefaults(const TrainerConfig& config)
{
    EXPECT_EQ("VESPER_base", config.teamName());
    EXPECT_EQ(13.0, config.version());
    EXPECT_EQ(5, config.serverWaitSeconds());
    EXPECT_EQ("localhost", config.host());
    EXPECT_EQ(6001, config.port());
    EXPECT_EQ(-1, config.compression());
    EXPECT_TRUE(config.useEye());
    EXPECT_FALSE(config.useEar());
}

// A configuration file in the test's temporary folder, removed afterwards.
class ConfFile
{
private:
    std::string M_path;

public:
    ConfFile(const std::string& name, const std::string& text)
        : M_path(brela_test::tempPath(name))
    {
        // The stream is local, so it is flushed and closed when the constructor returns, before a
        // parser opens the path.
        std::ofstream out(M_path.c_str());
        out << text;
    }
    ~ConfFile() { std::remove(M_path.c_str()); }

    const std::string& path() const { return M_path; }
};

} // namespace

TEST(TrainerConfigTest, DefaultsBeforeAnyOption)
{
    const TrainerConfig config;
    expectDefaults(config);
}

TEST(TrainerConfigTest, RegistersEightValueOptionsInOrder)
{
    struct Expected
    {
        const char* long_name;
        const char* short_name;
        const char* value; // printed default
    };
    // Text defaults are expected in quotes, while the version 13.0 prints as 13. An empty short
    // name means the option has only its long form.
    const Expected expected[] = {
        {"team_name", "t", "\"VESPER_base\""},
        {"version", "v", "13"},
        {"server_wait_seconds", "", "5"},
        {"host", "h", "\"localhost\""},
        {"port", "p", "6001"},
        {"compression", "", "-1"},
        {"use_eye", "", "true"},
        {"use_ear", "", "false"},
    };

    TrainerConfig config;
    ParamMap param_map("Trainer options");
    config.createParamMap(param_map);

    const std::vector<ParamPtr>& params = param_map.parameters();
    // This must be fatal: the loop indexes expected by the position in params, so a ninth option
    // would read past the array.
    ASSERT_EQ(8u, params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        SCOPED_TRACE(expected[i].long_name);
        EXPECT_EQ(expected[i].long_name, params[i]->longName());
        EXPECT_EQ(expected[i].short_name, params[i]->shortName());
        EXPECT_EQ("", params[i]->description());
        // On/off settings take a value; none is a bare switch.
        EXPECT_FALSE(params[i]->isSwitch());
        std::ostringstream os;
        params[i]->printValue(os);
        EXPECT_EQ(expected[i].value, os.str());
    }
}

TEST(TrainerConfigTest, CommandLineSetsEverySettingByShortOrLongName)
{
    TrainerConfig config;
    ParamMap param_map("Trainer options");
    config.createParamMap(param_map);

    // The version is stored as given: the agent checks it once every source is read.
    const char* argv[] = {
        "trainer", "-t",        "Blue", "-v=0.5", "--server_wait_seconds", "9",
        "-h",      "",          "-p",   "6100",   "--compression=9",       "--use_eye",
        "off",     "--use_ear", "yes"};
    CmdLineParser parser(static_cast<int>(sizeof(argv) / sizeof(argv[0])), argv);
    EXPECT_TRUE(parser.parse(param_map));
    EXPECT_FALSE(parser.failed());

    EXPECT_EQ("Blue", config.teamName());
    EXPECT_EQ(0.5, config.version());
    EXPECT_EQ(9, config.serverWaitSeconds());
    EXPECT_EQ("", config.host());
    EXPECT_EQ(6100, config.port());
    EXPECT_EQ(9, config.compression());
    EXPECT_FALSE(config.useEye());
    EXPECT_TRUE(config.useEar());
}

TEST(TrainerConfigTest, CommandLineOverridesFileAndFileOverridesDefaults)
{
    // Each entry separates name and value differently: colon with or without spaces, equals sign,
    // or blanks alone. The object must live until the parser has read the file.
    const ConfFile file("trainer_config_test.conf", "# trainer settings\n"
                                                    "port : 6011\n"
                                                    "team_name=FileTeam\n"
                                                    "use_ear   on\n"
                                                    "version: 12\n"
                                                    "compression : 3\n");

    TrainerConfig config;
    bool help = false;
    std::string config_file;
    ParamMap system_options("System options");
    system_options.add()("help", "", BoolSwitch(&help), "print help message.")(
        "trainer-config", "", &config_file, "specifies trainer config file.");
    ParamMap trainer_options("Trainer options");
    config.createParamMap(trainer_options);

    std::list<std::string> args = {"--trainer-config", file.path(), "--port", "6021", "-t",
                                   "CmdTeam"};
    CmdLineParser cmd(args);
    // The first pass only finds out which file to read. Its result is not asserted, because the
    // arguments also hold --port and -t, which this group lacks.
    cmd.parse(system_options);
    ASSERT_EQ(file.path(), config_file);
    EXPECT_FALSE(help);

    ASSERT_TRUE(ConfFileParser(config_file, ":=", "").parse(trainer_options));
    // What the file alone gives.
    EXPECT_EQ(6011, config.port());
    EXPECT_EQ("FileTeam", config.teamName());

    // The same parser runs again after the file, so its values land last: port goes 6001, 6011,
    // 6021. Swapping the two parses would leave 6011.
    cmd.parse(trainer_options);
    // Names foreign to the group being parsed do not count as failures, though each pass met some.
    EXPECT_FALSE(cmd.failed());

    EXPECT_EQ(6021, config.port());
    EXPECT_EQ("CmdTeam", config.teamName());
    EXPECT_EQ(12.0, config.version());
    EXPECT_EQ(3, config.compression());
    EXPECT_TRUE(config.useEar());
    // Untouched by both.
    EXPECT_EQ("localhost", config.host());
    EXPECT_EQ(5, config.serverWaitSeconds());
    EXPECT_TRUE(config.useEye());
}
