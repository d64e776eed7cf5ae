// The bridge's form file against its view model: every control has its
// widget, and the binding carries changes both ways.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "bridge_window.h"
#include "fake_platform.h"
#include "fake_udp.h"
#include "ini_file.h"
#include "temp_dir.h"

namespace {

class BridgeWindow : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    tarvex::TForm1 form{platform, udp};
    tarvex::shell::BridgeWindow bridge{form, true};
    QWidget& window = bridge.window();
    Ui::Form1& ui = bridge.ui();
};

TEST_F(BridgeWindow, EveryControlBindsAndTheWindowHasItsFixedSize) {
    // The specified 625 x 400, and a strip below for the standing warnings.
    EXPECT_EQ(window.minimumSize(), QSize(625, 464));
    EXPECT_EQ(window.maximumSize(), QSize(625, 464));
    EXPECT_EQ(window.windowTitle(),
              "Tarvex : WSJT-X -> Pellix / Morvel Software Interface :  Havrel");
    EXPECT_EQ(ui.Edit3->text(), "2333");
    EXPECT_TRUE(ui.RadioGroup1Item0->isChecked());
    EXPECT_TRUE(ui.Button4->isHidden());
    EXPECT_TRUE(ui.DBGrid1->isHidden());
    EXPECT_FALSE(ui.CheckBox5->isEnabled());
}

TEST_F(BridgeWindow, ModelChangesReachTheWidgetsAndTypedTextReachesTheModel) {
    form.Edit13.set("VK3AB");
    EXPECT_EQ(ui.Edit13->text(), "VK3AB");
    form.Label2.setCaption("Contest");
    EXPECT_EQ(ui.Label2->text(), "Contest");
    form.Button4.setVisible(true);
    EXPECT_FALSE(ui.Button4->isHidden());

    // A typed frequency runs its handler at once.
    QTest::keyClicks(ui.Edit10, "144174");
    EXPECT_EQ(form.Edit10.text(), "144174");
    EXPECT_EQ(ui.Edit24->text(), "144");

    // A typed record runs the pipeline only when the edit is committed.
    QTest::keyClicks(ui.Edit7, "x");
    const std::string before = form.Edit7.text();
    EXPECT_NE(ui.Edit7->text().toStdString(), before);
    emit ui.Edit7->editingFinished();
    EXPECT_EQ(form.Edit7.text(), ui.Edit7->text().toStdString());

    // So does a typed port: no rebinding at every digit.
    ui.Edit3->clear();
    QTest::keyClicks(ui.Edit3, "3000");
    EXPECT_TRUE(udp.bound.empty());
    emit ui.Edit3->editingFinished();
    EXPECT_EQ(udp.bound, (std::vector<std::uint16_t>{3000}));

    ui.RadioGroup1Item2->click();
    EXPECT_EQ(form.RadioGroup1.itemIndex(), 2);
    EXPECT_EQ(form.ScoringBasis, tarvex::TScoringBasis::sbJM);

    // The timers run as the model says.
    auto* idle = window.findChild<QTimer*>("Timer2");
    ASSERT_NE(idle, nullptr);
    form.Timer2.stop();
    EXPECT_FALSE(idle->isActive());
    form.Timer2.start();
    EXPECT_TRUE(idle->isActive());
    EXPECT_EQ(idle->interval(), 100);
}

// The start-up puts the window at its saved place, and the first resize
// after it saves the window's place and size.
TEST_F(BridgeWindow, StartUpPlacesTheWindowAndTheFirstResizeSavesItsPlace) {
    { std::ofstream(dir.path() / "Tarvex.ini") << "[General]\r\nLeft=70\r\nTop=80\r\n"; }
    window.show();
    bridge.shell().Activate();  // no database: the start-up ends after saving the settings
    EXPECT_EQ(window.pos(), QPoint(70, 80));
    const contest::IniFile ini(dir.path() / "Tarvex.ini");
    EXPECT_EQ(ini.ReadString("General", "Left", ""), "70");
    EXPECT_EQ(ini.ReadString("General", "Width", ""), "625");
}

// The form file's radio captions are layout only: they must read as the
// contest rules' labels, item for item.
TEST_F(BridgeWindow, RadioCaptionsAreTheRulesLabels) {
    const std::vector<std::string>& labels = form.RadioGroup1.items();
    ASSERT_FALSE(labels.empty());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto* item = window.findChild<QRadioButton*>("RadioGroup1Item" + QString::number(i));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->text().toStdString(), labels[i]) << i;
    }
    EXPECT_EQ(window.findChild<QRadioButton*>("RadioGroup1Item" + QString::number(labels.size())),
              nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no display needed
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
