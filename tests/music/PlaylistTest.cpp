// Playlist navigation rules: wrap on user request and in whole-list repeat, shuffle keeps the
// current item, every move announces the new item.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "MusicTestSupport.h"
#include "music/engine/MusicPreferences.h"
#include "music/player/PlaylistManager.h"

using namespace music;

namespace {

struct Sink : EventTarget {
  std::vector<std::unique_ptr<EngineEvent>> events;
  int AcceptEvent(std::unique_ptr<EngineEvent> e) override {
    events.push_back(std::move(e));
    return 0;
  }
  // The items announced by code 60 since the last call ("<none>" for no item).
  std::vector<std::string> TakeAnnounced() {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e->code == kEvent_CurrentItemChanged) {
        const auto& urls = static_cast<const PlaylistItemEvent&>(*e).urls;
        out.push_back(urls.empty() ? "<none>" : urls[0]);
      }
    events.clear();
    return out;
  }
  std::string LastItem() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if ((*it)->code == kEvent_CurrentItemChanged) {
        const auto& urls = static_cast<const PlaylistItemEvent&>(**it).urls;
        return urls.empty() ? "<none>" : urls[0];
      }
    return "";
  }
};

class Playlist : public ::testing::Test {
 protected:
  void SetUp() override {
    musictest::UseTestEnvironment();
    prefs = std::make_unique<MusicPreferences>("Veldaris", "/x");
    list = std::make_unique<PlaylistManager>(prefs.get(), &sink);
    for (const char* s : {"a", "b", "c"}) list->AddItem(s);
  }
  std::string Current() {
    PlaylistItem item;
    return list->CurrentItem(&item) ? item.url : "<none>";
  }
  Sink sink;
  std::unique_ptr<MusicPreferences> prefs;
  std::unique_ptr<PlaylistManager> list;
};

TEST_F(Playlist, WholeListRepeatIsAlwaysInEffect) {
  prefs->SetPlaylistRepeat(0);
  PlaylistManager fresh(prefs.get(), &sink);
  EXPECT_EQ(fresh.RepeatMode(), PlaylistManager::kRepeatAll);
  EXPECT_TRUE(list->HasNext());
  EXPECT_EQ(Current(), "a");
  list->Next(false);
  list->Next(false);
  list->Next(false);  // wraps automatically
  EXPECT_EQ(Current(), "a");
  EXPECT_EQ(sink.LastItem(), "a");
  list->Previous(true);
  EXPECT_EQ(Current(), "c");
}

TEST_F(Playlist, NoRepeatStopsAtTheEndUnlessTheUserAsks) {
  list->SetRepeatMode(PlaylistManager::kRepeatNone);
  list->SetCurrentIndex(2);
  EXPECT_FALSE(list->HasNext());
  list->Next(false);
  EXPECT_EQ(Current(), "c");
  list->Next(true);
  EXPECT_EQ(Current(), "a");
  list->Previous(false);
  EXPECT_EQ(Current(), "a");
}

TEST_F(Playlist, RepeatOneStaysOnAutomaticMoves) {
  list->SetRepeatMode(PlaylistManager::kRepeatOne);
  list->SetCurrentIndex(1);
  list->Next(false);
  EXPECT_EQ(Current(), "b");
  list->Next(true);
  EXPECT_EQ(Current(), "c");
}

TEST_F(Playlist, ShuffleKeepsTheCurrentItemAndIsWrittenBack) {
  for (const char* s : {"d", "e", "f", "g"}) list->AddItem(s);
  list->SetCurrentIndex(4);
  list->SetShuffle(true);
  EXPECT_EQ(Current(), "e");
  // One round from the start (the wrap past the end would draw a new order).
  list->SetCurrentIndex(0);
  std::set<std::string> seen;
  for (int i = 0; i < 7; ++i) {
    seen.insert(Current());
    if (i < 6) list->Next(false);
  }
  EXPECT_EQ(seen.size(), 7u);  // a permutation
  list->SetShuffle(false);
  const std::string before = Current();
  EXPECT_NE(before, "<none>");
  list->SetShuffle(true);
  list.reset();
  bool shuffle = false;
  ASSERT_EQ(prefs->GetPlaylistShuffle(&shuffle), 0);
  EXPECT_TRUE(shuffle);
}

TEST_F(Playlist, EmptyListSelectsNothing) {
  list->Clear();
  EXPECT_EQ(Current(), "<none>");
  list->Next(true);
  EXPECT_EQ(list->CurrentIndex(), -1);
  list->SetCurrentIndex(0);
  EXPECT_EQ(Current(), "<none>");
  bool removedAnnounced = false;
  for (const auto& e : sink.events) removedAnnounced |= e->code == kEvent_ItemsRemoved;
  EXPECT_TRUE(removedAnnounced);
}

// Whatever moves the current index announces the item it now points at, and only then.
TEST(PlaylistAnnouncements, EveryChangeOfTheCurrentIndexAnnouncesTheNewItem) {
  musictest::UseTestEnvironment();
  MusicPreferences prefs("Veldaris", "/x");
  Sink sink;
  PlaylistManager list(&prefs, &sink, [] { return 1000u; });
  using Strings = std::vector<std::string>;
  struct Step {
    const char* what;
    std::function<void()> run;
    Strings announced;
  };
  const Step steps[] = {
      {"the first item added becomes current", [&] { list.AddItem("a"); }, {"a"}},
      {"later items leave the index alone",
       [&] {
         list.AddItem("b");
         list.AddItem("c");
       },
       {}},
      {"next", [&] { list.Next(true); }, {"b"}},
      {"set index", [&] { list.SetCurrentIndex(2); }, {"c"}},
      {"next wraps", [&] { list.Next(true); }, {"a"}},
      {"previous wraps", [&] { list.Previous(true); }, {"c"}},
      // At this second the shuffled order is c a b: "c" moves from position 2 to 0 and back.
      {"shuffle on moves the index", [&] { list.SetShuffle(true); }, {"c"}},
      {"shuffle off moves it back", [&] { list.SetShuffle(false); }, {"c"}},
      {"clearing selects nothing", [&] { list.Clear(); }, {"<none>"}},
      {"clearing an empty list changes nothing", [&] { list.Clear(); }, {}},
      {"the first item after a clear", [&] { list.AddItem("d"); }, {"d"}},
  };
  for (const auto& step : steps) {
    step.run();
    EXPECT_EQ(sink.TakeAnnounced(), step.announced) << step.what;
  }
}

// With the clock held at one second every draw takes the same number, so each shuffle is the same
// walk over the order it starts from; the orders below follow the walk by hand. Each new item
// joins the order already drawn and reshuffles it, and each wrap past either end reshuffles again.
TEST(PlaylistShuffle, EveryShuffleContinuesFromTheOrderAlreadyDrawn) {
  musictest::UseTestEnvironment();
  struct Case {
    uint32_t second;
    std::vector<std::pair<std::string, int>> added;  // url and insertion index (-1 appends)
    std::string afterAdding, afterWrapForwards, afterWrapBackwards;
  };
  const std::vector<std::pair<std::string, int>> appended = {{"a", -1}, {"b", -1}, {"c", -1}, {"d", -1}, {"e", -1}};
  const std::vector<std::pair<std::string, int>> inserted = {{"a", -1}, {"b", -1}, {"c", -1}, {"x", 0}, {"y", 2}};
  const Case cases[] = {
      {1000, appended, "ecdab", "baced", "deabc"},   // draws 0 0 1 0
      {42, appended, "dbcea", "bedac", "eabcd"},     // draws 0 1 1 3
      {86400, appended, "edcba", "aedcb", "baedc"},  // draws 0 0 0 0
      {1000, inserted, "ycxab", "bacyx", "xyabc"},  {42, inserted, "xbcya", "byxac", "yabcx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "second " << c.second << ", first order " << c.afterAdding);
    MusicPreferences prefs("Veldaris", "/x");
    Sink sink;
    PlaylistManager list(&prefs, &sink, [s = c.second] { return s; });
    list.SetShuffle(true);
    for (const auto& [url, index] : c.added) list.AddItem(url, index);
    auto order = [&] {
      std::string out;
      PlaylistItem item;
      for (int i = 0; i < list.Length(); ++i) {
        list.SetCurrentIndex(i);
        if (list.CurrentItem(&item)) out += item.url;
      }
      return out;
    };
    EXPECT_EQ(order(), c.afterAdding);
    list.SetCurrentIndex(list.Length() - 1);
    list.Next(true);
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_EQ(order(), c.afterWrapForwards);
    list.SetCurrentIndex(0);
    list.Previous(true);
    EXPECT_EQ(list.CurrentIndex(), list.Length() - 1);
    EXPECT_EQ(order(), c.afterWrapBackwards);
  }
}

}  // namespace
