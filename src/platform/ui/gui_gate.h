// The hand-over of work from worker threads to the GUI thread.
//
// Workers never touch widgets: they hand each change to the GUI thread and
// wait for it. The gate lives for the whole process (it is never destroyed),
// so a worker still running while the program ends finds it closed and
// simply stops handing work over. Closing order at exit: the message loop
// returns, CloseGuiGate, then the widgets are destroyed (which drops any work
// still queued and wakes its workers).
#pragma once

#include <QObject>
#include <functional>
#include <mutex>

namespace cb::platform {

// Opens the gate towards the receiver, a QObject living on the GUI thread.
void OpenGuiGate(QObject* receiver);

// Closes the gate; from now on RunOnGuiThread does nothing and returns false.
void CloseGuiGate();

// Runs the work on the GUI thread and waits until it has run. On the GUI
// thread itself the work runs at once. False when the gate is closed or the
// work was dropped unrun because the receiver went away.
bool RunOnGuiThread(std::function<void()> work);

// Runs the work on the thread of the receiver (a QObject whose thread runs
// an event loop) and waits until it has run, or has been dropped unrun
// (false) because the receiver was deleted first. On that thread itself the
// work runs at once. receiverLock is the lock that keeps the receiver from
// being deleted meanwhile; it is released once the work is queued.
bool RunOnThreadOfAndWait(QObject& receiver, std::unique_lock<std::mutex> receiverLock,
                          std::function<void()> work);

}  // namespace cb::platform
