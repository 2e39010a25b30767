// The search bar's results: the rows of the last search, one a card (or a
// role), with what each shows.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ui/picture.h"
#include "search/search_index.h"

namespace cb {

// The side of a result's role picture, in device-independent pixels.
inline constexpr int kResultIconSide = 32;

// The rows of the last search, with what each shows: role picture and
// title, card name and the matching part of the description, marked. The
// texts are made when a row is first painted or read, so a keystroke pays
// for the rows in view, not for every row found.
class SearchResults : public QAbstractListModel {
 public:
  struct Texts {
    QString title, card, name;        // "角色", " · 卡牌 n ", "名称"
    QString before, match, after;     // the description around the match
  };
  struct Shown {
    search::SearchRow row;
    platform::Picture picture;
    mutable std::optional<Texts> texts;
  };
  using TextsOf = std::function<Texts(const search::SearchRow&)>;

  SearchResults(QObject* parent, TextsOf textsOf) : QAbstractListModel(parent), textsOf_(std::move(textsOf)) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  // Beside the text shown, which card a row is and where it matched.
  static constexpr int kRoleIndexRole = Qt::UserRole;       // the role's index in role order
  static constexpr int kCardNumberRole = Qt::UserRole + 1;  // 1..16, 0 for a role's own row
  static constexpr int kMatchFieldRole = Qt::UserRole + 2;  // search::MatchField

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const search::SearchRow& found = rows_[static_cast<std::size_t>(index.row())].row;
    if (role == kRoleIndexRole) return found.role;
    if (role == kCardNumberRole) return found.card;
    if (role == kMatchFieldRole) return static_cast<int>(found.field);
    const Texts* texts = TextsAt(index.row());
    if (!texts) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      QString line = texts->title + texts->card + texts->name;
      const QString snippet = texts->before + texts->match + texts->after;
      if (!snippet.isEmpty()) line += QStringLiteral("\n") + snippet;
      return line;
    }
    return {};
  }

  const Texts* TextsAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const Shown& shown = rows_[static_cast<std::size_t>(row)];
    if (!shown.texts) shown.texts = textsOf_(shown.row);
    return &*shown.texts;
  }

  // Rows coming to or going from an empty list are inserted or removed
  // rather than reset: the view then keeps its layout state instead of
  // rebuilding it on the first key.
  void Replace(std::vector<Shown> rows) {
    const int before = static_cast<int>(rows_.size());
    const int after = static_cast<int>(rows.size());
    if (before == 0 && after > 0) {
      beginInsertRows({}, 0, after - 1);
      rows_ = std::move(rows);
      endInsertRows();
    } else if (before > 0 && after == 0) {
      beginRemoveRows({}, 0, before - 1);
      rows_.clear();
      endRemoveRows();
    } else {
      beginResetModel();
      rows_ = std::move(rows);
      endResetModel();
    }
  }

  const std::vector<Shown>& rows() const { return rows_; }

  // The role's picture at the size it is drawn, made once a role rather than
  // scaled again at every paint; a few hundred roles are kept at most.
  const QImage& IconOf(const Shown& shown, qreal ratio) const {
    auto found = icons_.find(shown.row.role);
    if (found != icons_.end() && found->second.devicePixelRatio() == ratio) return found->second;
    // A role list may not have decoded a picture yet: nothing is kept then.
    static const QImage kNone;
    if (!shown.picture || shown.picture->isNull()) return kNone;
    if (icons_.size() >= kIconsKept) icons_.clear();
    const int side = qRound(kResultIconSide * ratio);
    QImage icon = shown.picture->scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    icon.setDevicePixelRatio(ratio);
    return icons_[shown.row.role] = std::move(icon);
  }
  void ForgetIcons() { icons_.clear(); }

 private:
  static constexpr std::size_t kIconsKept = 256;
  mutable std::unordered_map<int, QImage> icons_;
  TextsOf textsOf_;
  std::vector<Shown> rows_;
};

}  // namespace cb
