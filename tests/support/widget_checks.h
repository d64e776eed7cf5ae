// Checks of a form file's widgets as a user sees them.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

namespace testing_support {

// The labels under root (those not hidden for good) whose text is wider
// than the label, each as "name: text": what the user would see cut off.
inline std::vector<std::string> CutLabels(const QWidget& root) {
    std::vector<std::string> cut;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isHidden() || label->text().isEmpty() || label->wordWrap()) continue;
        const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
        if (needed > label->contentsRect().width())
            cut.push_back(label->objectName().toStdString() + ": " + label->text().toStdString());
    }
    return cut;
}

}  // namespace testing_support
