#include "stats_form.h"

#include <stdexcept>
#include <utility>

#include "date_time.h"
#include "stats_pictures.h"
#include "text.h"

namespace morvel {

namespace {

constexpr const char* kPointAtADot = "Point at a dot to name its contact.";
constexpr const char* kPointAtABar = "Point at a bar to read its hour.";

}  // namespace

TStatsForm::TStatsForm(std::function<contest::TDateTime()> utcNow)
    : BandGrid(*this, "BandGrid", kBandColumns), utcNow_(std::move(utcNow)) {
    SavePicture.onClick([this] { SavePictureClick(); });
    ContactMap.onPoint([this](double x, double y) { PointMap(x, y); });
    RateChart.onPoint([this](double x, double y) { PointChart(x, y); });
    Show({}, tarvex::TScoringBasis::sbNone, "", "", "");
}

void TStatsForm::Open(const std::vector<contest::LogRow>& rows, const tarvex::ContestRule& basis,
                      const std::string& contestFolder, const std::string& title,
                      const std::string& ownLocator) {
    Show(rows, basis, contestFolder, title, ownLocator);
    StatsForm.open();
}

void TStatsForm::Rebuild(const std::vector<contest::LogRow>& rows, const tarvex::ContestRule& basis,
                         const std::string& contestFolder, const std::string& title,
                         const std::string& ownLocator) {
    if (StatsForm.visible()) Show(rows, basis, contestFolder, title, ownLocator);
}

void TStatsForm::Show(const std::vector<contest::LogRow>& rows, const tarvex::ContestRule& basis,
                      const std::string& contestFolder, const std::string& title,
                      const std::string& ownLocator) {
    stats_ = ComputeContestStats(rows, basis, NowUnix());
    if (stats_.ownLocator.empty()) stats_.ownLocator = ownLocator;
    folder_ = contestFolder;
    title_ = title;

    ShowRates();
    RateBest.setCaption(std::to_string(stats_.best60));
    if (stats_.lastTime) {
        const auto clock = [](std::int64_t t) {
            return contest::FormatIsoDateTime(contest::UnixToDateTime(t)).substr(11, 5);
        };
        BestHour.setCaption(clock(stats_.best60First) + " - " + clock(stats_.best60Last) + " UTC");
    } else {
        BestHour.setCaption("");
    }
    BandGrid.setRows(BandTableRows(stats_), 1);
    marked_.reset();
    RateChart.setDrawing(RateChartDrawing(stats_));
    ContactMap.setDrawing(MapDrawing(stats_));
    MapNote.setCaption(OffMapNote(stats_));
    // What was pointed at may be gone or have moved.
    PointedContact.setCaption(stats_.map.empty() ? "" : kPointAtADot);
    PointedHour.setCaption(stats_.hours.empty() ? "" : kPointAtABar);
}

std::int64_t TStatsForm::NowUnix() const {
    return contest::DateTimeToUnix(utcNow_());
}

void TStatsForm::ClockTick() {
    if (!StatsForm.visible()) return;
    CountClockRates(stats_, NowUnix());
    ShowRates();
}

// The rates of the last 10 and 60 minutes by the clock; under them the last
// contact's time, and once the contest is over its rates in the log's time.
void TStatsForm::ShowRates() {
    Rate10.setCaption(std::to_string(stats_.last10));
    Rate60.setCaption(std::to_string(stats_.last60));
    if (!stats_.lastTime) {
        LogTime.setCaption("No contacts with a time yet");
        return;
    }
    const std::string last = "Log time " +
                             contest::FormatIsoDateTime(contest::UnixToDateTime(*stats_.lastTime)) +
                             " UTC";
    LogTime.setCaption(stats_.over() ? LogRateLine(stats_) : last);
}

// The contact last pointed at stays named and ringed until the pointer
// reaches another one, so that the name can be read below the map.
void TStatsForm::PointMap(double x, double y) {
    const auto point = MapPointAt(stats_, x, y);
    if (!point || point == marked_) return;
    marked_ = point;
    PointedContact.setCaption(DescribeMapPoint(stats_, *point));
    ContactMap.setDrawing(MapDrawing(stats_, marked_));
}

void TStatsForm::PointChart(double x, double y) {
    if (const auto hour = HourAt(stats_, x, y)) PointedHour.setCaption(DescribeHour(stats_, *hour));
}

void TStatsForm::SavePictureClick() {
    if (folder_.empty())
        throw std::runtime_error("Open a contest first: the picture is saved into its folder.");
    if (!WritePicture) throw std::runtime_error("This window cannot save pictures.");
    const std::string path =
        contest::WithTrailingSeparator(folder_) + contest::kStatisticsPictureName;
    WritePicture(path, StatisticsPicture(stats_, title_));
    PictureNote.setCaption("Saved " + path);
}

}  // namespace morvel
