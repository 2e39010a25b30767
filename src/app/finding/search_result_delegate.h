// How the search bar paints a result row.
#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>

#include "app/finding/search_results.h"

namespace cb {

// The height of a result row.
inline constexpr int kResultRowHeight = 40;

// Paints a result: the role's picture, then two lines: the role and card
// with their names in bold, and the description around the match with the
// match marked.
class ResultDelegate : public QStyledItemDelegate {
 public:
  ResultDelegate(const SearchResults& model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override;

  // Draws a made-up row and the list's scroll bar in use off screen so that
  // the fonts a row uses (the bold face, the fallback for Chinese), their
  // glyphs and the style's pictures of a selected row and a scroll bar's
  // handle are made before the first keystroke rather than on it.
  static void WarmUp(const QAbstractItemView& list);

 private:
  const SearchResults& model_;
};

}  // namespace cb
