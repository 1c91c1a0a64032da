/*
 * Binds an agent to its client and hands the command line to the derived class, whose refusal
 * leaves a failure status for main to return.
 */
#include <brela/common/soccer_agent.h>

#include <brela/common/basic_client.h>
#include <brela/param/cmd_line_parser.h>
#include <brela/util/version.h>

#include <cassert>
#include <iostream>

namespace brela {

SoccerAgent::SoccerAgent()
    : M_client(nullptr)
    , M_exit_status(EXIT_STATUS_NORMAL)
{}

SoccerAgent::~SoccerAgent() = default;

bool SoccerAgent::init(BasicClient* client, int argc, const char* const* argv)
{
    assert(client);

    // Before any option is looked at, so help output follows the banner too.
    std::cout << copyright() << std::flush;

    // Set before initImpl() runs, so that a derived agent can already reach the client while it
    // reads its options.
    M_client = client;

    CmdLineParser cmd_parser(argc, argv);
    if (!initImpl(cmd_parser)) {
        setExitStatus(EXIT_STATUS_INIT_FAILED);
        if (M_client) {
            M_client->setServerAlive(false);
        }
        return false;
    }
    return true;
}

} // namespace brela
