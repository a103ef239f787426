// The installer's main window: hidden, or maximized behind the dialogs with a blue background
// and the title of what is being done.
#pragma once

#include <QWidget>

class CVondelView : public QWidget {
  Q_OBJECT
 public:
  explicit CVondelView(QWidget* parent);
  // The title painted now ("" when there is none).
  static QString Title();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CMainFrame : public QWidget {
  Q_OBJECT
 public:
  CMainFrame();
  CVondelView* View() const { return m_view; }

 private:
  CVondelView* m_view;
};
