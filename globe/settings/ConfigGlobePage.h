#pragma once
// The globe page of the settings sheet (dialog 143) and its "Theme Name" dialog (146).
#include <functional>

#include "globe/settings/ConfigGlobe.h"
#include "platform/dialog/Dialog.h"

namespace globe {

class ConfigGlobePage {
 public:
  // displaySettings opens the screensaver's display settings dialog (button 1034); unset, the
  // button does nothing.
  ConfigGlobePage(ConfigGlobe& config, dialog::DialogHost& host,
                  std::function<void(dialog::WindowHandle owner)> displaySettings = {});

  // The page's dialog procedure.
  intptr_t operator()(dialog::Dialog& page, const dialog::Message& message);
  dialog::Procedure Procedure() {
    return [this](dialog::Dialog& d, const dialog::Message& m) { return (*this)(d, m); };
  }

  // Fills every control from the main record and the theme list.
  void Fill(dialog::Dialog& page) const;
  // Reads the controls back into the main record.
  void Read(const dialog::Dialog& page);

 private:
  void FillThemes(dialog::Dialog& page) const;
  void ThemeSelected(dialog::Dialog& page);
  void SaveAs(dialog::Dialog& page);
  void Delete(dialog::Dialog& page);
  void ChooseColour(dialog::Dialog& page, int controlId);
  uint32_t ButtonColour(int controlId) const;

  ConfigGlobe& config_;
  dialog::DialogHost& host_;
  std::function<void(dialog::WindowHandle)> displaySettings_;
};

// An edit box's text read as an unsigned number: blanks before it are skipped and the decimal
// digits are read up to the first other character; no digits (or a value past 32 bits) reads
// as 0.
int EditBoxNumber(const std::string& text);

}  // namespace globe
