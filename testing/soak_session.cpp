/*
 * Writes a stress data set to disk, runs a loopback translation service with scripted answers, and
 * drives the real main window with a seeded random stream of Qt test input while reading the
 * process's memory figures. MakeSoakData fills a run folder once before a session. SoakService
 * owns a LoopbackServer whose reply handler shares a State with the service through a shared_ptr.
 * SoakDriver::Step draws an action by weight, RunAction turns it into clicks, keys, resizes,
 * service switches or file changes, and a pause runs the window's events. Checkpoint brings the
 * window back to a fixed state before MeasureMemory reads /proc and the allocator.
 */
#include "testing/soak_session.h"

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/browser.h"
#include "app/cards/card_panel.h"
#include "app/finding/card_search.h"
#include "app/cards/card_view.h"
#include "app/shell/main_window.h"
#include "platform/sys/native_path.h"
#include "platform/ui/ico_listbox_ex.h"
#include "testing/fake_translation_service.h"
#include "testing/qt_test_support.h"
#include "testing/wait_for_events.h"
#include "text/local.h"

namespace cb::soak {
namespace fs = std::filesystem;

namespace {

// The card view when it is on the screen.
CardView* ShownCardView(const MainWindow& window) {
  // findChild looks the view up by object name; a view that exists but is hidden counts as absent,
  // so Escape goes to the search bar or the list instead.
  auto* view = window.findChild<CardView*>(QStringLiteral("cardView"));
  return view && view->isVisible() ? view : nullptr;
}

// The search bar's field when the bar is open.
QLineEdit* OpenSearchField(const MainWindow& window) {
  auto* bar = window.findChild<CardSearch*>(QStringLiteral("cardSearch"));
  // Null when the bar is missing or closed, so no caller types into a field that is not shown.
  return bar && bar->isOpen() ? bar->findChild<QLineEdit*>(QStringLiteral("searchField")) : nullptr;
}

using Clock = std::chrono::steady_clock;

// Truncates the file; if it cannot be opened, the stream is left failed and nothing is written,
// with no error reported.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Card names and stored Chinese text are written as the bytes LocalText gives, not as UTF-8.
std::string Gbk(const std::string& utf8) { return LocalText(utf8).bytes(); }

std::string Encode(const QImage& image, int quality) { return platform::testing_support::JpegBytes(image, quality); }

// A picture with colour fields and grain, so that its JPEG is as large as a
// photograph's of that size.
std::string GrainyJpeg(int width, int height, std::uint32_t seed) {
  QImage image(width, height, QImage::Format_RGB32);
  // The seed is multiplied into the state and 1 is added, so seed 0 starts from state 1 rather
  // than from zero.
  std::uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // Uses the top five bits, because the low bits of this power-of-two recurrence repeat with
      // short periods.
      const int grain = static_cast<int>(state >> 27);  // 0..31
      // A gradient across the picture plus grain, wrapped into a byte by the mask: at x = width-1
      // the red term is about 254, and grain of 31 wraps it to about 29.
      line[x] = qRgb((x * 255 / width + grain) & 0xFF, (y * 255 / height + grain) & 0xFF,
                     ((x + y) / 7 + grain) & 0xFF);
    }
  }
  // High quality keeps the grain, so the file stays large.
  return Encode(image, 90);
}

std::string PlainJpeg(QColor colour, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return Encode(image, 85);
}

// The JPEG with a comment segment after its start marker: the same picture
// in bytes of its own.
std::string WithComment(const std::string& jpeg, const std::string& comment) {
  // The length counts its own two bytes but not the marker, so a comment "card 3" (6 bytes) gives
  // a length of 8.
  const std::size_t length = comment.size() + 2;
  std::string segment = "\xFF\xFE";
  segment += static_cast<char>((length >> 8) & 0xFF);
  segment += static_cast<char>(length & 0xFF);
  segment += comment;
  // Placed after the two start-of-image bytes; decoders skip comment segments, so each copy
  // decodes to the same picture while its file bytes differ.
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// A small JPEG whose frame header claims side x side.
std::string ClaimingJpeg(int side) {
  std::string jpeg = PlainJpeg(Qt::darkGreen, 16, 16);
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    // At the first baseline frame header, bytes i+5..i+6 hold the height and i+7..i+8 the width,
    // both big-endian. For side 30000 (0x7530), each pair becomes 0x75, 0x30.
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
      for (std::size_t at : {i + 5, i + 7}) {
        jpeg[at] = static_cast<char>((side >> 8) & 0xFF);
        jpeg[at + 1] = static_cast<char>(side & 0xFF);
      }
      // Stops at the first header, so later bytes that happen to match the marker are left
      // untouched.
      break;
    }
  }
  return jpeg;
}

const std::vector<std::pair<std::string, std::string>>& Sentences() {
  // Built once, on the first call; later calls return the same list.
  static const std::vector<std::pair<std::string, std::string>> sentences = [] {
    std::vector<std::pair<std::string, std::string>> list;
    // Entries that hold the separator themselves are for other tests.
    for (const auto& [english, chinese] : testsupport::ReadGlossary(testsupport::SampleGlossaryPath()))
      if (english.find("#FUGE#") == std::string::npos && chinese.find("#FUGE#") == std::string::npos)
        list.emplace_back(english, chinese);
    // Keeps the list non-empty, so the modulo in Sentence never divides by zero.
    if (list.empty()) list.emplace_back("Draw a card.", "抽一张牌。");
    return list;
  }();
  return sentences;
}

const std::pair<std::string, std::string>& Sentence(std::size_t k) {
  // Wraps k round the list: with 40 entries, k = 45 gives entry 5.
  return Sentences()[k % Sentences().size()];
}

struct CardFiles {
  std::string picture, name, description;
};

// The three flags let the missing-files role leave out any of a card's files.
void WriteCard(const fs::path& role, int n, const CardFiles& card, bool picture = true,
               bool name = true, bool description = true) {
  const std::string base = "卡牌" + std::to_string(n);
  // u8path keeps the UTF-8 Chinese names intact on the way to the filesystem.
  if (picture) WriteBytes(role / fs::u8path(base + ".jpg"), card.picture);
  if (name) WriteBytes(role / fs::u8path(base + ".card_name"), card.name);
  if (description) WriteBytes(role / fs::u8path(base + ".card_description"), card.description);
}

fs::path MakeRoleFolder(const fs::path& configuration, const std::string& name, const std::string& picture) {
  const fs::path folder = configuration / fs::u8path(name);
  fs::create_directories(folder);
  // An empty picture means the role gets no picture file of its own.
  if (!picture.empty()) WriteBytes(folder / fs::u8path(name + ".jpg"), picture);
  return folder;
}

// A description: stored (English#FUGE#Chinese) or English only, two lines.
std::string Description(std::size_t k, bool stored) {
  const auto& a = Sentence(k);
  // The offset of 5 makes the two lines different sentences, unless the list's size divides 5 (1
  // or 5 entries).
  const auto& b = Sentence(k + 5);
  std::string english = a.first + "\r\n" + b.first;
  if (!stored) return english;
  // The stored form: UTF-8 English, the separator, then the Chinese in local bytes.
  return english + "#FUGE#" + Gbk(a.second + b.second);
}

// About `bytes` of English lines from the glossary.
std::string LongEnglish(std::size_t bytes, std::size_t start) {
  std::string text;
  // Stops at the first sentence that reaches `bytes`, so the text overshoots by up to one
  // sentence.
  for (std::size_t k = start; text.size() < bytes; ++k) {
    text += Sentence(k).first;
    text += (k % 6 == 5) ? "\r\n" : " ";
  }
  return text;
}

std::string LongChinese(std::size_t bytes, std::size_t start) {
  std::string text;
  for (std::size_t k = start; text.size() < bytes; ++k) {
    text += Gbk(Sentence(k).second);
    // A line break after every ninth sentence, where the English gets one after every sixth.
    if (k % 9 == 8) text += "\r\n";
  }
  return text;
}

// Entry 0 is the role that Checkpoint selects; the ordinary roles take names from the front of
// this list.
const std::array<const char*, 12> kRoleNames = {"张飞", "关羽",   "诸葛亮", "貂蝉", "吕布", "孙尚香",
                                                "黄月英", "司马懿", "周瑜",   "小乔", "赵云", "马超"};
const std::array<QColor, 6> kColours = {Qt::red, Qt::blue, Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow, Qt::gray};

}  // namespace

// Returns false only when Configuration or the empty role folder cannot be made; failures to write
// single files are not reported.
bool MakeSoakData(const fs::path& folder, const SoakDataOptions& options) {
  std::error_code error;
  const fs::path configuration = folder / "Configuration";
  fs::create_directories(configuration, error);
  if (error) return false;
  // The frame picture sits beside Configuration, not inside it.
  WriteBytes(folder / fs::u8path("1级图标.jpg"), GrainyJpeg(235, 359, 7));

  // Ordinary roles: the first has only stored descriptions, so that it
  // settles without the service; the others half stored, half asked.
  const int plain = std::clamp(options.plainRoles, 1, static_cast<int>(kRoleNames.size()));
  // plain has already been clamped to 1..12, so every role gets a distinct name from kRoleNames.
  for (int r = 0; r < plain; ++r) {
    const std::string name = kRoleNames[static_cast<std::size_t>(r)];
    const QColor colour = kColours[static_cast<std::size_t>(r) % kColours.size()];
    const fs::path role = MakeRoleFolder(configuration, name, PlainJpeg(colour, 120, 120));
    for (int n = 1; n <= 16; ++n) {
      // Unique across roles: role 1, card 1 gives k = 17, so cards get different grain seeds and
      // sentences.
      const std::size_t k = static_cast<std::size_t>(r * 16 + n);
      // Role 0 has every description stored; every other role stores only its even cards.
      WriteCard(role, n,
                {GrainyJpeg(190, 140, static_cast<std::uint32_t>(k)), Gbk(name + "之" + std::to_string(n)),
                 Description(k, r == 0 || n % 2 == 0)});
    }
  }

  // Big pictures: one picture, sixteen files of their own bytes.
  {
    const fs::path role = MakeRoleFolder(configuration, "巨图·画卷", GrainyJpeg(800, 800, 11));
    // Encoded once; each card differs only by its comment segment, so each file is a separate copy
    // of the same picture.
    const std::string big = GrainyJpeg(options.bigPictureSide, options.bigPictureSide, 3);
    for (int n = 1; n <= 16; ++n)
      WriteCard(role, n,
                {WithComment(big, "card " + std::to_string(n)), Gbk("巨图" + std::to_string(n)),
                 Description(static_cast<std::size_t>(n), n % 2 == 0)});
  }

  // Long texts: megabyte descriptions, half with a stored translation.
  {
    const fs::path role = MakeRoleFolder(configuration, "长文·典籍", PlainJpeg(Qt::darkBlue, 120, 120));
    const std::size_t bytes = options.longDescriptionBytes;
    for (int n = 1; n <= 16; ++n) {
      const std::size_t k = static_cast<std::size_t>(n);
      // For stored cards the English is a twentieth of the size: with 1 MiB, about 52 KiB of
      // English plus about 1 MiB of Chinese.
      std::string description = n % 2 == 0
                                    ? LongEnglish(bytes / 20, k) + "#FUGE#" + LongChinese(bytes, k)
                                    : LongEnglish(bytes, k);
      WriteCard(role, n, {GrainyJpeg(190, 140, static_cast<std::uint32_t>(500 + n)), Gbk("长文" + std::to_string(n)),
                          std::move(description)});
    }
  }

  // Missing files: no role picture; cards without a picture, a name, a
  // description or anything at all.
  {
    const fs::path role = MakeRoleFolder(configuration, "缺失者", "");
    for (int n = 1; n <= 16; ++n) {
      // Cards 5, 10 and 15 get no files at all.
      if (n % 5 == 0) continue;
      // No picture when n%3 is 0, no name when n%4 is 0, no description when n%7 is 0: card 12 has
      // only a description, and card 7 lacks only its description.
      WriteCard(role, n,
                {PlainJpeg(Qt::darkRed, 190, 140), Gbk("缺" + std::to_string(n)),
                 Description(static_cast<std::size_t>(n), n % 2 == 0)},
                n % 3 != 0, n % 4 != 0, n % 7 != 0);
    }
  }

  // Corrupt files: cut and random pictures, a header claiming a huge
  // picture, a role picture that is text, broken double-byte pairs.
  {
    // The role picture's bytes are plain text, not an image.
    const fs::path role = MakeRoleFolder(configuration, "损坏者", "not a picture at all");
    const std::string good = GrainyJpeg(190, 140, 99);
    // A fixed seed, so the random pictures are the same on every run; the name refers to the
    // generator, not a buffer.
    std::mt19937 bytes(5);
    for (int n = 1; n <= 16; ++n) {
      std::string picture;
      // n%4 picks the picture: 0 the first third of a good file, 1 4096 random bytes, 2 a header
      // claiming 30000 x 30000, 3 intact.
      switch (n % 4) {
        case 0: picture = good.substr(0, good.size() / 3); break;
        case 1: {
          picture.resize(4096);
          for (char& c : picture) c = static_cast<char>(bytes() & 0xFF);
          break;
        }
        case 2: picture = ClaimingJpeg(30000); break;
        default: picture = good; break;
      }
      std::string description = Description(static_cast<std::size_t>(n), n % 2 == 0);
      // Ends on a lone lead byte with no trail byte.
      if (n % 3 == 0) description += "\x81";
      // Breaks pairs in the middle of the text; cards with n%3 == 2 keep valid descriptions.
      if (n % 3 == 1) description.insert(description.size() / 2, "\xFF\x80\x81\x20");
      // Card 5's name is raw bytes that form no valid double-byte pair.
      WriteCard(role, n, {picture, n == 5 ? std::string("\x81\xFF\x80") : Gbk("坏" + std::to_string(n)), description});
    }
  }

  // The empty role folder; its error also decides the return value.
  fs::create_directories(configuration / fs::u8path("空白"), error);
  return !error;
}

ServiceMode ServiceModeNamed(const std::string& name) {
  // Anything else, including "mixed" and unknown names, falls through to Mixed.
  if (name == "translated") return ServiceMode::Translated;
  if (name == "garbage") return ServiceMode::Garbage;
  if (name == "never") return ServiceMode::Never;
  return ServiceMode::Mixed;
}

// The reply handler holds its own shared_ptr copy, so State outlives either owner while the other
// still uses it.
struct SoakService::State {
  ServiceMode mode = ServiceMode::Mixed;
  testsupport::Glossary glossary;
  std::atomic<std::size_t> count{0};
};

SoakService::SoakService(ServiceMode mode) : state_(std::make_shared<State>()) {
  state_->mode = mode;
  state_->glossary = testsupport::ReadGlossary(testsupport::SampleGlossaryPath());
  const std::vector<std::string> json = {"Content-Type: application/json;charset=UTF-8"};
  server_ = std::make_unique<testsupport::LoopbackServer>(
      [state = state_, json](const testsupport::RecordedRequest& request) {
        // The atomic post-increment gives every request its own k, even when requests are handled
        // at the same time.
        const std::size_t k = state->count++;
        ServiceMode answer = state->mode;
        if (answer == ServiceMode::Mixed)
          answer = k % 10 < 7 ? ServiceMode::Translated : k % 10 < 9 ? ServiceMode::Garbage : ServiceMode::Never;
        switch (answer) {
          case ServiceMode::Never: return testsupport::ScriptedReply{"", true, false};
          // The garbage is HTML holding a byte that is not valid UTF-8, served under a JSON
          // content type.
          case ServiceMode::Garbage: return testsupport::Reply(200, "<html>busy\x81</html>", json);
          // Translated mode and Mixed requests routed to it both reply here, from the glossary and
          // the request's form body.
          default: return testsupport::Reply(200, testsupport::ReplyForForm(state->glossary, request.body), json);
        }
      },
      testsupport::LoopbackServer::Options{.tls = true});
}

// Stops the server first, so the handler ends before the members are destroyed.
SoakService::~SoakService() { Stop(); }

std::string SoakService::Url() const { return server_->Url(testsupport::kTranslationPath); }

std::size_t SoakService::Count() const { return state_->count.load(); }

void SoakService::Stop() { server_->Stop(); }

const char* ActionName(Action action) {
  switch (action) {
    case Action::ClickRole: return "click-role";
    case Action::DoubleClickRole: return "double-click-role";
    case Action::ClickCard: return "click-card";
    case Action::DoubleClickCard: return "double-click-card";
    case Action::CardKey: return "card-key";
    case Action::RoleKey: return "role-key";
    case Action::EnterCard: return "enter-card";
    case Action::Escape: return "escape";
    case Action::Resize: return "resize";
    case Action::Search: return "search";
    case Action::SwitchService: return "switch-service";
    case Action::Pause: return "pause";
    case Action::OutsideChange: return "outside-change";
    case Action::kCount: break;
  }
  // kCount and any value outside the enum give "?".
  return "?";
}

void RunEventsFor(std::chrono::milliseconds span) {
  // Runs events in 5 ms slices until the span passes, so it can run over by about one slice.
  const auto until = Clock::now() + span;
  while (Clock::now() < until) testsupport::WaitForEvents(std::chrono::milliseconds(5));
}

MemoryNow MeasureMemory() {
  MemoryNow now;
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    // The second field of statm is resident pages; a failed parse leaves 0.
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  constexpr double kMb = 1024.0 * 1024.0;
  // Pages times the system page size, in MiB.
  now.residentMb = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMb;
  const struct mallinfo2 info = mallinfo2();
  // Mapped blocks lie outside the arena, so hblkhd is added to both the in-use and held figures.
  now.heapMb = static_cast<double>(info.uordblks + info.hblkhd) / kMb;
  now.arenaMb = static_cast<double>(info.arena + info.hblkhd) / kMb;
  now.bigBlocksMb = static_cast<double>(info.hblkhd) / kMb;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Threads: %d", &now.threads) == 1) break;
    std::fclose(status);
  }
  return now;
}

namespace {

// How often each action comes, out of the weights' sum.
constexpr std::array<int, static_cast<std::size_t>(Action::kCount)> kWeights = {
    14,  // ClickRole
    2,   // DoubleClickRole
    8,   // ClickCard
    6,   // DoubleClickCard
    12,  // CardKey
    7,   // RoleKey
    5,   // EnterCard
    7,   // Escape
    4,   // Resize
    5,   // Search
    2,   // SwitchService
    3,   // Pause
    2,   // OutsideChange
};

// Eight keys, matched by Uniform(0, 7) in RunAction.
constexpr std::array<int, 8> kListKeys = {Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,      Qt::Key_Down,
                                          Qt::Key_Home, Qt::Key_End,    Qt::Key_PageUp,  Qt::Key_PageDown};

// Ten queries, matched by Uniform(0, 9): English words, single characters, a phrase in quotes and
// a prefixed form.
const std::array<const char*, 10> kQueries = {"draw", "dam", "armor", "张", "飞", "minion", "巨图", "\"deal 3\"",
                                              "n:关", "坏"};

void ClickItem(platform::IcoListboxEx* list, int index, bool twice) {
  const QModelIndex item = list->model()->index(index, 0);
  // An index past the list gives an invalid item, and nothing is clicked.
  if (!item.isValid()) return;
  // Scrolls first, so the item's rectangle lies inside the viewport where the click lands.
  list->scrollTo(item);
  const QPoint at = list->visualRect(item).center();
  if (twice)
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  else
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

SoakDriver::SoakDriver(Browser& browser, std::uint64_t seed, std::vector<std::string> serviceUrls,
                       SoakPauses pauses)
    : browser_(browser),
      random_(seed),
      serviceUrls_(std::move(serviceUrls)),
      pauses_(pauses),
      counts_(static_cast<std::size_t>(Action::kCount)) {
  // The first URL is used from the start; with no URLs, the browser keeps its own service.
  if (!serviceUrls_.empty()) browser_.UseService(Text(serviceUrls_.front()));
}

// A new distribution on each call, inclusive at both ends; every draw comes from random_, so a
// seed fixes the whole sequence.
int SoakDriver::Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

void SoakDriver::Pause(int lowMs, int highMs) { RunEventsFor(std::chrono::milliseconds(Uniform(lowMs, highMs))); }

Action SoakDriver::Step() {
  int pick = Uniform(0, [] {
    int sum = 0;
    for (int w : kWeights) sum += w;
    return sum - 1;
  }());
  std::size_t k = 0;
  while (pick >= kWeights[k]) pick -= kWeights[k++];
  const auto action = static_cast<Action>(k);
  ++steps_;
  // Counts are indexed by the action's enum value, in step with kWeights.
  ++counts_[k];
  RunAction(action);
  // Each action is followed by a short pause, so the window handles its events before the next
  // input.
  Pause(pauses_.afterLowMs, pauses_.afterHighMs);
  return action;
}

void SoakDriver::RunAction(Action action) {
  MainWindow& window = browser_.window();
  platform::IcoListboxEx* roles = window.roleList();
  platform::IcoListboxEx* cards = window.cardList();
  switch (action) {
    case Action::ClickRole:
    case Action::DoubleClickRole:
      // An empty list is skipped, since Uniform(0, -1) has no valid range.
      if (roles->itemCount() > 0)
        ClickItem(roles, Uniform(0, roles->itemCount() - 1), action == Action::DoubleClickRole);
      break;
    case Action::ClickCard:
    case Action::DoubleClickCard:
      if (cards->itemCount() > 0)
        ClickItem(cards, Uniform(0, cards->itemCount() - 1), action == Action::DoubleClickCard);
      break;
    case Action::CardKey:
      QTest::keyClick(cards, static_cast<Qt::Key>(kListKeys[static_cast<std::size_t>(Uniform(0, 7))]));
      break;
    case Action::RoleKey:
      QTest::keyClick(roles, static_cast<Qt::Key>(kListKeys[static_cast<std::size_t>(Uniform(0, 7))]));
      break;
    case Action::EnterCard:
      QTest::keyClick(cards, Qt::Key_Return);
      break;
    case Action::Escape: {
      // Escape goes to the card view first, then to an open search field, and only then to the
      // card list.
      if (CardView* view = ShownCardView(window))
        QTest::keyClick(view, Qt::Key_Escape);
      else if (QLineEdit* field = OpenSearchField(window))
        QTest::keyClick(field, Qt::Key_Escape);
      else
        QTest::keyClick(cards, Qt::Key_Escape);
      break;
    }
    case Action::Resize:
      // One time in four maximised; otherwise a normal window of a random size.
      if (Uniform(0, 3) == 0) {
        window.showMaximized();
      } else {
        window.showNormal();
        window.resize(Uniform(640, 1700), Uniform(480, 1050));
      }
      break;
    case Action::Search: {
      // Half the time Ctrl+F on the cards; otherwise "/" to either list.
      if (Uniform(0, 1) == 0)
        QTest::keyClick(cards, Qt::Key_F, Qt::ControlModifier);
      else
        QTest::keyClick(Uniform(0, 1) ? cards : roles, '/');
      QLineEdit* field = OpenSearchField(window);
      // If neither key opened the bar, nothing is typed.
      if (!field) break;
      // Typed a key at a time; Chinese characters as the text of keys
      // without a code, as an input method gives them.
      for (const QChar c : QString::fromUtf8(kQueries[static_cast<std::size_t>(Uniform(0, 9))])) {
        // ASCII goes as ordinary key clicks; other characters go as text on a key with no code.
        if (c.unicode() < 128)
          QTest::keyClick(field, static_cast<char>(c.unicode()));
        else
          QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
      Pause(pauses_.afterLowMs, pauses_.afterHighMs);
      // Four endings: accept, move down and accept, cancel, or leave the bar open for a later
      // action.
      switch (Uniform(0, 3)) {
        case 0: QTest::keyClick(field, Qt::Key_Return); break;
        case 1: QTest::keyClick(field, Qt::Key_Down); QTest::keyClick(field, Qt::Key_Return); break;
        case 2: QTest::keyClick(field, Qt::Key_Escape); break;
        default: break;  // left open
      }
      break;
    }
    case Action::SwitchService:
      if (!serviceUrls_.empty())
        browser_.UseService(Text(serviceUrls_[static_cast<std::size_t>(Uniform(0, static_cast<int>(serviceUrls_.size()) - 1))]));
      break;
    case Action::Pause:
      Pause(pauses_.readLowMs, pauses_.readHighMs);
      break;
    case Action::OutsideChange:
      ChangeOutside();
      break;
    case Action::kCount:
      break;
  }
}

// As another program would: a description of the role shown rewritten
// through a new file renamed over it, or a role folder added or removed.
void SoakDriver::ChangeOutside() {
  MainWindow& window = browser_.window();
  const auto* panel = window.findChild<CardPanel*>(QStringLiteral("cardPanel"));
  if (!panel) return;
  // The configuration folder is taken from the panel's data, not from the run folder.
  const std::filesystem::path configuration(platform::NativePath(panel->data().configuration.view()));
  std::error_code error;
  if (Uniform(0, 1) == 0) {
    // The title of the current role; empty when no role is current, and nothing changes.
    const Text role = platform::GetItemTitle_IcoListboxEx(window.roleList(), window.roleList()->currentItem());
    if (role.empty()) return;
    const std::filesystem::path target(
        platform::NativePath(CardFilesIn(panel->data().configuration, role, Uniform(1, 16)).description.view()));
    // Written in the same folder and then renamed over the target, so a reader finds the old file
    // or the whole new one.
    const std::filesystem::path fresh = target.parent_path() / "soak.new";
    std::ofstream(fresh, std::ios::binary) << "Outside change " << Uniform(0, 3) << ".";
    // Errors land in `error` and are not checked; the step simply has no effect.
    std::filesystem::rename(fresh, target, error);
  } else {
    const std::filesystem::path role = configuration / "soak-outside";
    // Toggles: an existing soak-outside folder is removed, a missing one is made.
    if (std::filesystem::exists(role, error)) {
      std::filesystem::remove_all(role, error);
    } else {
      std::filesystem::create_directories(role, error);
    }
  }
}

bool SoakDriver::Checkpoint(std::chrono::milliseconds limit) {
  MainWindow& window = browser_.window();
  if (CardView* view = ShownCardView(window)) QTest::keyClick(view, Qt::Key_Escape);
  // The view closes before the bar, matching the order used by Escape.
  if (QLineEdit* field = OpenSearchField(window)) QTest::keyClick(field, Qt::Key_Escape);
  window.showMaximized();
  platform::IcoListboxEx* roles = window.roleList();
  // Compared in local text, the form in which role titles appear.
  const Text first = LocalText(kRoleNames[0]);
  for (int i = 0; i < roles->itemCount(); ++i) {
    if (platform::GetItemTitle_IcoListboxEx(roles, i) != first) continue;
    // Another role first, so that the click reloads even when it is current.
    ClickItem(roles, i == 0 ? 1 : 0, false);
    RunEventsFor(std::chrono::milliseconds(50));
    ClickItem(roles, i, false);
    break;
  }
  // The role's cards in; then a moment for the background work, though a
  // request to a silent service may hold on for its whole time-out.
  const auto deadline = Clock::now() + limit;
  const CardPanel& cards = *browser_.window().findChild<CardPanel*>(QStringLiteral("cardPanel"));
  while (Clock::now() < deadline && cards.busy())
    testsupport::WaitForEvents(std::chrono::milliseconds(5));
  // The idle wait is capped at three seconds and at the overall deadline.
  const auto idleDeadline = std::min(deadline, Clock::now() + std::chrono::seconds(3));
  while (Clock::now() < idleDeadline && !browser_.SettledForMeasuring())
    testsupport::WaitForEvents(std::chrono::milliseconds(5));
  // A last 200 ms lets queued events finish before the state is checked again.
  RunEventsFor(std::chrono::milliseconds(200));
  return browser_.SettledForMeasuring();
}

}  // namespace cb::soak
