// The Qt shell's binder against the contract that both shells keep, case by
// case from the shared table (binder_contract.h), on the shared form file.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include "binder_contract.h"
#include "form_binder.h"
#include "ui_binder_contract.h"

namespace {

// The Qt shell's widgets, as the contract's probe reads and works them.
class QtProbe : public testing_support::ShellProbe {
public:
    explicit QtProbe(QWidget& root) : root_(root) {}

    QWidget* widget(const std::string& name) {
        auto* w = root_.findChild<QWidget*>(QString::fromStdString(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::string Text(const std::string& name) override {
        QWidget* w = widget(name);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->toPlainText().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
        ADD_FAILURE() << name << " holds no text";
        return {};
    }
    bool Checked(const std::string& name) override {
        return qobject_cast<QAbstractButton*>(widget(name))->isChecked();
    }
    bool Shown(const std::string& name) override { return !widget(name)->isHidden(); }
    bool Enabled(const std::string& name) override { return widget(name)->isEnabled(); }
    bool Red(const std::string& name) override {
        // The label as painted: some of its text in the warning red.
        auto* label = qobject_cast<QLabel*>(widget(name));
        label->ensurePolished();
        const QImage image = label->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 60 && c.blue() < 60) return true;
            }
        return false;
    }
    int PaintedLines(const std::string& name) override {
        const QImage image = widget(name)->grab().toImage();
        return testing_support::InkBands(image.width(), image.height(), [&](int x, int y) {
            return image.pixelColor(x, y).lightness() < 128;
        });
    }
    contest::Rgb Lit(const std::string& name) override {
        const QImage image = widget(name)->grab().toImage();
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                static_cast<std::uint8_t>(c.blue())};
    }
    std::vector<std::vector<std::string>> Cells(const std::string& name) override {
        auto* table = qobject_cast<QTableWidget*>(widget(name));
        std::vector<std::vector<std::string>> cells;
        for (int r = 0; r < table->rowCount(); ++r) {
            auto& row = cells.emplace_back();
            for (int c = 0; c < table->columnCount(); ++c)
                row.push_back(table->item(r, c) ? table->item(r, c)->text().toStdString() : "");
        }
        return cells;
    }
    Area Place(const std::string& name) override {
        const QRect r = widget(name)->geometry();
        return {r.x(), r.y(), r.width(), r.height()};
    }
    bool Whole(const std::string& name) override {
        auto* label = qobject_cast<QLabel*>(widget(name));
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        return needed <= label->height() &&
               (label->wordWrap() || label->sizeHint().width() <= label->width());
    }
    void Type(const std::string& name, const std::string& text) override {
        QWidget* w = widget(name);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->end(false);  // the caret at the end
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(w, QString::fromStdString(text));
    }
    void PressEnter(const std::string& name) override {
        QTest::keyClick(widget(name), Qt::Key_Return);
    }
    void Click(const std::string& name) override {
        qobject_cast<QAbstractButton*>(widget(name))->click();
    }

private:
    QWidget& root_;
};

class QtBinder : public ::testing::TestWithParam<testing_support::BinderCase> {};

TEST_P(QtBinder, KeepsTheContract) {
    testing_support::ContractForm form;
    QWidget root;
    Ui::ContractForm ui;
    ui.setupUi(&root);
    new contest::shell::FormBinder(form, &root, "Contract", true);
    QtProbe probe(root);
    testing_support::RunBinderCase(GetParam(), form, probe);
}

TEST(QtBinderStack, LabelsStackedUpwardShowWholeTexts) {
    testing_support::ContractForm form;
    QWidget root;
    Ui::ContractForm ui;
    ui.setupUi(&root);
    new contest::shell::FormBinder(form, &root, "Contract", true);
    QtProbe probe(root);
    testing_support::CheckUpwardStack(form, probe);
}

INSTANTIATE_TEST_SUITE_P(Contract, QtBinder, ::testing::ValuesIn(testing_support::BinderCases()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
