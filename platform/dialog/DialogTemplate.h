#pragma once
// A dialog described as data: its id, caption, client size and controls. Coordinates are
// pixels in the dialog's client area, laid out for a desktop system font of about 9-10 pt.
#include <cstdint>
#include <string>
#include <vector>

namespace dialog {

enum class ControlKind {
  kStatic,         // a label
  kPushButton,     // a command button
  kDefPushButton,  // the button Enter presses
  kCheckBox,       // toggles itself when clicked, then reports BN_CLICKED
  kRadioButton,    // checks itself when clicked, then reports BN_CLICKED (the page unchecks the others)
  kGroupBox,       // a titled frame; no messages
  kEdit,           // one line of text
  kComboBox,       // a drop-down list without an edit field
  kListBox,        // rows of text
  kTrackBar,       // a horizontal slider
  kColourButton,   // an owner-drawn button: painted through WM_DRAWITEM, reports BN_CLICKED
};

// Style bits of a control.
enum : uint32_t {
  kStyleHidden = 1u << 0,       // created but never shown (texts the procedure reads)
  kStyleDisabled = 1u << 1,     // starts disabled
  kStyleMultiSelect = 1u << 2,  // list box: extended multiple selection
  kStyleHScroll = 1u << 3,      // list box: horizontal scroll bar (see SetListHorizontalExtent)
  kStyleTicks = 1u << 4,        // track bar: tick marks below the slider
  kStyleNumber = 1u << 5,       // edit: digits only
  kStyleWordWrap = 1u << 6,     // static: wraps inside its rectangle
  kStyleUtf8 = 1u << 7,         // edit, list box: texts are UTF-8 file paths, not program text
};

struct ControlRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ControlTemplate {
  int id = -1;  // -1: a label nobody addresses
  ControlKind kind = ControlKind::kStatic;
  std::string text;  // single-byte program text; '&' marks the mnemonic
  ControlRect rect;
  uint32_t style = 0;
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = 0, height = 0;  // client area
  std::vector<ControlTemplate> controls;
  // Centred on the screen and kept above other windows, instead of placed by the window manager.
  bool centredOnTop = false;

  // The control with this id, or null.
  const ControlTemplate* Find(int controlId) const;
};

}  // namespace dialog
