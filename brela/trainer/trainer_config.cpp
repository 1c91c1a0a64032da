#include <brela/trainer/trainer_config.h>

#include <brela/param/param_map.h>

#include <climits>

namespace brela {

TrainerConfig::TrainerConfig()
{
    setDefaultParam();
}

void TrainerConfig::setDefaultParam()
{
    M_team_name = "VESPER_base";
    M_version = 13.0;
    M_server_wait_seconds = 5;
    M_rcssserver_host = "localhost";
    M_rcssserver_port = 6001;
    M_compression = -1;
    M_use_eye = true;
    M_use_ear = false;
}

void TrainerConfig::createParamMap(ParamMap& param_map)
{
    ParamMap::Registrar& reg = param_map.add();
    reg("team_name", "t", &M_team_name, "");
    reg("version", "v", &M_version, "");
    reg("server_wait_seconds", "", IntRange(&M_server_wait_seconds, 1, INT_MAX), "");
    reg("host", "h", &M_rcssserver_host, "");
    reg("port", "p", IntRange(&M_rcssserver_port, 1, 65535), "");
    // -1 and 0 ask for nothing, 1 to 9 for that level
    reg("compression", "", IntRange(&M_compression, -1, 9), "");
    reg("use_eye", "", &M_use_eye, "");
    reg("use_ear", "", &M_use_ear, "");

    // The version's range is checked once every source has been read (an unsupported version
    // has a report of its own); a value that is no number is rejected at once.
    const ParamPtr version = param_map.findLongName("version");
    if (version) {
        version->setAcceptedValues("a number at least 1 and below 14");
    }
}

} // namespace brela
