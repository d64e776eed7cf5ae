// The statistics window as a view model: the rates, the band table, the
// hour chart and the map of the log view's contacts, what the pointer rests
// on, and the picture saved into the contest folder.
// Works with: ComputeContestStats and the drawings of stats_pictures.h, the
// manager's window (manager_form.h), which opens it and hands it the rows
// of each rebuilt log view, and a shell, which binds it by name and writes
// the picture file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contest_stats.h"
#include "date_time.h"
#include "log_row.h"
#include "submission_archive.h"
#include "view_model.h"

namespace morvel {

class TStatsForm : public contest::FormModel {
public:
    // utcNow: the UTC clock the rates are counted by.
    explicit TStatsForm(std::function<contest::TDateTime()> utcNow);

    // Shows the window with the figures of the rows (the contacts of the log
    // view, re-works judged by the contest's basis) and brings it to the front. The picture is
    // saved into the contest folder under the title; the map is centred on the locator that most
    // rows give as the station's own, else on ownLocator.
    void Open(const std::vector<contest::LogRow>& rows, const tarvex::ContestRule& basis,
              const std::string& contestFolder, const std::string& title,
              const std::string& ownLocator = "");
    // New figures while the window is open; nothing while it is closed.
    void Rebuild(const std::vector<contest::LogRow>& rows, const tarvex::ContestRule& basis,
                 const std::string& contestFolder, const std::string& title,
                 const std::string& ownLocator = "");
    void Close() { StatsForm.close(); }
    // The clock's tick: the rates by the clock counted again while it is open.
    void ClockTick();

    void SavePictureClick();
    // By the shell: writes a drawing as a PNG file of its size in pixels;
    // throws, with the text the user sees, when the file cannot be written.
    std::function<void(const std::string& path, const contest::Drawing& drawing)> WritePicture;

    const ContestStats& stats() const { return stats_; }

    contest::Window StatsForm{*this, "StatsForm", contest::Window::Role::Opened};
    contest::Label Rate10{*this, "Rate10", "0"};      // last 10 minutes
    contest::Label Rate60{*this, "Rate60", "0"};      // last 60 minutes
    contest::Label RateBest{*this, "RateBest", "0"};  // best 60 minutes
    contest::Label BestHour{*this, "BestHour", ""};   // when the best 60 minutes were
    contest::Label LogTime{*this, "LogTime", ""};  // the last contact's time, its rates once over
    contest::Picture RateChart{*this, "RateChart"};
    contest::Label PointedHour{*this, "PointedHour", ""};
    contest::Grid BandGrid;
    contest::Picture ContactMap{*this, "ContactMap"};
    contest::Label PointedContact{*this, "PointedContact", ""};
    contest::Label MapNote{*this, "MapNote", ""};
    contest::Button SavePicture{*this, "SavePicture"};
    contest::Label PictureNote{*this, "PictureNote", ""};

private:
    void Show(const std::vector<contest::LogRow>& rows, const tarvex::ContestRule& basis,
              const std::string& contestFolder, const std::string& title,
              const std::string& ownLocator);
    void ShowRates();
    std::int64_t NowUnix() const;
    void PointMap(double x, double y);
    void PointChart(double x, double y);

    std::function<contest::TDateTime()> utcNow_;
    ContestStats stats_;
    std::optional<std::size_t> marked_;  // the map point last pointed at
    std::string folder_;
    std::string title_;
};

}  // namespace morvel
