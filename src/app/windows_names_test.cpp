// The sample data laid out as a Windows archive reaches Linux in two ways:
// every name converted to UTF-8, or every name kept as its raw 936 bytes.
// Both must browse alike: the same roles in the same order, the same cards
// and the same requests to the translation service.
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/browser_state.h"
#include "platform/ui/ico_listbox_ex.h"
#include "testing/browser_test_support.h"
#include "testing/loopback_server.h"
#include "testing/translation_service.h"
#include "translate/translation_url.h"

namespace cb {
namespace apptest {
namespace {

namespace fs = std::filesystem;
using testsupport::LoopbackServer;
using testsupport::RecordedRequest;

// Answers each distinct request body with "译文 <n>", n counting distinct
// bodies from 0, and points the program's endpoint at itself while it lives.
class RecordingService {
 public:
  RecordingService() { PointTranslationsAt(server_.Url("/translate")); }
  ~RecordingService() {
    server_.Stop();
    StopPointingAt(server_.Url("/translate"));
  }
  RecordingService(const RecordingService&) = delete;
  RecordingService& operator=(const RecordingService&) = delete;

  std::vector<std::string> Bodies() const {
    std::vector<std::string> bodies;
    for (const RecordedRequest& request : server_.Requests()) bodies.push_back(request.body);
    return bodies;
  }

 private:
  testsupport::ScriptedReply Answer(const RecordedRequest& request) {
    std::size_t n = 0;
    {
      std::lock_guard lock(mutex_);
      n = numbers_.try_emplace(request.body, numbers_.size()).first->second;
    }
    return testsupport::Reply(200, "{\"listTargetText\":[\"译文 " + std::to_string(n) + "\"]}",
                              {"Content-Type: application/json"});
  }

  std::mutex mutex_;
  std::map<std::string, std::size_t> numbers_;
  LoopbackServer server_{[this](const RecordedRequest& r) { return Answer(r); }, {.tls = true}};
};

struct Card {
  QString name;
  QString description;
  bool picture = false;
  bool frame = false;
  bool operator==(const Card&) const = default;
};

struct Role {
  Text title;
  bool picture = false;
  std::vector<Card> cards;  // as shown once the role's fill has ended
  bool operator==(const Role&) const = default;
};

void PrintTo(const Role& role, std::ostream* out) {
  *out << Utf8(role.title) << " (picture " << role.picture << "):";
  for (const Card& card : role.cards) {
    *out << "\n  " << card.name.toStdString() << " | " << card.description.toStdString()
         << " | picture " << card.picture << ", frame " << card.frame;
  }
}

class WindowsNamesTest : public BrowserTest {
 protected:
  // Copies the sample data into the run directory, every folder and file
  // named in UTF-8 or, when `raw`, in its 936 bytes.
  void LayOutSample(bool raw) {
    const char* source = std::getenv("CB_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "CB_SOURCE_DIR names the source tree";
    const fs::path sample = fs::path(source) / "data" / "sample";
    ASSERT_TRUE(fs::is_directory(sample));
    for (const auto& entry : fs::recursive_directory_iterator(sample)) {
      fs::path target = temp.path();
      for (const fs::path& part : fs::relative(entry.path(), sample))
        target /= raw ? fs::path(LocalText(part.string()).bytes()) : part;
      if (entry.is_directory()) {
        fs::create_directories(target);
      } else {
        fs::copy_file(entry.path(), target);
      }
    }
  }

  // Empties the run directory and closes the window, as the fixture's
  // tear-down does, so that the next layout starts afresh.
  void CloseAndClear() {
    WaitForReloads();
    CloseBrowser();
    for (const auto& entry : fs::directory_iterator(temp.path())) fs::remove_all(entry.path());
  }

  std::vector<Card> Cards() const {
    std::vector<Card> cards;
    for (int i = 0; i < window->cardList()->itemCount(); ++i) {
      const platform::IconItem* item = window->cardList()->item(i);
      Card card;
      if (item->elements.size() == 4) {
        card = {item->elements[2].text, item->elements[3].text, item->elements[0].picture != nullptr,
                item->elements[1].picture != nullptr};
      }
      cards.push_back(card);
    }
    return cards;
  }

  // Starts the browser over the run directory, then chooses every role in
  // turn as a user would, waiting for each reload to end.
  std::vector<Role> Browse() {
    Create();
    WaitForReloads();  // the start-up's translations follow the window
    platform::IcoListboxEx* roles = window->roleList();
    std::vector<Role> seen;
    for (int i = 0; i < roles->itemCount(); ++i) {
      if (i > 0) {
        roles->setCurrentItem(i);
        emit roles->itemSelected();
        WaitForReloads();
      }
      seen.push_back({platform::GetItemTitle_IcoListboxEx(roles, i), roles->item(i)->picture != nullptr,
                      Cards()});
    }
    return seen;
  }
};

TEST_F(WindowsNamesTest, Utf8AndRaw936NamesBrowseAlike) {
  std::vector<Role> seen[2];
  std::vector<std::string> bodies[2];
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw 936 names" : "UTF-8 names");
    ASSERT_NO_FATAL_FAILURE(LayOutSample(raw));
    RecordingService service;
    seen[raw] = Browse();
    bodies[raw] = service.Bodies();
    CloseAndClear();

    std::vector<Text> titles;
    for (const Role& role : seen[raw]) titles.push_back(role.title);
    EXPECT_EQ(titles, (std::vector<Text>{Text("Necromancer"), Text("Paladin"), LocalText("剑圣"),
                                         LocalText("月之女祭司")}));
    for (const Role& role : seen[raw]) {
      EXPECT_TRUE(role.picture) << Utf8(role.title);
      ASSERT_EQ(role.cards.size(), 16u) << Utf8(role.title);
      for (const Card& card : role.cards) {
        EXPECT_TRUE(card.picture && card.frame && !card.name.isEmpty()) << Utf8(role.title);
      }
    }
    // Some descriptions carry no translation of their own: they were asked
    // for, and the answers are shown.
    EXPECT_FALSE(bodies[raw].empty());
    int answered = 0;
    for (const Role& role : seen[raw])
      for (const Card& card : role.cards) answered += card.description.startsWith(QString::fromUtf8("译文 "));
    EXPECT_EQ(answered, static_cast<int>(bodies[raw].size()));
  }
  EXPECT_EQ(seen[true], seen[false]);
  EXPECT_EQ(bodies[true], bodies[false]);
}

}  // namespace
}  // namespace apptest
}  // namespace cb
