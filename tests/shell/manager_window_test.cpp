// The manager's form file against its view model: every control has its
// widget with the window's texts, and the bindings carry changes both ways.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>
#include <fstream>

#include "contest_fixture.h"
#include "contest_stats.h"
#include "date_time.h"
#include "fake_platform.h"
#include "ini_file.h"
#include "log_view.h"
#include "manager_window.h"
#include "picture_view.h"
#include "stats_fixture.h"
#include "stats_pictures.h"
#include "temp_dir.h"
#include "text.h"
#include "widget_checks.h"

namespace {

QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

class ManagerWindowTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    morvel::TForm1 form{platform};
    morvel::shell::ManagerWindow manager{form, true};
    Ui::Form1& ui = manager.ui();
};

TEST_F(ManagerWindowTest, EveryControlBindsWithTheWindowsTexts) {
    QWidget& window = manager.window();
    EXPECT_EQ(window.minimumSize(), QSize(640, 426));
    EXPECT_EQ(window.maximumSize(), QSize(640, 426));
    EXPECT_EQ(window.windowTitle(), "Morvel contest database  :  Havrel");
    EXPECT_EQ(window.toolTip(), "This software saves data from the Tarvex interface for WSJT-X.");
    EXPECT_EQ(Items(ui.ComboBox4), (QStringList{"John Moyle Field Day", "Remembrance Day",
                                                "Spr/Sum/Win VHF-UHF", "Anzac Day"}));
    EXPECT_EQ(Items(ui.ComboBox3),
              (QStringList{"All Band/All Mode", "Single band Single Operator",
                           "Multi-band Single Operator", "Multi-band Multi-Operator"}));
    EXPECT_EQ(Items(ui.ComboBox2), (QStringList{"Phone", "CW", "Digital", "Mixed"}));
    EXPECT_EQ(ui.ComboBox4->currentText(), "John Moyle Field Day");
    EXPECT_EQ(ui.ComboBox2->currentText(), "Digital");
    EXPECT_EQ(ui.Button3->text(), "Make new Contest");
    EXPECT_EQ(ui.Button2->toolTip(),
              "Cange the mode from initial setup to  logging view to contest reporting view");
    EXPECT_EQ(ui.Label22->text().toStdString(), morvel::LogViewHeading());
    EXPECT_TRUE(ui.Panel1->isHidden());
    EXPECT_TRUE(ui.Panel2->isHidden());
    EXPECT_TRUE(ui.Memo2->isHidden());
    EXPECT_TRUE(ui.CheckBox1->isChecked());
    EXPECT_FALSE(ui.CheckBox1->isEnabled());
    EXPECT_EQ(ui.Memo5->font().pixelSize(), 12);
}

// What the user sees: no label cut off, the counts and the clock shown but
// not typed into, and the panels of the two other views covering the setup
// view up to the window's edge.
TEST_F(ManagerWindowTest, LabelsWholeCountsReadOnlyPanelsCoverTheSetupView) {
    manager.window().show();
    manager.Activate();
    EXPECT_EQ(testing_support::CutLabels(manager.window()), std::vector<std::string>{});
    for (QLineEdit* box : {ui.Edit14, ui.Edit15, ui.Edit35, ui.Edit38}) {
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
        EXPECT_FALSE(box->focusPolicy() & Qt::TabFocus) << box->objectName().toStdString();
    }
    EXPECT_FALSE(ui.Edit5->isReadOnly());
    for (QWidget* panel : {ui.Panel1, ui.Panel2}) {
        EXPECT_EQ(panel->geometry().right(), manager.window().width() - 1);
        EXPECT_TRUE(panel->autoFillBackground());
    }
}

TEST_F(ManagerWindowTest, ModelAndWidgetsFollowEachOther) {
    manager.Activate();
    // The panels follow the view switching.
    ui.Button2->click();
    EXPECT_FALSE(ui.Panel2->isHidden());
    EXPECT_TRUE(ui.Panel1->isHidden());

    // A chosen list item and a typed callsign reach the model.
    ui.ComboBox4->setCurrentIndex(3);
    EXPECT_EQ(form.ComboBox4.text(), "Anzac Day");
    QTest::keyClicks(ui.ComboBox3->lineEdit(), "x");
    EXPECT_EQ(form.ComboBox3.text(), "All Band/All Modex");
    form.ComboBox4.set("Spring Sprint");
    EXPECT_EQ(ui.ComboBox4->currentText(), "Spring Sprint");
    QTest::keyClicks(ui.Edit1, "VK2XY");
    EXPECT_EQ(form.Edit1.text(), "VK2XY");

    // The button's caption and the log view follow the model.
    form.Button3.setCaption("Open contest");
    EXPECT_EQ(ui.Button3->text(), "Open contest");
    std::vector<std::string> lines(40, "line");
    lines.back() = "last";
    form.Memo5.setLines(lines);
    form.Memo5.ScrollToEnd();
    EXPECT_EQ(ui.Memo5->textCursor().block().text(), "last");

    // The soapbox takes no new line.
    QTest::keyClicks(ui.Memo3, "Fun");
    QTest::keyClick(ui.Memo3, Qt::Key_Return);
    QTest::keyClicks(ui.Memo3, " day");
    ASSERT_EQ(form.Memo3.lines().size(), 1u);
    EXPECT_EQ(form.Memo3.lines()[0], "Fun day");
}

TEST_F(ManagerWindowTest, FolderTreeSelectsTheModelsFolder) {
    manager.Activate();
    auto* folders = static_cast<QFileSystemModel*>(ui.DirectoryListBox1->model());
    EXPECT_EQ(form.DirectoryListBox1.folder(), dir.path().string());
    const QModelIndex contests =
        folders->index(QString::fromStdString((dir.path() / "Contests").string()));
    ASSERT_TRUE(contests.isValid());
    ui.DirectoryListBox1->setCurrentIndex(contests);
    EXPECT_EQ(form.DirectoryListBox1.folder(), (dir.path() / "Contests").string());

    form.DirectoryListBox1.select(dir.path().string());
    EXPECT_EQ(folders->filePath(ui.DirectoryListBox1->currentIndex()).toStdString(),
              dir.path().string());
}

// The window's place goes through the model both ways: the saved place
// at start-up, the user's moves into the settings, which its close saves.
TEST_F(ManagerWindowTest, PlaceFollowsTheWindowAndItsCloseSavesIt) {
    { std::ofstream(dir.path() / "Morvel.ini") << "[General]\r\nLeft=40\r\nTop=50\r\n"; }
    QWidget& window = manager.window();
    window.show();
    manager.Activate();
    EXPECT_EQ(window.pos(), QPoint(40, 50));
    window.move(90, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Config.Left == 90; }));
    window.close();
    const contest::IniFile ini(dir.path() / "Morvel.ini");
    EXPECT_EQ(ini.ReadString("General", "Left", ""), "90");
    EXPECT_EQ(ini.ReadString("General", "Top", ""), "100");
}

// The statistics window opens from the logging view on the contest's log,
// shows the log view's totals, names the contact under the pointer, saves
// its picture into the contest folder and closes with the manager.
TEST_F(ManagerWindowTest, StatisticsWindowShowsTheLogAndSavesItsPicture) {
    const std::filesystem::path folder = dir.path() / "Contests" / "Winter";
    std::filesystem::create_directories(folder);
    testing_support::MakeContest(folder / "Pellix.db3", "Spr/Sum/Win VHF-UHF");
    testing_support::StoreRows(folder / "Pellix.db3", testing_support::StatsFixture());
    platform.utc = contest::EncodeDate(2024, 6, 15) + contest::EncodeTime(3, 10, 0);
    manager.window().show();
    manager.Activate();
    form.DirectoryListBox1.select(folder.string());
    ui.Button3->click();
    ASSERT_EQ(ui.Edit14->text(), "7");

    QWidget& stats = manager.statsWindow();
    Ui::StatsForm& sui = manager.statsUi();
    EXPECT_FALSE(stats.isVisible());
    ui.Button10->click();
    ASSERT_TRUE(stats.isVisible());
    EXPECT_EQ(stats.windowTitle(), "Contest statistics");

    // The rates and the table, whose total row is the log view's counts.
    // The rates by the clock, five minutes after the last contact.
    EXPECT_EQ(sui.Rate10->text(), "1");
    EXPECT_EQ(sui.Rate60->text(), "3");
    EXPECT_EQ(sui.LogTime->text(), "Log time 2024-06-15 03:05:00 UTC");
    EXPECT_EQ(sui.RateBest->text(), "4");
    QTableWidget* table = sui.BandGrid;
    ASSERT_EQ(table->rowCount(), 5);
    QStringList total;
    for (int c = 0; c < table->columnCount(); ++c) total << table->item(4, c)->text();
    EXPECT_EQ(total, (QStringList{"Total", "7", "21", "1", "VK5EE", "PF95", "840"}));
    EXPECT_EQ(total[1], ui.Edit14->text());
    EXPECT_EQ(total[2], ui.Edit15->text());
    EXPECT_TRUE(table->item(4, 0)->font().bold());
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), "Re-works");
    EXPECT_EQ(sui.MapNote->text(), "1 contact without a locator is not on the map.");

    // The pointer over VK5EE's dot names the contact.
    const morvel::Point vk5ee = morvel::MapPosition(morvel::MapScaleFor(840), 840, 250);
    QTest::mouseMove(sui.ContactMap, sui.ContactMap->toWidget(vk5ee.x, vk5ee.y).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sui.PointedContact->text().startsWith("VK5EE"); }))
        << sui.PointedContact->text().toStdString();

    // The picture: the chart and table on the left, the map on the right,
    // VK5EE's dot painted in the colour of 2 m.
    sui.SavePicture->click();
    const QImage picture(QString::fromStdString((folder / "Statistics.png").string()));
    ASSERT_FALSE(picture.isNull());
    const contest::Drawing expected =
        morvel::StatisticsPicture(form.Statistics.stats(), "VK2XY  Spr/Sum/Win VHF-UHF");
    EXPECT_EQ(picture.size(), QSize(static_cast<int>(expected.width),
                                    static_cast<int>(std::ceil(expected.height))));
    const QColor dot =
        picture.pixelColor(static_cast<int>(620 + vk5ee.x), static_cast<int>(36 + vk5ee.y));
    const contest::Rgb twoMetres = morvel::BandColour("2 m");
    EXPECT_EQ(dot, QColor(twoMetres.r, twoMetres.g, twoMetres.b));
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_TRUE(sui.PictureNote->text().endsWith("Statistics.png"));

    // Closed by the user, opened again by the button; it closes with the manager.
    stats.close();
    EXPECT_FALSE(form.Statistics.StatsForm.visible());
    ui.Button10->click();
    EXPECT_TRUE(stats.isVisible());
    manager.window().close();
    EXPECT_FALSE(stats.isVisible());
}

// Legend texts are painted no wider than their slots, in the window's own
// font and in a font far wider than the layout's estimate, so none runs into
// the next entry or a title; a text without a slot keeps its size.
TEST_F(ManagerWindowTest, LegendTextsArePaintedWithinTheirSlots) {
    const morvel::ContestStats stats =
        morvel::ComputeContestStats(testing_support::StatsFixture(), testing_support::kStatsBasis);
    QFont wide = manager.statsWindow().font();
    wide.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    int legends = 0;
    for (const QFont& base : {manager.statsWindow().font(), wide})
        for (const contest::Drawing& d :
             {morvel::RateChartDrawing(stats), morvel::MapDrawing(stats),
              morvel::StatisticsPicture(stats, "VK2XY  Winter VHF")})
            for (const contest::Shape& s : d.shapes) {
                if (s.type != contest::Shape::Type::Text || s.fit <= 0) continue;
                ++legends;
                const QFont font = contest::shell::TextFont(base, s);
                EXPECT_LE(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(s.text)),
                          s.fit)
                    << s.text;
            }
    EXPECT_EQ(legends, 2 * 4 * 4);  // two fonts, four legends (two in the picture), four bands

    contest::Shape title = contest::Shape::Label(0, 0, "Contacts per UTC hour", {}, 15);
    EXPECT_EQ(contest::shell::TextFont(wide, title).pixelSize(), 15);
    title.fit = 60;
    EXPECT_LT(contest::shell::TextFont(wide, title).pixelSize(), 15);
}

// The log view reads as a table on screen: the heading in the lines' font,
// each of its characters over the lines' character of the same column, and
// neither the heading nor the longest usual line cut.
TEST_F(ManagerWindowTest, LogHeadingStandsOverTheLinesColumns) {
    contest::LogRow row;
    row.timeText = "2024-06-15 01:02:03";
    row.Freq = "10368100";
    row.Mode = "DIG";
    row.callSign = "VK2XYZ/QRP";
    row.rptSent = row.rptRcvd = "-10";
    row.nmbSent = row.nmbRcvd = "0123";
    row.WLctr = "QF22LC";
    row.Heading = "19999/45";
    row.Points = "1114";
    const std::string line = morvel::LogViewLine(row);
    form.Memo5.setLines({line});
    manager.window().show();
    form.Panel2.setVisible(true);

    EXPECT_EQ(ui.Label22->font().family(), ui.Memo5->font().family());
    EXPECT_EQ(ui.Label22->font().pixelSize(), ui.Memo5->font().pixelSize());
    EXPECT_TRUE(QFontInfo(ui.Memo5->font()).fixedPitch())
        << QFontInfo(ui.Memo5->font()).family().toStdString();

    const QString heading = ui.Label22->text();
    const QFontMetricsF metrics(ui.Label22->font());
    const QTextBlock block = ui.Memo5->document()->firstBlock();
    for (int column = 0; column < heading.size(); ++column) {
        if (heading[column] == ' ' || (column > 0 && heading[column - 1] != ' ')) continue;
        const double headingX = ui.Label22->x() + ui.Label22->contentsRect().left() +
                                metrics.horizontalAdvance(heading.left(column));
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + column);
        const int lineX =
            ui.Memo5->viewport()->mapTo(ui.Panel2, ui.Memo5->cursorRect(cursor).topLeft()).x();
        EXPECT_NEAR(headingX, lineX, 1.0)
            << "column " << column << " under \"" << heading.mid(column, 4).toStdString() << "\"";
    }
    EXPECT_LE(metrics.horizontalAdvance(heading), ui.Label22->contentsRect().width());
    const double textWidth =
        ui.Memo5->viewport()->width() - 2 * ui.Memo5->document()->documentMargin();
    EXPECT_LE(QFontMetricsF(ui.Memo5->font()).horizontalAdvance(QString::fromStdString(line)),
              textWidth)
        << line;
}

// Delete puts its question in a message box that does not block; No there
// leaves the contest, Yes deletes it.
TEST_F(ManagerWindowTest, DeleteAsksInAMessageBoxAndNoKeepsTheContest) {
    const std::filesystem::path db = dir.path() / "Contests" / "Spring" / "Pellix.db3";
    std::filesystem::create_directories(db.parent_path());
    testing_support::MakeContest(db, "Spring Sprint");
    { std::ofstream(dir.path() / "Morvel.ini") << "[General]\r\nPellix_DB=" << db.string(); }
    morvel::TForm1 windowed{platform};
    morvel::shell::ManagerWindow shown{windowed, false};  // message boxes, not standard output
    shown.Activate();

    auto answer = [&](QMessageBox::StandardButton button) {
        shown.ui().Button9->click();
        QMessageBox* box = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            box = shown.window().findChild<QMessageBox*>();
            return box && box->isVisible();
        }));
        if (!box) return std::string();
        const std::string text = box->text().toStdString();
        box->button(button)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.window().findChild<QMessageBox*>(); }));
        return text;
    };
    const std::string question = answer(QMessageBox::No);
    EXPECT_TRUE(contest::StartsWith(
        question,
        "Delete the contest \"Spring Sprint\" in the folder " + db.parent_path().string() + "?"))
        << question;
    EXPECT_TRUE(std::filesystem::exists(db));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Morvel.ini"));

    // Yes deletes it, and a box of its own says what was done.
    shown.ui().Button9->click();
    QMessageBox* question2 = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        question2 = shown.window().findChild<QMessageBox*>();
        return question2 && question2->isVisible();
    }));
    question2->button(QMessageBox::Yes)->click();
    EXPECT_FALSE(std::filesystem::exists(db));
    EXPECT_TRUE(std::filesystem::exists(db.parent_path() / "Pellix.old"));
    QMessageBox* told = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (QMessageBox* box : shown.window().findChildren<QMessageBox*>())
            if (box->isVisible() && box->icon() == QMessageBox::Information) told = box;
        return told != nullptr;
    }));
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->text().startsWith("The contest \"Spring Sprint\" is deleted"))
        << told->text().toStdString();
    // The box stands beside the window, not over it.
    const QRect window = shown.window().frameGeometry(), box = told->frameGeometry();
    EXPECT_FALSE(window.intersects(box))
        << "box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
        << ", window at " << window.x() << "," << window.y() << " " << window.width() << "x"
        << window.height();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no display needed
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // a test closes its window
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
