/*
 * Keeps past queries newest first, capped at kKept, with no blanks or repeats; Older and Newer
 * move a walk index that starts at -1, and Add resets it.
 */
#include "app/finding/search_history.h"

namespace cb {

SearchHistory::SearchHistory(const QStringList& past) {
  for (const QString& query : past) {
    if (entries_.size() >= kKept) break;
    if (query.trimmed().isEmpty() || entries_.contains(query)) continue;
    entries_.push_back(query);
  }
}

bool SearchHistory::Add(const QString& query) {
  EndWalk();
  // Re-adding the current newest changes nothing and reports false.
  if (query.trimmed().isEmpty() || (!entries_.isEmpty() && entries_.front() == query)) return false;
  entries_.removeAll(query);
  entries_.push_front(query);
  while (entries_.size() > kKept) entries_.pop_back();
  return true;
}

std::optional<QString> SearchHistory::Older() {
  // With two entries, the walk goes -1, 0, 1, then stays at 1.
  if (at_ + 1 >= entries_.size()) return std::nullopt;
  return entries_[++at_];
}

std::optional<QString> SearchHistory::Newer() {
  if (at_ < 0) return std::nullopt;
  // Stepping below the newest ends the walk and clears the field.
  if (--at_ < 0) return QString();
  return entries_[at_];
}

}  // namespace cb
