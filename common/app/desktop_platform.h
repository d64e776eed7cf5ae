// The platform of the window programs: the system's, with folders opened
// by the desktop's file manager.
// Works with: contest::SystemPlatform (common/platform.h).
#pragma once

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform.h"

namespace contest::shell {

class DesktopPlatform : public SystemPlatform {
public:
    void OpenFolder(const std::filesystem::path& folder) override {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    }
};

}  // namespace contest::shell
