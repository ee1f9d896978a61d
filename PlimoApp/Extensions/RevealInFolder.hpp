// Shows a file in the desktop's file manager: selected in its folder through the
// file manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems), or,
// where none answers, its folder opened by the desktop. No command line is ever
// built. GUI thread only.
#pragma once

#include <filesystem>

namespace plimo::app {

void revealInFolder(const std::filesystem::path& path);

}  // namespace plimo::app
