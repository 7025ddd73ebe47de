#pragma once
// The find box: a line to type a name into and up to eight places or countries that match it,
// at the top centre of the view in the look of the labels. PlaceFinder is what the keys do;
// FindBox draws it and takes clicks on its rows.
#include <functional>
#include <string>
#include <vector>

#include "globe/places/PlaceSearch.h"
#include "platform/os/InputMessages.h"
#include "widgets/CButton.h"

namespace places {

class PlaceFinder {
 public:
  enum class Action { None, Changed, Choose, Close };
  static constexpr size_t kMaxText = 40;

  explicit PlaceFinder(const PlaceSearch* search) : search_(search) {}

  // A key or character while the box is open: printable characters and Backspace edit the
  // text, Up and Down move the choice, Enter chooses (when there is something to choose),
  // Escape closes. Anything else does nothing.
  Action Input(const os::InputMessage& in);
  void Clear();
  void SetChoice(int row);

  const std::string& Text() const { return text_; }
  const std::vector<PlaceSearch::Hit>& Hits() const { return hits_; }
  // Row of the choice, -1 while there are no hits.
  int Choice() const { return hits_.empty() ? -1 : choice_; }

 private:
  void Refresh();

  const PlaceSearch* search_;
  std::string text_;
  std::vector<PlaceSearch::Hit> hits_;
  int choice_ = 0;
};

class FindBox : public CButton {
 public:
  static constexpr float kWidth = 5.4f;
  static constexpr float kLineHeight = 0.25f;
  static constexpr int kMaxChars = 9 * 60;

  // rowText gives the line shown for a hit; choose is called for a clicked row.
  FindBox(CButtons* manager, const PlaceFinder* finder, std::function<std::string(const PlaceSearch::Hit&)> rowText,
          std::function<void(int row)> choose);

  // Creates the frame and puts it at the top centre, the labels' size on the screen.
  void Open();
  // Lays out the typed line and the rows again from the finder.
  void Refresh();
  int OnLeftUp(os::WindowHandle window, const os::InputMessage& input) override;
  // The row (0 = first hit) at a pointer in camera space at distance 1, -1 for none.
  int RowAt(float px, float py) const;

 private:
  const PlaceFinder* finder_;
  std::function<std::string(const PlaceSearch::Hit&)> rowText_;
  std::function<void(int)> choose_;
};

}  // namespace places
