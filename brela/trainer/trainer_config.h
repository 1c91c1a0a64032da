// The trainer's settings. The options refuse a port, a wait or a compression level out of
// range, so a stored value is one the agent can work with; the version is checked by the agent.

#ifndef BRELA_TRAINER_TRAINER_CONFIG_H
#define BRELA_TRAINER_TRAINER_CONFIG_H

#include <string>

namespace brela {

class ParamMap;

class TrainerConfig
{
private:
    std::string M_team_name;
    double M_version;
    int M_server_wait_seconds;
    std::string M_rcssserver_host;
    int M_rcssserver_port;
    int M_compression;
    bool M_use_eye;
    bool M_use_ear;

public:
    TrainerConfig();

    // Binds every setting to its option. The on/off settings take a value even on the command
    // line, so that a configuration file and the command line read them alike.
    void createParamMap(ParamMap& param_map);

    const std::string& teamName() const { return M_team_name; }
    double version() const { return M_version; }
    int serverWaitSeconds() const { return M_server_wait_seconds; }
    const std::string& host() const { return M_rcssserver_host; }
    int port() const { return M_rcssserver_port; }
    int compression() const { return M_compression; }
    bool useEye() const { return M_use_eye; }
    bool useEar() const { return M_use_ear; }

private:
    void setDefaultParam();
};

} // namespace brela

#endif
