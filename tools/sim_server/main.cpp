/*
 * Turns the command line into options and runs one server with them; the exit status is 0 after
 * help, 2 for bad options, else what run returns.
 */
#include "options.h"
#include "server.h"

#include <iostream>

int main(int argc, char** argv)
{
    simserver::Options opts;
    std::string error;
    switch (simserver::parseOptions(argc, argv, opts, error)) {
    case simserver::ParseResult::HELP:
        simserver::printUsage(std::cout);
        return 0;
    case simserver::ParseResult::ERROR:
        std::cerr << "sim_server: " << error << " (see --help)" << std::endl;
        return 2;
    case simserver::ParseResult::RUN:
        break;
    }

    simserver::Server server(opts);
    return server.run();
}
