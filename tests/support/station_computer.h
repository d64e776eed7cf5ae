// One computer of a station that shares its contest, in one process: a
// contest folder with its file, the intake on its threads and the link to
// the station's nats-server, wired as the bridge's window wires them. It
// records the contacts of the others as they arrive, with the time.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "contest_fixture.h"
#include "fake_platform.h"
#include "intake.h"
#include "station_link.h"

namespace testing_support {

using tarvex::ContactOutcome;
using tarvex::ContestContext;
using tarvex::Intake;
using tarvex::IntakeEvents;
using tarvex::TStationState;
using tarvex::network::ContactMessage;
using tarvex::network::LinkState;
using tarvex::network::NetworkSettings;
using tarvex::network::StationLink;

// One computer of the station: a contest folder, its intake and its link.
class Computer {
public:
    Computer(const std::filesystem::path& folder, std::string station,
             std::vector<std::string> servers, std::string token,
             std::string contestName = "Winter Sprint")
        : folder_(folder), contestName_(std::move(contestName)), intake_(platform_) {
        std::filesystem::create_directories(folder_);
        if (!std::filesystem::exists(Database()))
            testing_support::MakeContest(Database(), contestName_);
        settings_.servers = std::move(servers);
        settings_.station = std::move(station);
        settings_.token = std::move(token);
        Start();
    }
    ~Computer() { Stop(); }

    std::filesystem::path Database() const { return folder_ / "Pellix.db3"; }

    void Start() {
        IntakeEvents events;
        events.remote = [this](const ContactOutcome& o) {
            std::lock_guard lock(mutex_);
            remote_.push_back(o);
            arrivals_.push_back(std::chrono::steady_clock::now());
        };
        intake_.SetEvents(events);
        intake_.StartThreads();
        link_ = std::make_unique<StationLink>(
            settings_,
            StationLink::Hooks{
                [this](std::size_t n, auto done) { intake_.ReadOutbox(n, std::move(done)); },
                [this](std::vector<std::string> ids) { intake_.MarkSent(std::move(ids)); },
                [this](std::vector<ContactMessage> m, std::uint64_t p) {
                    intake_.ReceiveRemote(std::move(m), p);
                },
                [this](auto done) { intake_.ReadStreamPosition(std::move(done)); },
                [this](const LinkState& s) {
                    std::lock_guard lock(mutex_);
                    state_ = s;
                }});
        intake_.ShareAs(settings_.station, [this] { link_->Wake(); });
        intake_.Open(Database(), folder_, ContestContext{}, TStationState{}, 0);
        // The contest as its file holds it, as the window starts the link.
        contest::ContestConnection conn(Database());
        const bool slotOpen = true;
        link_->Start(
            tarvex::network::ContestKey(contest::ReadContestRow({conn, platform_, slotOpen})));
    }
    void Stop() {
        if (link_) link_->Stop();
        intake_.Stop();
        link_.reset();
    }

    void Log(const std::string& record) { intake_.Receive(record, 50000, "127.0.0.1"); }

    LinkState State() {
        std::lock_guard lock(mutex_);
        return state_;
    }
    // When each contact of the others was reported written here.
    std::vector<std::chrono::steady_clock::time_point> Arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    std::vector<ContactOutcome> Remote() {
        std::lock_guard lock(mutex_);
        return remote_;
    }

private:
    std::filesystem::path folder_;
    std::string contestName_;
    testing_support::FakePlatform platform_;
    NetworkSettings settings_;
    Intake intake_;
    std::unique_ptr<StationLink> link_;
    std::mutex mutex_;
    LinkState state_;
    std::vector<ContactOutcome> remote_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
};

}  // namespace testing_support
