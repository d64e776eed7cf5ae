// The manager program on Windows: its window and its message loop.
#include <windows.h>

#include <functional>
#include <utility>

#include "console.h"
#include "form_window.h"
#include "manager_form.h"
#include "manager_layout.h"
#include "picture_file.h"
#include "stats_layout.h"

int main() {
    std::vector<std::string> parameters = contest::win32::CommandLineParameters();
    const bool headless = contest::win32::TakeHeadlessSwitch(parameters);
    if (headless) contest::win32::UseConsole();
    contest::SystemPlatform platform;
    morvel::TForm1 form(platform);
    contest::win32::FormWindow shell(form, contest::win32::kManagerForm, "Morvel", headless);
    // The statistics window, opened by the manager's own window.
    form.Statistics.WritePicture = &contest::win32::SaveDrawingPng;
    contest::win32::FormWindow stats(form.Statistics, contest::win32::kStatsForm, "Morvel",
                                     headless, shell.handle());
    // The log reader's outcomes reach the form on the window's thread.
    form.Post = [&shell](std::function<void()> task) { shell.Post(std::move(task)); };
    form.StartLogReader();
    shell.Show();
    const int status = shell.Run();
    form.StopLogReader();  // before the windows its outcomes go to
    return status;
}
