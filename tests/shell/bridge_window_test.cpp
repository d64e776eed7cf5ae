// The bridge's form file against its view model: every control has its
// widget, and the binding carries changes both ways.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <fstream>

#include "bridge_window.h"
#include "fake_platform.h"
#include "fake_udp.h"
#include "ini_file.h"
#include "temp_dir.h"
#include "text.h"
#include "udp_endpoints.h"
#include "widget_checks.h"
#include "wsjtx_datagram.h"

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
    EXPECT_EQ(
        window.minimumSize(),
        QSize(625, 700));  // grown for the not-logged list, the status line and the heard list
    EXPECT_EQ(window.maximumSize(), QSize(625, 700));
    EXPECT_EQ(window.windowTitle(),
              "Tarvex : WSJT-X -> Pellix / Morvel Software Interface :  Havrel");
    EXPECT_EQ(ui.Edit3->text(), "2333");
    EXPECT_TRUE(ui.RadioGroup1Item0->isChecked());
    EXPECT_TRUE(ui.Button4->isHidden());
    EXPECT_TRUE(ui.DBGrid1->isHidden());
    EXPECT_FALSE(ui.CheckBox5->isEnabled());
}

// The status block at the window's default size: each part whole, wrapped,
// the block at the window's foot growing upward, clear of the buttons above
// it, with the longest texts the parts take together.
TEST_F(BridgeWindow, StatusTextsShowWholeAtTheDefaultSize) {
    const std::string taken =
        "Not listening on port 2333: Address already in use (another program, perhaps a second "
        "Tarvex, listens on this port; the bridge does not share it)";
    form.StatusLine.setCaption(taken);
    form.StatusContact.setCaption(
        "14:48 VK5LGT/P 70 cm FT8: logged, 0 points (no locator, so no distance), #1834\n"
        "'RR73' is no locator: the contact is logged without one");
    form.StatusWaiting.setCaption(
        "7 contacts not yet in the database (database is locked): VK3ABC 0412, VK4DEF 0415, "
        "VK5GHI 0416, VK2JKL 0417, ZL1MNO 0418, ...");
    int top = window.height();
    for (QLabel* part : {ui.StatusLine, ui.StatusContact, ui.StatusWaiting}) {
        const int needed = part->heightForWidth(part->width());
        EXPECT_TRUE(part->wordWrap()) << part->objectName().toStdString();
        EXPECT_LE(needed, part->height()) << part->objectName().toStdString();
        EXPECT_LE(part->geometry().bottom() + 1, window.height());
        top = std::min(top, part->y());
    }
    EXPECT_EQ(ui.StatusLine->text().toStdString(), taken);
    EXPECT_EQ(ui.StatusWaiting->geometry().bottom() + 1, 696);  // the block's foot
    EXPECT_GE(top, ui.Button3->geometry().bottom() + 1) << "over the buttons";

    // At the first start only the listener speaks: it stands at the foot.
    form.StatusContact.setCaption("");
    form.StatusWaiting.setCaption("");
    EXPECT_EQ(ui.StatusLine->geometry().bottom() + 1, 696);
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

// What the user sees: no label cut off, and the entry count and the clock
// neither typed into nor taking the focus when the window opens.
TEST_F(BridgeWindow, LabelsWholeAndDisplayBoxesReadOnly) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(testing_support::CutLabels(window), std::vector<std::string>{});
    for (QLineEdit* box : {ui.Edit35, ui.Edit38}) {
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
        EXPECT_FALSE(box->hasFocus()) << box->objectName().toStdString();
    }
    // The model's read-only adds to the form's: the contest box while a
    // contest is open, the display boxes always.
    form.Edit2.setReadOnly(true);
    EXPECT_TRUE(ui.Edit2->isReadOnly());
    form.Edit2.setReadOnly(false);
    EXPECT_FALSE(ui.Edit2->isReadOnly());
    form.Edit35.set("12");
    EXPECT_TRUE(ui.Edit35->isReadOnly());
}

// The status line shows the model's text in full, in red while it warns;
// the lights are lamps: filled with their colour inside a dark rim.
TEST_F(BridgeWindow, StatusLineAndLamps) {
    form.Status.listener = {false, "2333", "127.0.0.1 and ::1", "Address already in use"};
    tarvex::ContactFacts contact;
    contact.time = "14:48";
    contact.callSign = "VK5LGT";
    contact.band = "40 m";
    contact.mode = "FT8";
    contact.points = 1;
    contact.entry = "18";
    form.Status.lastContact = contact;
    form.Status.waiting = 2;
    form.ShowStatusLine();
    window.show();
    // Each part whole in its own label, none past the window's foot.
    const QString joined =
        ui.StatusLine->text() + "\n" + ui.StatusContact->text() + "\n" + ui.StatusWaiting->text();
    EXPECT_EQ(joined.toStdString(), form.StatusBlockText());
    for (QLabel* label : {ui.StatusLine, ui.StatusContact, ui.StatusWaiting}) {
        EXPECT_FALSE(label->text().isEmpty());
        const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QSize needed = QFontMetrics(label->font())
                                 .boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                               flags, label->text())
                                 .size();
        EXPECT_LE(needed.width(), label->contentsRect().width()) << label->text().toStdString();
        EXPECT_LE(needed.height(), label->contentsRect().height()) << label->text().toStdString();
        EXPECT_LE(label->geometry().bottom(), window.height() - 1);
    }
    EXPECT_TRUE(ui.StatusLine->styleSheet().contains("#c00000"));     // not listening: red
    EXPECT_TRUE(ui.StatusContact->styleSheet().contains("#1a7f1a"));  // logged: green
    EXPECT_TRUE(ui.StatusWaiting->styleSheet().contains("#c00000"));  // waiting: red

    form.Status.listener.listening = true;
    form.Status.waiting = 0;
    form.ShowStatusLine();
    EXPECT_TRUE(ui.StatusLine->styleSheet().isEmpty());
    EXPECT_TRUE(ui.StatusWaiting->text().isEmpty());

    // The middle of the lamp and of its left rim, lit and unlit.
    auto lamp = [&](contest::Colour colour) {
        form.Shape1.setColour(colour);
        const QImage image = ui.Shape1->grab().toImage();
        return std::pair{image.pixelColor(image.width() / 2, image.height() / 2),
                         image.pixelColor(0, image.height() / 2)};
    };
    const auto [red, redRim] = lamp(contest::Colour::Red);
    EXPECT_GT(red.red(), 200) << red.name().toStdString();
    EXPECT_LT(red.green(), 60) << red.name().toStdString();
    EXPECT_LT(redRim.lightness(), 80) << redRim.name().toStdString();
    const auto [off, offRim] = lamp(contest::Colour::White);
    EXPECT_LT(off.lightness(), 200) << off.name().toStdString();  // no white face
    EXPECT_LT(offRim.lightness(), 80) << offRim.name().toStdString();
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

// The recovery panel lies over the window until it is closed; the model's
// file request opens a file dialog that does not block, and the file chosen
// there reaches the model.
TEST_F(BridgeWindow, RecoveryPanelAndItsFileDialog) {
    EXPECT_TRUE(ui.Panel1->isHidden());
    std::vector<std::string> errors;
    form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
    platform.wsjtxLog = dir.path() / "wsjtx_log.adi";
    window.show();
    ui.Button20->click();  // no contest is open: the panel says there is no file yet
    EXPECT_TRUE(ui.Panel1->isVisible());
    EXPECT_EQ(ui.Edit40->text().toStdString(), platform.wsjtxLog.string());
    EXPECT_TRUE(ui.Memo4->toPlainText().startsWith("There is no file "));
    EXPECT_FALSE(ui.Button23->isEnabled());

    ui.Button21->click();  // returns: the dialog runs in the program's own event loop
    auto* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "WSJT-X's log");
    { std::ofstream(platform.wsjtxLog) << "WSJT-X ADIF Export<eoh>\n"; }
    emit dialog->fileSelected(QString::fromStdString(platform.wsjtxLog.string()));
    // The file is there now, but no contest is open to recover into.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contest::StartsWith(errors[0], "No contest database is open")) << errors[0];
    dialog->close();

    ui.Button24->click();
    EXPECT_TRUE(ui.Panel1->isHidden());
}

// A WSJT-X message as WSJT-X builds it: Qt's data stream of the version its
// schema 3 names, the magic number, schema, type, id, then the fields.
QByteArray StreamedMessage(quint32 type, const std::function<void(QDataStream&)>& fields) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_4);
    out << quint32(0xadbccbda) << quint32(3) << type << QByteArray("WSJT-X");
    fields(out);
    return message;
}

// Datagrams from a real socket through the bridge's endpoints to the window:
// WSJT-X's binary messages as Qt streams them, and a stray datagram whose
// report names the port it came from.
TEST_F(BridgeWindow, WsjtxMessagesFromTheNetworkReachTheWindow) {
    std::vector<std::string> errors;
    form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
    // The receiver thread's reads, handed to the window's thread one by one.
    tarvex::shell::UdpEndpoints endpoints(
        [&](std::vector<tarvex::shell::ListenSocket::Read> reads) {
            for (auto& read : reads)
                QMetaObject::invokeMethod(
                    &window,
                    [&, read] {
                        form.guard([&] { form.IdUDPServer1UDPRead(read.bytes, read.senderPort); });
                    },
                    Qt::QueuedConnection);
        });
    quint16 port = 0;
    for (quint16 p = 24000 + static_cast<quint16>(getpid() % 4000); port == 0; ++p) try {
            endpoints.BindListener(p);
            port = p;
        } catch (const std::exception&) {
        }
    QUdpSocket wsjtx;
    ASSERT_TRUE(wsjtx.bind(QHostAddress::LocalHost, 0));
    const auto deliver = [&](const QByteArray& bytes, const std::function<bool()>& done) {
        wsjtx.writeDatagram(bytes, QHostAddress::LocalHost, port);
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000) QTest::qWait(10);
        return done();
    };

    const std::string record =
        "<call:6>VK2XYZ <gridsquare:4>QF56 <mode:4>MFSK <submode:4>FST4 <rst_sent:3>-20 "
        "<rst_rcvd:3>-18 <qso_date:8>20240427 <time_on:6>113000 <qso_date_off:8>20240427 "
        "<time_off:6>113200 <band:4>630m <freq:8>0.475700 <station_callsign:5>VK2XY "
        "<my_gridsquare:6>QF56OD";
    const QByteArray logged = StreamedMessage(12, [&](QDataStream& out) {
        out << (QByteArray("\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n") +
                QByteArray::fromStdString(record) + " <EOR>");
    });
    // The library tests' hand-made message is the same, byte for byte.
    EXPECT_EQ(logged.toStdString(), testing_support::WsjtxLoggedAdif(record));

    const QByteArray heartbeat = StreamedMessage(0, [](QDataStream& out) {
        out << quint32(3) << QByteArray("2.6.1") << QByteArray("abc123");
    });
    EXPECT_EQ(heartbeat.toStdString(), testing_support::WsjtxHeartbeat());
    // Arrival order is kept: once the contact has come through, the
    // heartbeat before it has been passed over.
    wsjtx.writeDatagram(heartbeat, QHostAddress::LocalHost, port);
    ASSERT_TRUE(deliver(logged, [&] { return !ui.Memo3->toPlainText().isEmpty(); }));
    EXPECT_TRUE(errors.empty());  // a contact not logged is listed, not boxed
    EXPECT_EQ(contest::SplitLines(testing_support::ReadFile(dir.path() / "udp_log.txt")).size(),
              1u);
    EXPECT_EQ(ui.Edit13->text(), "VK2XYZ");
    EXPECT_EQ(ui.Memo3->toPlainText().toStdString(),
              "2024-04-27 11:32:00 VK2XYZ 0.4757 MHz FST4: 630 m is outside the band plan; not "
              "logged");
    ui.Button19->click();
    EXPECT_EQ(ui.Memo3->toPlainText(), "");

    errors.clear();
    ASSERT_TRUE(deliver("hello there", [&] { return !errors.empty(); }));
    EXPECT_TRUE(contest::Contains(errors[0], "from port " + std::to_string(wsjtx.localPort())))
        << errors[0];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no display needed
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
