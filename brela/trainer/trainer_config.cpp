#include <brela/trainer/trainer_config.h>

#include <brela/param/param_map.h>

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
    reg("server_wait_seconds", "", &M_server_wait_seconds, "");
    reg("host", "h", &M_rcssserver_host, "");
    reg("port", "p", &M_rcssserver_port, "");
    reg("compression", "", &M_compression, "");
    reg("use_eye", "", &M_use_eye, "");
    reg("use_ear", "", &M_use_ear, "");
}

} // namespace brela
