/*
 * Reads a data set's card description files from the disk: each role subfolder of the
 * configuration is probed for cards 1 to kCardsPerRole. Each card whose description file reads
 * comes back with its bytes, its paths and, when it has one, its name. CardPlace then names a card
 * as role/number for the PO exchange.
 */
#include "keep/card_texts.h"

#include "base/concat.h"
#include "files/card_files.h"
#include "files/path_title.h"
#include "files/subfolders.h"
#include "platform/sys/folder_files.h"
#include "platform/sys/native_path.h"
#include "text/number_text.h"

namespace cb {
namespace {

// Far above any description; keeps a stray huge file from being read whole.
constexpr std::uint64_t kMostDescriptionBytes = std::uint64_t{64} << 20;

}  // namespace

std::optional<CardText> ReadCardDescription(const Text& roleFolder, int number) {
  const CardFiles files = CardFilesOf(roleFolder, number);
  CardText card;
  card.nativePath = platform::NativePath(files.description.view());
  // A failed read here drops the whole card, while the name file below is optional and its failure
  // only leaves name empty; both reads stop at kMostDescriptionBytes.
  std::optional<std::string> bytes = platform::ReadFileUpTo(card.nativePath, kMostDescriptionBytes);
  if (!bytes) return std::nullopt;
  card.role = PathTitle(roleFolder);
  card.number = number;
  card.path = files.description;
  card.bytes = Bytes(std::move(*bytes));
  if (std::optional<std::string> name =
          platform::ReadFileUpTo(platform::NativePath(files.name.view()), kMostDescriptionBytes))
    card.name = Text(std::move(*name));
  return card;
}

std::vector<CardText> ReadCardDescriptions(const Text& configuration) {
  TextList roles;
  ListSubfolders(configuration, roles, {.fullPath = true});
  std::vector<CardText> cards;
  for (const Text& roleFolder : roles.items()) {
    // Numbers with no readable description file are skipped, so gaps inside a role cost nothing.
    for (int n = 1; n <= kCardsPerRole; ++n) {
      if (std::optional<CardText> card = ReadCardDescription(roleFolder, n)) cards.push_back(std::move(*card));
    }
  }
  return cards;
}

// A card of role Knight numbered 3 gives "Knight/3".
Text CardPlace(const CardText& card) { return TextConcat(card.role, "/", IntegerToText(card.number)); }

}  // namespace cb
