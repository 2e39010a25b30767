// The main window, built from its stored form (main_window.ui), and its three
// event handlers.
#pragma once

#include <QWidget>
#include <memory>

#include "platform/ui/ico_listbox_ex.h"
#include "platform/ui/window_ex.h"
#include "base/types.h"

namespace Ui {
class MainWindow;
}

namespace cb {

// The lists' geometry as the size-changed handler computed it last; the
// role list's height may be zero or negative for a low window, which the
// widget itself shows as zero.
struct ListLayout {
  int cardListWidth = 0;
  int roleListTop = 0;
  int roleListWidth = 0;
  int roleListHeight = 0;
};

// The layout arithmetic for an outer window size W x H and CardList's top T
// and height HC.
ListLayout ComputeListLayout(int outerWidth, int outerHeight, int cardTop, int cardHeight);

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
  ListLayout lastLayout_;
  bool created_ = false;
};

// Creation complete: maximised placement, roles listed, 16 empty cards,
// CurrentRole and both captions from the current role, then the card
// template and the start-up card fill.
void OnMainWindowCreated(MainWindow& window);

// Size changed: CardList as wide as the window, RoleList below CardList down
// to the window's outer bottom edge.
void OnMainWindowResized(MainWindow& window);

// A role chosen: CurrentRole and both captions, then one reload thread.
void OnRoleSelected(MainWindow& window);

}  // namespace cb
