// The per-user folder that holds the application's own files (settings, size cache, statistics
// cache): "$XDG_DATA_HOME/Harbory", or "~/.local/share/Harbory" when XDG_DATA_HOME is unset,
// empty or not absolute. The folders are created on every lookup; the file itself is not.
//
// Reads the environment at each call; any thread may call it, but not while another thread
// changes the environment.
#pragma once

#include <filesystem>
#include <string_view>

namespace harbory::SupportFolder {

inline constexpr std::string_view folderName = "Harbory";

// The location of `fileName` inside the support folder, after creating the folder (and its
// parents) when missing. Throws PlatformError when no home folder is known or a folder cannot
// be created; callers decide the fallback.
std::filesystem::path file(std::string_view fileName);

} // namespace harbory::SupportFolder
