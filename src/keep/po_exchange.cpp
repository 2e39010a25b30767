/*
 * Exports card descriptions to a UTF-8 PO file and plans an import back from one. Export makes one
 * entry for each card that has a source, keyed by its role/number place. The entry carries the
 * stored translation or, when none is stored, a machine translation marked fuzzy. Import matches
 * entries to cards by that place and checks each against the file's current source and stored
 * translation. Files whose composed bytes differ become writes for the caller to execute.
 */
#include "keep/po_exchange.h"

#include <ctime>
#include <unordered_map>

#include "base/concat.h"
#include "keep/description_edit.h"
#include "platform/codepage/codepage.h"
#include "platform/po/po_file.h"
#include "text/local.h"

namespace cb {
namespace {

std::string Utf8(const Text& text) { return platform::Cp936ToUtf8(text.view()); }

// gettext's tools fail an entry whose msgid and msgstr do not both begin,
// and both end, with a newline (or both not): the msgstr takes the msgid's.
std::string MatchNewlines(std::string_view msgid, std::string msgstr) {
  // msgid "\nA\n" with msgstr "B" gives "\nB\n"; msgid "A" with msgstr "\n\nB\n" gives "B".
  if (msgstr.empty() || msgid.empty()) return msgstr;
  if (msgid.front() == '\n' && msgstr.front() != '\n') msgstr.insert(msgstr.begin(), '\n');
  if (msgid.front() != '\n') msgstr.erase(0, msgstr.find_first_not_of('\n'));
  // Stripping leading newlines can leave nothing, and back() on an empty string is undefined, so
  // the function returns here.
  if (msgstr.empty()) return msgstr;
  if (msgid.back() == '\n' && msgstr.back() != '\n') msgstr.push_back('\n');
  if (msgid.back() != '\n') {
    const std::size_t last = msgstr.find_last_not_of('\n');
    msgstr.resize(last == std::string::npos ? 0 : last + 1);
  }
  return msgstr;
}

std::string CommentLine(std::string_view label, const Text& text) {
  std::string line = Utf8(text);
  // A comment must stay on one line: "a\r\nb\n" loses its carriage return, then its trailing
  // newline, and becomes "a b".
  std::erase(line, '\r');
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  std::replace(line.begin(), line.end(), '\n', ' ');
  return std::string(label) + line;
}

std::string Header() {
  char date[32] = "";
  const std::time_t now = std::time(nullptr);
  // If gmtime fails, the revision date is left empty and the header is still written.
  if (const std::tm* utc = std::gmtime(&now)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M+0000", utc);
  // The header declares UTF-8, matching the Utf8 conversion applied to every entry text.
  return std::string("Project-Id-Version: card-browser\n") + "PO-Revision-Date: " + date + "\n" +
         "Last-Translator: card-browser\n" + "Language-Team: zh_CN\n" + "Language: zh_CN\n" +
         "MIME-Version: 1.0\n" + "Content-Type: text/plain; charset=UTF-8\n" +
         "Content-Transfer-Encoding: 8bit\n";
}

Text Said(std::string_view utf8) { return LocalText(utf8); }

}  // namespace

PoExportOutcome ExportPo(const std::vector<CardText>& cards, const std::string& nativePoPath,
                         const MachineTranslationOf& machine) {
  PoExportOutcome outcome;
  std::vector<platform::PoEntry> entries;
  entries.reserve(cards.size());
  for (const CardText& card : cards) {
    const Text source = DescriptionSource(card.bytes);
    // A card with no source gets no entry and is listed in leftOut as place：reason.
    if (source.empty()) {
      outcome.leftOut.push_back(TextConcat(CardPlace(card), Said("：没有英文原文")));
      continue;
    }
    platform::PoEntry entry;
    entry.context = Utf8(CardPlace(card));
    entry.source = Utf8(source);
    Text translation = StoredTranslationIn(card.bytes);
    // A stored translation wins; the machine is asked only when none is stored, and only a
    // non-empty answer is taken, marked fuzzy for review.
    if (!translation.empty()) {
      ++outcome.stored;
    } else if (machine) {
      if (std::optional<Text> machined = machine(card); machined && !machined->empty()) {
        translation = std::move(*machined);
        entry.fuzzy = true;
        ++outcome.machine;
      }
    }
    entry.translation = MatchNewlines(entry.source, Utf8(translation));
    entry.extractedComments = CommentLine("角色：", card.role) + "\n" + CommentLine("卡牌：", card.name);
    entries.push_back(std::move(entry));
  }
  // entries is set only after a successful write, so a failed export reports zero entries along
  // with the error.
  if (const std::optional<std::string> error = platform::WritePoFile(nativePoPath, Header(), entries)) {
    outcome.error = LocalText(*error);
    return outcome;
  }
  outcome.entries = entries.size();
  return outcome;
}

ImportPlan PlanPoImport(const std::string& nativePoPath, const std::vector<CardText>& cards,
                        bool takeFuzzy) {
  ImportPlan plan;
  const platform::PoRead read = platform::ReadPoFile(nativePoPath);
  if (!read.errors.empty()) {
    plan.error = TextConcat(Said("PO 文件读不了："), LocalText(read.errors.front()));
    return plan;
  }
  std::string charset = read.charset;
  // The charset is compared without regard to case, and a file that names no charset is accepted.
  for (char& c : charset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!charset.empty() && charset != "UTF-8" && charset != "ASCII") {
    plan.error = TextConcat(Said("只读 UTF-8 编码的 PO 文件，这个文件是 "), Text(read.charset));
    return plan;
  }
  std::unordered_map<std::string, const CardText*> byPlace;
  // Keys are the UTF-8 places, the same form ExportPo writes as each context; for a duplicate
  // place, emplace keeps the first card.
  for (const CardText& card : cards) byPlace.emplace(Utf8(CardPlace(card)), &card);

  for (const platform::PoEntry& entry : read.entries) {
    // Every entry yields an item, and the checks below run in order, the first that applies
    // setting its status.
    ImportItem& item = plan.items.emplace_back();
    item.place = LocalText(entry.context);
    const auto found = byPlace.find(entry.context);
    if (found == byPlace.end()) {
      item.status = ImportStatus::kNoSuchCard;
      item.reason = Said("找不到这张卡牌的描述文件");
      continue;
    }
    const CardText& card = *found->second;
    item.path = card.path;
    item.now = StoredTranslationIn(card.bytes);
    if (entry.translation.empty()) {
      item.status = ImportStatus::kUntranslated;
      item.reason = Said("没有译文");
      continue;
    }
    if (entry.fuzzy && !takeFuzzy) {
      item.status = ImportStatus::kFuzzySkipped;
      item.reason = Said("译文标为待审（fuzzy），未采用");
      continue;
    }
    // The entry must carry the file's current source; a changed English text would pair the
    // translation with the wrong source.
    if (entry.source != Utf8(DescriptionSource(card.bytes))) {
      item.status = ImportStatus::kSourceChanged;
      item.reason = Said("英文原文已与文件不同，未写入");
      continue;
    }
    const std::string nowUtf8 = Utf8(item.now);
    // The entry counts as unchanged when it equals the stored translation as is, or with the
    // newline shape that export gives it.
    if (!item.now.empty() &&
        (entry.translation == nowUtf8 || entry.translation == MatchNewlines(entry.source, nowUtf8))) {
      item.after = item.now;
      item.status = ImportStatus::kUnchanged;
      continue;
    }
    Translation936 translation = TranslationFromUtf8(entry.translation);
    if (!translation.text) {
      item.status = ImportStatus::kRefused;
      item.reason = translation.reason;
      continue;
    }
    item.after = *translation.text;
    ComposedDescription composed = ComposeDescription(card.bytes, item.after);
    if (!composed.bytes) {
      item.status = ImportStatus::kRefused;
      item.reason = composed.reason;
      continue;
    }
    // Bytes identical to the file's current ones need no write.
    if (*composed.bytes == card.bytes) {
      item.status = ImportStatus::kUnchanged;
      continue;
    }
    item.status = ImportStatus::kChange;
    // Each write carries the bytes as read along with the new ones.
    plan.writes.push_back({card.path, card.nativePath, card.bytes, std::move(*composed.bytes)});
  }
  return plan;
}

}  // namespace cb
