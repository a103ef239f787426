// Waits for a state the event loop brings (a window's activation, an edit ending), never for a
// time: on a busy machine window-system events arrive late, after timers a test has started.
// The limit only ends a test that would otherwise hang; no state takes nearly that long.
#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

constexpr int kEventWaitMs = 30000;

// True once the condition holds, the event loop running meanwhile.
template <typename Condition>
bool WaitUntil(Condition condition) {
  return QTest::qWaitFor(condition, kEventWaitMs);
}

// The widget's window is shown and active, as a user meets it: keys go to its focus widget, and
// moving the focus inside it sends focus events. Both views of activation must agree: the window
// system's focus window, and the widgets' active window (a popup menu holds only the former).
inline bool WaitForActive(QWidget* widget) {
  QWidget* window = widget->window();
  return WaitUntil([window] {
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed() && handle->isActive() && window->isActiveWindow();
  });
}

}  // namespace testsupport
