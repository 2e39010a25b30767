// The searches the user made before, newest first, and walking back through
// them from an empty search field as a shell's history is walked.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace cb {

class SearchHistory {
 public:
  // How many past searches are kept.
  static constexpr int kKept = 30;

  // Past searches newest first, as remembered; blank and repeated ones are
  // dropped and only the newest kKept kept.
  explicit SearchHistory(const QStringList& past = {});

  // Keeps `query` as the newest search (moved up when it was there before);
  // a blank query is not kept. True when the list changed. Ends any walk.
  bool Add(const QString& query);

  // The next older search of the walk, the newest on the first step; none
  // past the oldest (the walk stays there).
  std::optional<QString> Older();
  // The next newer search of the walk; the empty text when the walk steps
  // past the newest and ends; none when there is no walk.
  std::optional<QString> Newer();
  // Whether a walk is under way, and ends it (the user typed).
  bool Walking() const { return at_ >= 0; }
  void EndWalk() { at_ = -1; }

  const QStringList& entries() const { return entries_; }

 private:
  QStringList entries_;
  int at_ = -1;  // the entry the walk shows, -1 when none
};

}  // namespace cb
