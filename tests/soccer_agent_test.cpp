#include <brela/common/basic_client.h>
#include <brela/common/soccer_agent.h>
#include <brela/param/cmd_line_parser.h>
#include <brela/util/version.h>

#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ArgsAgent : public brela::SoccerAgent
{
public:
    bool accept = true;
    std::list<std::string> seen_args;
    std::string stdout_at_init;

    brela::BasicClient* client() const { return M_client; }

    bool initImpl(brela::CmdLineParser& cmd_parser) override
    {
        // Ends the capture the test began and starts a new one, because the test body ends a
        // capture again once init returns.
        stdout_at_init = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        seen_args = cmd_parser.args();
        return accept;
    }
    bool handleStart() override { return true; }
    void handleMessage() override {}
    void handleTimeout(int, int) override {}
    void handleExit() override {}
};

TEST(SoccerAgentTest, InitPrintsBannerFirstAndHandsArgumentsToTheAgent)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        brela::BasicClient client;
        // Set up front so that a false reading after a refusal can only come from init.
        client.setServerAlive(true);
        ArgsAgent agent;
        agent.accept = accept;
        const char* argv[] = {"sample_trainer", "--teamname", "Blue", "-p", "6001"};

        testing::internal::CaptureStdout();
        EXPECT_EQ(agent.init(&client, 5, argv), accept);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        // The banner is out before the agent sees a single option, even when it refuses.
        EXPECT_EQ(agent.stdout_at_init, brela::copyright());
        // The program name in argv[0] is dropped; the other four arguments keep their order.
        EXPECT_EQ(agent.seen_args, (std::list<std::string>{"--teamname", "Blue", "-p", "6001"}));
        EXPECT_EQ(agent.client(), &client);
        EXPECT_EQ(client.isServerAlive(), accept);
    }
}

TEST(SoccerAgentTest, BannerIsFramedAndNamesLibraryVersionAndAuthors)
{
    const std::string version = brela::version();
    EXPECT_EQ(version, "0.1.0");

    const std::string banner = brela::copyright();
    ASSERT_FALSE(banner.empty());
    EXPECT_EQ(banner.back(), '\n');

    std::vector<std::string> lines;
    std::istringstream in(banner);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Two frame lines plus at least two lines of text between them.
    ASSERT_GE(lines.size(), 4u);
    const std::string frame(66, '*');
    EXPECT_EQ(lines.front(), frame);
    EXPECT_EQ(lines.back(), frame);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        ASSERT_FALSE(lines[i].empty());
        EXPECT_EQ(lines[i][0], ' ') << lines[i];
    }
    EXPECT_NE(banner.find(" brela " + version + "\n"), std::string::npos);
    EXPECT_NE(banner.find("2026 the brela developers"), std::string::npos);
    EXPECT_NE(banner.find("All rights reserved."), std::string::npos);
}

} // namespace
