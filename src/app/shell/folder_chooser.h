// The data-folder chooser. Data sets made on Windows may arrive with folder
// names in raw 936 bytes, which are no UTF-8 and which Qt's own file dialog
// neither lists nor opens: this chooser lists a folder's sub-folders as the
// role list names them (936 read), and gives back the chosen folder as a
// 936 path that the file system finds again.
#pragma once

#include <QDialog>
#include <vector>

#include "base/types.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace cb {

class FolderChooser : public QDialog {
  Q_OBJECT

 public:
  // Opened on `start` (936); a folder that cannot be listed shows no
  // sub-folders.
  FolderChooser(QWidget* parent, const QString& title, const Text& start);

  // The folder whose sub-folders are shown.
  const Text& folder() const { return folder_; }
  // Shows `folder`'s sub-folders.
  void Enter(Text shown);
  // What the dialog chose: the selected sub-folder, or the folder shown
  // when none is selected.
  Text chosen() const;

  // Asks for a folder, starting at `start`; empty when the user cancels.
  static Text Choose(QWidget* parent, const QString& title, const Text& start);

 private:
  void Up();
  void EnterTyped();

  Text folder_;
  std::vector<Text> subfolders_;
  QLineEdit* path_;
  QListWidget* list_;
  QPushButton* up_;
};

}  // namespace cb
