#include "network_settings.h"

#include "contact_message.h"
#include "ini_file.h"
#include "text.h"

namespace tarvex::network {

NetworkSettings ReadNetworkSettings(const std::filesystem::path& iniFile) {
    const contest::IniFile ini(iniFile);
    NetworkSettings s;
    const std::string servers = ini.ReadString(kNetworkSection, "Server", "");
    std::size_t start = 0;
    while (start <= servers.size()) {
        std::size_t comma = servers.find(',', start);
        if (comma == std::string::npos) comma = servers.size();
        std::string url = contest::Trim(std::string_view(servers).substr(start, comma - start));
        if (!url.empty()) s.servers.push_back(std::move(url));
        start = comma + 1;
    }
    s.station = contest::Trim(ini.ReadString(kNetworkSection, "Station", ""));
    s.token = ini.ReadString(kNetworkSection, "Token", "");
    return s;
}

std::string NetworkSettingsProblem(const NetworkSettings& s) {
    if (s.servers.empty() && s.station.empty()) return {};
    if (s.servers.empty()) return "no Server is set in [Network]";
    if (s.station.empty()) return "no Station name is set in [Network]";
    if (!IsStationName(s.station))
        return "the Station name \"" + s.station +
               "\" is none: 1 to 12 letters, digits, \"-\" or \"_\"";
    return {};
}

std::string ShownServer(std::string_view url) {
    const std::size_t scheme = url.find("://");
    const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t at = url.find('@', from);
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, from)) + std::string(url.substr(at + 1));
}

}  // namespace tarvex::network
