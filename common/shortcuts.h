// Finding the companion application's and the bridge's program folders
// through their start-menu shortcuts.
// Works with: the platform seam, which says where the shortcuts lie.
#pragma once

#include <filesystem>
#include <string>

#include "platform.h"

namespace contest {

// The target path of a shortcut, or the empty text when the shortcut is
// missing, unreadable or leads to nothing that exists. A ".lnk" file is a
// Windows shell link, resolved by the platform. On Linux a shortcut is
// a desktop entry or a symbolic link. A desktop entry's target is its
// program in the folder named by "Path=" when it has one, else the program
// of its "Exec=" line; a link's target is what it points at.
std::string ResolveShortcut(const std::filesystem::path& shortcut);

// The folder of the companion's shortcut target, ending in a separator, or
// empty. The caller keeps it as the companion folder.
std::string FindCompanionFolder(Platform& platform);

// The folder of the bridge's shortcut target, ending in a separator, or empty.
std::string FindBridgeFolder(Platform& platform);

}  // namespace contest
