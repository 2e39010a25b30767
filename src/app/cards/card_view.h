// The card view: one card of CardList read whole. A double-click or Enter on
// a card opens it beside the main window: the card picture larger, the name
// and the whole description, selectable and copyable, with the English
// source beside a Chinese text that was translated or stored after "#FUGE#".
// It takes the card as the card panel shows it; only the picture is read
// again, larger.
//
// The view follows its card. When the item changes (a translation arrives)
// it shows the new values; when a role selection replaces the items it moves
// to the same card of the new role and shows nothing of the new role's card
// until the new items are in the list, so it never shows the old role's.
//
// "编辑译文" (or F2 on a card) makes the Chinese text editable; "保存" asks
// for it to be stored (saveRequested) and the view waits for the answer
// (saveFinished): done, it shows the card as stored; refused, it stays in
// the editor and says why. Esc or "取消" leaves the editor and the file.
#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>

#include "app/work/background_work.h"
#include "app/cards/card_panel.h"
#include "base/types.h"
#include "platform/ui/ico_listbox_ex.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace cb {

class WholeTextView;

// The small note saying how a card's files were written: "编码：GBK",
// "编码：UTF-8" or "编码：UTF-8（BOM）", naming name and description apart
// when they differ.
QString EncodingNote(CardTextEncoding name, CardTextEncoding description);
// Why the card picture file at `path` (936) gives no picture, its bytes
// having been read as `content`: "没有图片文件" when there is no such file,
// "图片文件是空的", "图片文件读不出来" when it is there but cannot be read
// (not a file, no permission), "不是图片" when its bytes decode to none;
// each followed by the file's name.
QString PictureAbsence(const Text& path, const Bytes& content);

// The card picture as decoded for the view, or why there is none.
struct ViewPicture {
  QImage image;
  QString absence;
};

class CardView : public QDialog {
  Q_OBJECT

 public:
  // A hidden view over the card panel's cards, beside `parent`. itemsBehind:
  // a role selection is still waiting for its reload to replace the items.
  CardView(QWidget& parent, const CardPanel& cards, BackgroundWork& work, bool itemsBehind);
  ~CardView() override;

  // Shows item `row` (0-based) of CardList, card row + 1 of the role shown,
  // and brings the view to the front.
  void showCard(int row);

  // A role was selected: the items still hold the previous role's cards
  // until the reload replaces them.
  void roleChosen(const Text& role);
  // The list's items were removed, inserted or reset.
  void itemsReplaced();
  // Items first..last changed.
  void itemsChanged(int first, int last);

  // Makes the Chinese text of the card shown editable.
  void startEditing();
  // True while the Chinese text is being edited.
  bool editing() const { return editing_; }
  // The answer to saveRequested for card `number` of `role`: an empty reason
  // leaves the editor, any other is shown and the editor stays.
  void saveFinished(const Text& role, int number, const QString& reason);

  // What the view shows.
  int cardRow() const { return row_; }
  const Text& role() const { return role_; }
  QString name() const;
  QString description() const;
  // The English source, empty when none stands beside the description.
  QString source() const;
  bool showsSource() const { return showsSource_; }
  // The picture as decoded for the view; null while loading or without one.
  QImage picture() const { return picture_; }
  bool pictureLoading() const { return pictureLoading_; }

 public slots:
  // Closing (Esc, the close button, the window's own close) empties the view;
  // Esc while editing leaves the editor only.
  void done(int result) override;
  void reject() override;

 signals:
  // "保存": the text typed for card `number` of `role`.
  void saveRequested(const Text& role, int number, const QString& text);

 private:
  void stopEditing();
  void loadPicture();
  void showItem();
  void showPicture();

  QWidget& parent_;
  const CardPanel& cards_;
  BackgroundWork& work_;
  Text role_;
  int row_ = -1;
  bool itemsBehind_ = false;
  bool placed_ = false;
  bool showsSource_ = false;
  bool pictureLoading_ = false;
  bool editing_ = false;
  bool saving_ = false;
  QImage picture_;
  QFutureWatcher<ViewPicture> watcher_;

  QLabel* pictureLabel_;
  QLabel* nameLabel_;
  QLabel* encodingLabel_;
  QLabel* descriptionHeading_;
  QLabel* sourceHeading_;
  WholeTextView* descriptionText_;
  WholeTextView* sourceText_;
  QPlainTextEdit* editor_;
  QLabel* editProblem_;
  QPushButton* editButton_;
  QPushButton* saveButton_;
  QPushButton* cancelButton_;
};

// Opens the card view when CardList activates a card (double-click, Enter
// or the card's menu) and keeps it informed of role selections and of the
// card panel's changes. The view is made on first use.
class CardViewHost : public QObject {
  Q_OBJECT

 public:
  CardViewHost(QWidget& parent, platform::IcoListboxEx* cardList, const CardPanel& cards,
               BackgroundWork& work);

  // Opens the view on item `row`.
  void Open(int row);
  // Opens the view on item `row` with its Chinese text in the editor.
  void Edit(int row);
  // A role was selected; its reload has not yet replaced the items.
  void RoleChosen(const Text& role);
  // Passes the answer to the view's saveRequested on.
  void SaveFinished(const Text& role, int number, const QString& reason);

 signals:
  // The view asks for the text to be stored into the card's description.
  void saveRequested(const Text& role, int number, const QString& text);

 private:
  QWidget& parent_;
  const CardPanel& cards_;
  BackgroundWork& work_;
  QPointer<CardView> view_;
  bool itemsBehind_ = false;
};

}  // namespace cb
