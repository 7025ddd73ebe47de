#pragma once
// The music page of the settings sheet (dialog "Mp3player").
#include "music/config/MusicConfig.h"
#include "platform/dialog/Dialog.h"
#include "platform/os/WindowSystem.h"

namespace music {

class MusicConfigPage {
 public:
  // files: the window system whose file chooser "Add Files" shows.
  MusicConfigPage(MusicConfig& config, dialog::DialogHost& host, os::WindowSystem& files);

  intptr_t operator()(dialog::Dialog& page, const dialog::Message& message);
  dialog::Procedure Procedure() {
    return [this](dialog::Dialog& d, const dialog::Message& m) { return (*this)(d, m); };
  }

  void Fill(dialog::Dialog& page) const;
  void Read(const dialog::Dialog& page);

 private:
  void ShowEditedList(dialog::Dialog& page) const;
  StringList& EditedList() { return editingDirectories_ ? config_.directories : config_.files; }
  int EditedControl() const;

  MusicConfig& config_;
  dialog::DialogHost& host_;
  os::WindowSystem& files_;
  bool editingDirectories_ = false;
};

}  // namespace music
