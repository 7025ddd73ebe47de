/*
 * Connects the controls of the globe settings page to a ConfigGlobe. Fill writes the config into
 * the controls, Read takes the controls back, and the call operator routes dialog messages to the
 * actions. Selecting or saving a theme follows a fixed order: Read first, so that edits on the
 * page reach the config, then the theme change, then Fill to show the result. Colours bypass Read,
 * because picking one writes straight to the config.
 */
#include "globe/settings/ConfigGlobePage.h"

#include <cctype>
#include <cstdio>

#include "resources-data/dialogs/DialogResources.h"

namespace globe {

namespace ids = dialog::resources::globe_page;

namespace {

constexpr int kColourCount = 18;

struct Track {
  int id;
  ConfigGlobe::Field field;
  int minimum, maximum, page, line, tick;
};
// Fill and Read both walk this table, so a slider added here is shown and stored without further
// code. The last five columns are minimum, maximum, page step, line step and tick spacing.
constexpr Track kTracks[] = {
    {ids::kLineOpacity, ConfigGlobe::kLineOpacity, 0, 255, 20, 1, 40},
    {ids::kOceanOpacity, ConfigGlobe::kOceanOpacity, 0, 255, 20, 1, 40},
    {ids::kLandOpacity, ConfigGlobe::kLandOpacity, 0, 255, 20, 1, 40},
    {ids::kAmplify, ConfigGlobe::kAmplify, 1, 100, 20, 1, 20},
    {ids::kSpeed, ConfigGlobe::kSpeed, 0, 100, 10, 1, 20},
};

std::string Row(int number, const std::string& name) {
  char text[300];
  // Numbers are padded to three places, so theme 2 named "Night" shows as "  2  Night". A name too
  // long for the buffer is cut in the list only.
  std::snprintf(text, sizeof text, "%3d  %s", number, name.c_str());
  return text;
}

}  // namespace

// Reads leading digits after blanks and ignores what follows: "12ab" gives 12, while "-5" and an
// empty text give 0.
int EditBoxNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Testing after each digit keeps the 64-bit value from overflowing, however long the text is.
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (digits == 0) return 0;
  // Values above the signed range come out negative, but Read casts them back to the same 32-bit
  // pattern.
  return static_cast<int>(static_cast<uint32_t>(value));
}

ConfigGlobePage::ConfigGlobePage(ConfigGlobe& config, dialog::DialogHost& host,
                                 std::function<void(dialog::WindowHandle)> displaySettings)
    : config_(config), host_(host), displaySettings_(std::move(displaySettings)) {}

void ConfigGlobePage::FillThemes(dialog::Dialog& page) const {
  page.ResetCombo(ids::kTheme);
  // Row 0 is theme 0 and name i goes to row i + 1, so a combo index is also a theme index.
  // ThemeSelected depends on this.
  page.AddComboItem(ids::kTheme, Row(0, "random"));
  const auto& names = config_.ThemeNames();
  for (size_t i = 0; i < names.size(); ++i) page.AddComboItem(ids::kTheme, Row(static_cast<int>(i + 1), names[i]));
  page.SetComboSelection(ids::kTheme, config_.CurrentTheme());
}

void ConfigGlobePage::Fill(dialog::Dialog& page) const {
  const uint32_t flags = config_.Get(ConfigGlobe::kFlags);
  page.CheckButton(ids::kShadeLand, flags & 1);
  page.CheckButton(ids::kShadeOcean, flags & 2);
  for (const Track& t : kTracks) {
    page.SetTrackRange(t.id, t.minimum, t.maximum);
    page.SetTrackPosition(t.id, static_cast<int32_t>(config_.Get(t.field)));
    page.SetTrackPageSize(t.id, t.page);
    page.SetTrackLineSize(t.id, t.line);
    page.SetTrackTickFrequency(t.id, t.tick);
  }
  const int32_t mode = static_cast<int32_t>(config_.Get(ConfigGlobe::kCameraMode));
  // A stored mode below 1 shows as the first camera and one above 3 as the third, so the next Read
  // stores a value from 1 to 3.
  page.CheckRadioButton(ids::kCam1, ids::kCam3, mode <= 1 ? ids::kCam1 : mode == 2 ? ids::kCam2 : ids::kCam3);
  page.SetTextLimit(ids::kNear, 5);
  page.SetTextLimit(ids::kFar, 5);
  page.SetText(ids::kNear, std::to_string(config_.Get(ConfigGlobe::kNear)));
  page.SetText(ids::kFar, std::to_string(config_.Get(ConfigGlobe::kFar)));
  FillThemes(page);
  // The colour buttons have consecutive ids and show the config's colours only when they are
  // painted, so new values need a redraw.
  for (int k = 0; k < kColourCount; ++k) page.Redraw(ids::kFirstColour + k);
  page.Redraw(ids::kLineColour);
}

void ConfigGlobePage::Read(const dialog::Dialog& page) {
  // None of the controls read here supplies this word, so it is cleared each time.
  config_.Set(ConfigGlobe::kReservedSwitch, 0);
  const uint32_t flags =
      (page.IsButtonChecked(ids::kShadeLand) ? 1u : 0u) | (page.IsButtonChecked(ids::kShadeOcean) ? 2u : 0u);
  // The whole word is rebuilt from the two boxes, so other bits set in it before are dropped.
  config_.Set(ConfigGlobe::kFlags, flags);
  for (const Track& t : kTracks) config_.Set(t.field, static_cast<uint32_t>(page.TrackPosition(t.id)));
  config_.Set(ConfigGlobe::kNear, static_cast<uint32_t>(EditBoxNumber(page.GetText(ids::kNear, 255))));
  config_.Set(ConfigGlobe::kFar, static_cast<uint32_t>(EditBoxNumber(page.GetText(ids::kFar, 255))));
  // With neither of the first two buttons checked, the third mode is taken.
  const uint32_t mode = page.IsButtonChecked(ids::kCam1) ? 1 : page.IsButtonChecked(ids::kCam2) ? 2 : 3;
  config_.Set(ConfigGlobe::kCameraMode, mode);
}

void ConfigGlobePage::ThemeSelected(dialog::Dialog& page) {
  const int selected = page.ComboSelection(ids::kTheme);
  // Choosing the current theme again must not get as far as Fill, and a missing selection is
  // negative.
  if (selected < 0 || selected >= config_.ThemeCount() || selected == config_.CurrentTheme()) return;
  // SelectTheme saves the main record into the theme being left, so the page's edits have to be in
  // it by now.
  Read(page);
  config_.SelectTheme(selected);
  Fill(page);
}

void ConfigGlobePage::SaveAs(dialog::Dialog& page) {
  if (config_.ThemeCount() >= ConfigGlobe::kMaxThemes) return;
  const dialog::DialogTemplate* nameDialog = dialog::resources::Find(dialog::resources::kThemeName);
  if (!nameDialog) return;
  // The count is the index the new theme will get: with themes 0 to 2 the suggestion is "Theme3".
  std::string name = "Theme" + std::to_string(config_.ThemeCount());
  const intptr_t result = host_.RunModal(
      *nameDialog,
      [&name](dialog::Dialog& d, const dialog::Message& m) -> intptr_t {
        if (m.message == dialog::WM_INITDIALOG) {
          d.SetText(dialog::resources::theme_name::kName, name);
          return 1;
        }
        if (m.message == dialog::WM_COMMAND && m.id == dialog::IDOK) {
          name = d.GetText(dialog::resources::theme_name::kName, 255);
          d.End(dialog::IDOK);
          return 1;
        }
        if (m.message == dialog::WM_COMMAND && m.id == dialog::IDCANCEL) {
          d.End(dialog::IDCANCEL);
          return 1;
        }
        return 0;
      },
      page.Handle());
  // Cancelling returns before Read, so the config stays untouched.
  if (result != dialog::IDOK) return;
  Read(page);
  // An empty name is accepted here, because ConfigGlobe puts a numbered one in its place.
  config_.SaveAs(name);
  Fill(page);
}

void ConfigGlobePage::Delete(dialog::Dialog& page) {
  // There is no Read beforehand: the page's edits belong to the theme being deleted, and Fill
  // replaces them with those of the next one.
  if (!config_.DeleteCurrent()) return;
  Fill(page);
}

uint32_t ConfigGlobePage::ButtonColour(int controlId) const {
  if (controlId == ids::kLineColour) return config_.Get(ConfigGlobe::kLineColour);
  // The distance from the first id is the colour index, so callers must pass either the line
  // colour's id or one of the 18 colour ids.
  return config_.Colour(controlId - ids::kFirstColour);
}

void ConfigGlobePage::ChooseColour(dialog::Dialog& page, int controlId) {
  // The present colour goes in as the starting choice and the picked one comes back in the same
  // variable. If the dialog reports no choice, the config is not written.
  uint32_t colour = ButtonColour(controlId);
  if (!host_.ChooseColour(page.Handle(), &colour)) return;
  if (controlId == ids::kLineColour)
    config_.Set(ConfigGlobe::kLineColour, colour);
  else
    config_.SetColour(controlId - ids::kFirstColour, colour);
  page.Redraw(controlId);
}

intptr_t ConfigGlobePage::operator()(dialog::Dialog& page, const dialog::Message& m) {
  switch (m.message) {
    case dialog::WM_INITDIALOG:
      Fill(page);
      return 1;
    case dialog::WM_DRAWITEM: {
      const bool colourButton =
          (m.id >= ids::kFirstColour && m.id < ids::kFirstColour + kColourCount) || m.id == ids::kLineColour;
      // Returning 0 leaves other controls, and requests without a surface, undrawn by this page.
      if (!colourButton || !m.draw || !m.draw->surface) return 0;
      m.draw->surface->FillSolid(m.draw->rect, ButtonColour(m.id));
      return 1;
    }
    case dialog::WM_NOTIFY:
      if (m.code == dialog::PSN_RESET) {
        // Read is not called on reset, so control changes made since the last Read do not enter
        // the config.
        config_.Set(ConfigGlobe::kState, 1);
        return 1;
      }
      // The controls are read when the page is applied, left or entered, so the config follows
      // them without a handler for each slider or box.
      if (m.code == dialog::PSN_APPLY || m.code == dialog::PSN_KILLACTIVE || m.code == dialog::PSN_SETACTIVE) {
        Read(page);
        return 0;  // handled, no error
      }
      return 0;
    case dialog::WM_COMMAND:
      // The colour buttons are tested ahead of the switch because they form a range of ids.
      // Notifications other than a click still count as handled.
      if ((m.id >= ids::kFirstColour && m.id < ids::kFirstColour + kColourCount) || m.id == ids::kLineColour) {
        if (m.code == dialog::BN_CLICKED) ChooseColour(page, m.id);
        return 1;
      }
      switch (m.id) {
        case ids::kDisplaySettings:
          if (displaySettings_) displaySettings_(page.Handle());
          // This has no effect unless the combo's row differs from the current theme by the time
          // the display settings callback returns.
          ThemeSelected(page);
          return 1;
        case ids::kTheme:
          if (m.code == dialog::CBN_SELCHANGE) ThemeSelected(page);
          return 1;
        case ids::kSaveAs:
          SaveAs(page);
          return 1;
        case ids::kDelete:
          Delete(page);
          return 1;
        case ids::kCam1:
        case ids::kCam2:
        case ids::kCam3:
          // Only the buttons change here; the mode reaches the config at the next Read.
          page.CheckRadioButton(ids::kCam1, ids::kCam3, m.id);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace globe
