// The main window, built from its stored form (main_window.ui): the role
// list, the card list and the frame component, and nothing of what they
// show. Its size changes are announced; what they mean is the browser's.
#pragma once

#include <QWidget>
#include <memory>

#include "platform/ui/ico_listbox_ex.h"
#include "platform/ui/window_ex.h"

namespace Ui {
class MainWindow;
}

namespace cb {

// The window's placements as the form's creation handler chooses them.
inline constexpr int kPlacementMinimised = 2;
inline constexpr int kPlacementMaximised = 3;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the window and its components from the form, hidden, at the
  // stored placement.
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  platform::IcoListboxEx* roleList() const;
  platform::IcoListboxEx* cardList() const;
  platform::WindowEx* frameComponent() const;
  // CardList's top and height as the form stores them.
  int storedCardTop() const { return storedCardTop_; }
  int storedCardHeight() const { return storedCardHeight_; }

  // Shows the window in the placement chosen: 3 maximised, 2 minimised,
  // anything else normal.
  void ShowInPlacement();
  int placement = 0;

 signals:
  // The window's size changed.
  void resized();
  // A local folder was dropped on the window.
  void folderDropped(const QString& folder);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Once the window manager has framed the window in its normal state at
  // the stored size: the client shrunk so that the frame, not the client,
  // has that size. Once only, so a size the user gives is theirs.
  void FitFrameToStoredSize();

  std::unique_ptr<Ui::MainWindow> ui_;
  int storedCardTop_ = 0;
  int storedCardHeight_ = 0;
  QSize storedOuterSize_;
  bool frameFitted_ = false;
  bool fitQueued_ = false;
};

}  // namespace cb
