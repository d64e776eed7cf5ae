// The [Network] section of "Tarvex.ini": the station's server(s), this
// computer's station name and the station's shared secret. Without a server
// and a station name nothing of the network runs.
// Works with: IniFile; the station link takes the values.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::network {

inline constexpr const char* kNetworkSection = "Network";

struct NetworkSettings {
    std::vector<std::string> servers;  // "nats://192.168.1.10:4222", in the order given
    std::string station;               // "A", "6m"
    std::string token;                 // the secret: never shown, never logged

    bool Enabled() const { return !servers.empty() && !station.empty(); }
};

// Server (URLs separated by commas, blanks around them dropped), Station
// and Token of the file's [Network] section.
NetworkSettings ReadNetworkSettings(const std::filesystem::path& iniFile);

// What is wrong with the settings, for the operator; empty when they can be
// used (or when there are none).
std::string NetworkSettingsProblem(const NetworkSettings& settings);

// A server URL as it may be shown: without a user or password part.
std::string ShownServer(std::string_view url);

}  // namespace tarvex::network
