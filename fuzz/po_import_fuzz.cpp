// PO imports on arbitrary files: against a small data set whose descriptions
// try the edges (no translation, one stored, newlines at either end, CRLF,
// three pieces, an empty file, a raw GBK role), every planned write keeps the
// file's source byte for byte before one "#FUGE#" and one translation, comes
// only from an entry whose msgid is that source, and names a description
// file of the data set.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "keep/card_texts.h"
#include "keep/description_edit.h"
#include "keep/po_exchange.h"
#include "platform/codepage/codepage.h"
#include "platform/po/po_file.h"

namespace {

using cb::fuzz::Check;
namespace fs = std::filesystem;

constexpr std::string_view kMark = "#FUGE#";

void WriteAll(const fs::path& file, std::string_view content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

struct DataSet {
  fs::path folder;  // holds "Configuration" and the PO file beside it
  std::vector<cb::CardText> cards;
  std::set<std::string> nativePaths;
  std::set<std::string> paths;
};

const DataSet& Data() {
  static const DataSet data = [] {
    DataSet made;
    made.folder = fs::temp_directory_path() / ("cb-po-import-fuzz-" + std::to_string(getpid()));
    const fs::path configuration = made.folder / "Configuration";
    const std::string card = "\xbf\xa8\xc5\xc6";  // "卡牌" in 936
    const std::string rawRole = "\xbd\xc7\xc9\xab";  // "角色" in 936
    struct Description {
      std::string role;
      int number;
      std::string_view text;
    };
    const std::vector<Description> descriptions = {
        {"Hero", 1, "Deal 5 damage."},
        {"Hero", 2, "Deal 5 damage.#FUGE#\xd4\xec\xb3\xc9"},
        {"Hero", 3, "Line one\r\nLine two\r\n#FUGE#\xb5\xda\xd2\xbb"},
        {"Hero", 4, "\nStarts with a newline#FUGE#\xd2\xeb\xce\xc4"},
        {"Hero", 5, "Ends plain#FUGE#\xd2\xeb\xce\xc4\n"},
        {"Hero", 6, "Say \"hi\" \\ now\n"},
        {"Hero", 7, "a#FUGE#b#FUGE#c"},
        {"Hero", 8, ""},
        {"Hero", 9, std::string_view("Zero\0byte", 9)},
        {"Hero", 16, "The last card."},
        {rawRole, 1, "Raw role.#FUGE#\xd4\xad"},
        {"Mage", 1, "#FUGE#"},
        {"Mage", 2, "Only source#FUGE#"},
    };
    for (const Description& each : descriptions)
      WriteAll(configuration / each.role / (card + std::to_string(each.number) + ".card_description"), each.text);
    // A description outside the data set, for a context that climbs out.
    WriteAll(made.folder / "Outside" / (card + "1.card_description"), "Outside.");
    made.cards = cb::ReadCardTexts(cb::Text(configuration.string()));
    Check(made.cards.size() == descriptions.size(), "the data set reads back");
    for (const cb::CardText& each : made.cards) {
      made.nativePaths.insert(each.nativePath);
      made.paths.insert(std::string(each.path.view()));
    }
    return made;
  }();
  return data;
}

// The pieces of the bytes around the mark.
std::vector<std::string_view> Pieces(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t mark = bytes.find(kMark, at);
    pieces.push_back(bytes.substr(at, mark == std::string_view::npos ? std::string_view::npos : mark - at));
    if (mark == std::string_view::npos) return pieces;
    at = mark + kMark.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cb;
  const DataSet& set = Data();
  const fs::path po = set.folder / "input.po";
  WriteAll(po, std::string_view(reinterpret_cast<const char*>(data), size));

  const ImportPlan plan = PlanPoImport(po.string(), set.cards, size % 2 == 1);
  if (!plan.error.empty()) {
    Check(plan.items.empty() && plan.writes.empty(), "an unreadable file plans nothing");
    return 0;
  }
  const platform::PoRead read = platform::ReadPoFile(po.string());
  Check(plan.items.size() == read.entries.size(), "one item per entry");

  std::size_t changes = 0;
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const ImportItem& item = plan.items[i];
    if (item.status != ImportStatus::kChange) continue;
    Check(changes < plan.writes.size(), "a write for every change");
    const PlannedWrite& write = plan.writes[changes++];
    Check(write.path == item.path, "the write is the changed item's file");
    Check(set.nativePaths.count(write.nativePath) == 1, "the write names a file of the data set");
    Check(set.paths.count(std::string(write.path.view())) == 1, "the shown path is of the data set");

    const CardText* card = nullptr;
    for (const CardText& each : set.cards)
      if (each.nativePath == write.nativePath) card = &each;
    Check(card != nullptr && write.before == card->bytes, "the write starts from the bytes read");
    const Text source = DescriptionSource(card->bytes);
    Check(read.entries[i].source == platform::Cp936ToUtf8(source.view()), "only an entry whose msgid is the source");

    const std::vector<std::string_view> pieces = Pieces(write.after.view());
    Check(pieces.size() == 2, "the written file holds exactly two pieces");
    Check(pieces[0] == source.view(), "the source kept byte for byte");
    Check(!pieces[1].empty() && pieces[1] == item.after.view(), "the translation is the planned one");
  }
  Check(changes == plan.writes.size(), "no write without a change");
  return 0;
}
