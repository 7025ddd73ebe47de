#pragma once
// What the program asks of the system's file chooser. The window system shows it
// (WindowSystem::ChooseFilesToOpen); the request only describes it.
#include <string>
#include <vector>

namespace os {

struct FileFilter {
  std::string description;  // single-byte program text, e.g. "All Files (*.*)"
  std::string patterns;     // ';'-separated wildcards, e.g. "*.mp1;*.mp2"
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileFilter> filters;
  int selectedFilter = 0;  // index into filters
  // Appended to a typed name that has none; a wildcard extension ("MP*") only tells the
  // chooser which files are meant and is never appended.
  std::string defaultExtension;
  std::string initialFolder;  // empty: the chooser's own choice
  bool multipleSelection = false;
};

}  // namespace os
