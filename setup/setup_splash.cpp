/*
 * Shows a framed picture in its own window, with Create called before Show and Hide. The QPointer
 * becomes null if the parent deletes the label first, so the destructor does not delete it again.
 */
#include "setup/setup_splash.h"

#include <QApplication>
#include <QScreen>

SPLASH::~SPLASH() { delete m_window; }

void SPLASH::Create(QWidget* parent, const QPixmap& picture) {
  m_parent = parent;
  m_window = new QLabel(parent, Qt::SplashScreen | Qt::FramelessWindowHint);
  m_window->setObjectName("splash");
  m_window->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_window->setLineWidth(2);
  m_window->setPixmap(picture);
  m_window->setAlignment(Qt::AlignCenter);
  m_window->setGeometry(300, 300, 300, 300);
}

void SPLASH::Show() {
  if (!m_window) return;
  if (m_parent) {
    // A hidden parent is replaced by the free area of its screen, which centres the splash there.
    const QRect over = m_parent->isVisible() ? m_parent->frameGeometry() : m_parent->screen()->availableGeometry();
    m_window->move(over.center() - m_window->rect().center());
  }
  m_window->show();
  m_window->repaint();
  m_visible = true;
}

void SPLASH::Hide() {
  if (m_window) m_window->hide();
  m_visible = false;
}
