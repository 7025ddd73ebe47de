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
  int acceptEvent(std::unique_ptr<EngineEvent> e) override {
    events.push_back(std::move(e));
    return 0;
  }
  // The items announced by code 60 since the last call ("<none>" for no item).
  std::vector<std::string> takeAnnounced() {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e->code == kEvent_CurrentItemChanged) {
        const auto& urls = static_cast<const PlaylistItemEvent&>(*e).urls;
        out.push_back(urls.empty() ? "<none>" : urls[0]);
      }
    events.clear();
    return out;
  }
  std::string lastItem() const {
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
    for (const char* s : {"a", "b", "c"}) list->addItem(s);
  }
  std::string current() {
    PlaylistItem item;
    return list->currentItem(&item) ? item.url : "<none>";
  }
  Sink sink;
  std::unique_ptr<MusicPreferences> prefs;
  std::unique_ptr<PlaylistManager> list;
};

TEST_F(Playlist, WholeListRepeatIsAlwaysInEffect) {
  prefs->setPlaylistRepeat(0);
  PlaylistManager fresh(prefs.get(), &sink);
  EXPECT_EQ(fresh.repeatMode(), PlaylistManager::kRepeatAll);
  EXPECT_TRUE(list->hasNext());
  EXPECT_EQ(current(), "a");
  list->next(false);
  list->next(false);
  list->next(false);  // wraps automatically
  EXPECT_EQ(current(), "a");
  EXPECT_EQ(sink.lastItem(), "a");
  list->previous(true);
  EXPECT_EQ(current(), "c");
}

TEST_F(Playlist, NoRepeatStopsAtTheEndUnlessTheUserAsks) {
  list->setRepeatMode(PlaylistManager::kRepeatNone);
  list->setCurrentIndex(2);
  EXPECT_FALSE(list->hasNext());
  list->next(false);
  EXPECT_EQ(current(), "c");
  list->next(true);
  EXPECT_EQ(current(), "a");
  list->previous(false);
  EXPECT_EQ(current(), "a");
}

TEST_F(Playlist, RepeatOneStaysOnAutomaticMoves) {
  list->setRepeatMode(PlaylistManager::kRepeatOne);
  list->setCurrentIndex(1);
  list->next(false);
  EXPECT_EQ(current(), "b");
  list->next(true);
  EXPECT_EQ(current(), "c");
}

TEST_F(Playlist, ShuffleKeepsTheCurrentItemAndIsWrittenBack) {
  for (const char* s : {"d", "e", "f", "g"}) list->addItem(s);
  list->setCurrentIndex(4);
  list->setShuffle(true);
  EXPECT_EQ(current(), "e");
  // One round from the start (the wrap past the end would draw a new order).
  list->setCurrentIndex(0);
  std::set<std::string> seen;
  for (int i = 0; i < 7; ++i) {
    seen.insert(current());
    if (i < 6) list->next(false);
  }
  EXPECT_EQ(seen.size(), 7u);  // a permutation
  list->setShuffle(false);
  const std::string before = current();
  EXPECT_NE(before, "<none>");
  list->setShuffle(true);
  list.reset();
  bool shuffle = false;
  ASSERT_EQ(prefs->getPlaylistShuffle(&shuffle), 0);
  EXPECT_TRUE(shuffle);
}

TEST_F(Playlist, EmptyListSelectsNothing) {
  list->clear();
  EXPECT_EQ(current(), "<none>");
  list->next(true);
  EXPECT_EQ(list->currentIndex(), -1);
  list->setCurrentIndex(0);
  EXPECT_EQ(current(), "<none>");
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
      {"the first item added becomes current", [&] { list.addItem("a"); }, {"a"}},
      {"later items leave the index alone",
       [&] {
         list.addItem("b");
         list.addItem("c");
       },
       {}},
      {"next", [&] { list.next(true); }, {"b"}},
      {"set index", [&] { list.setCurrentIndex(2); }, {"c"}},
      {"next wraps", [&] { list.next(true); }, {"a"}},
      {"previous wraps", [&] { list.previous(true); }, {"c"}},
      // At this second the shuffled order is c a b: "c" moves from position 2 to 0 and back.
      {"shuffle on moves the index", [&] { list.setShuffle(true); }, {"c"}},
      {"shuffle off moves it back", [&] { list.setShuffle(false); }, {"c"}},
      {"clearing selects nothing", [&] { list.clear(); }, {"<none>"}},
      {"clearing an empty list changes nothing", [&] { list.clear(); }, {}},
      {"the first item after a clear", [&] { list.addItem("d"); }, {"d"}},
  };
  for (const auto& step : steps) {
    step.run();
    EXPECT_EQ(sink.takeAnnounced(), step.announced) << step.what;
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
    list.setShuffle(true);
    for (const auto& [url, index] : c.added) list.addItem(url, index);
    auto order = [&] {
      std::string out;
      PlaylistItem item;
      for (int i = 0; i < list.length(); ++i) {
        list.setCurrentIndex(i);
        if (list.currentItem(&item)) out += item.url;
      }
      return out;
    };
    EXPECT_EQ(order(), c.afterAdding);
    list.setCurrentIndex(list.length() - 1);
    list.next(true);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(order(), c.afterWrapForwards);
    list.setCurrentIndex(0);
    list.previous(true);
    EXPECT_EQ(list.currentIndex(), list.length() - 1);
    EXPECT_EQ(order(), c.afterWrapBackwards);
  }
}

}  // namespace
