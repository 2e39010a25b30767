// The main window, built from its stored form (main_window.ui), and its three
// event handlers.
#pragma once

#include <QWidget>
#include <memory>

#include "base/types.h"
#include "platform/ui/ico_listbox_ex.h"
#include "platform/ui/window_ex.h"

namespace Ui {
class MainWindow;
}

namespace cb {

// The lists' geometry as the size-changed handler computed it last.
struct ListLayout {
  int cardListWidth = 0;
  int cardListHeight = 0;
  int roleListTop = 0;
  int roleListWidth = 0;
  int roleListHeight = 0;
};

// The layout for a window of outer width W and client height H, CardList's
// top T and stored height HC, and the height the role list needs to show one
// full row of roles. Both lists are W wide. Where H - T - HC leaves that row,
// CardList keeps HC and RoleList starts at T + HC; where it does not,
// CardList gives up what the row needs (down to nothing). RoleList always
// ends at the client area's bottom edge.
ListLayout ComputeListLayout(int outerWidth, int clientHeight, int cardTop, int storedCardHeight,
                             int roleRowHeight);

// The height RoleList needs to show one full row of roles, picture and
// title: its frame, the spacing above and below and one item.
int RoleRowHeight(const platform::IcoListboxEx& roleList);

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the window and its components from the form, hidden, at the
  // stored placement; runDirectory is the folder every data path starts from.
  explicit MainWindow(Text runDirectory, QWidget* parent = nullptr);
  ~MainWindow() override;

  platform::IcoListboxEx* roleList() const;
  platform::IcoListboxEx* cardList() const;
  platform::WindowEx* frameComponent() const;
  const Text& runDirectory() const { return runDirectory_; }
  // CardList's height as the form stores it.
  int storedCardHeight() const { return storedCardHeight_; }
  const ListLayout& lastLayout() const { return lastLayout_; }
  void setLastLayout(const ListLayout& layout) { lastLayout_ = layout; }

  // Raises, in this order, creation complete (OnMainWindowCreated) and size
  // changed (OnMainWindowResized); position changed is not handled.
  void raiseCreationEvents();
  // Shows the window in the placement the creation handler chose.
  void showInPlacement();

  // The placement the creation handler set: 3 is maximised.
  int placement = 0;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<Ui::MainWindow> ui_;
  Text runDirectory_;
  int storedCardHeight_ = 0;
  ListLayout lastLayout_;
  bool created_ = false;
};

// Creation complete: maximised placement, roles listed, 16 empty cards,
// CurrentRole and both captions from the current role, then the card
// template and the start-up card fill (its translations follow on a worker).
void OnMainWindowCreated(MainWindow& window);

// Size changed: both lists as wide as the window's outer width, RoleList
// below CardList down to the client area's bottom edge, at least one full
// row of roles high where the window allows (CardList scrolls meanwhile).
void OnMainWindowResized(MainWindow& window);

// A role chosen: CurrentRole and both captions, then one reload thread.
void OnRoleSelected(MainWindow& window);

}  // namespace cb
