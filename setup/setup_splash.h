// The edition's picture, shown for a moment before the wizard.
#pragma once

#include <QLabel>
#include <QPointer>

class SPLASH {
 public:
  SPLASH() = default;
  virtual ~SPLASH();
  SPLASH(const SPLASH&) = delete;
  SPLASH& operator=(const SPLASH&) = delete;

  // A framed picture window of 300 x 300 at (300, 300), not yet visible.
  void Create(QWidget* parent, const QPixmap& picture);
  // Centred over the parent, shown and painted.
  void Show();
  void Hide();
  QLabel* Window() const { return m_window; }

 private:
  bool m_visible = false;
  QWidget* m_parent = nullptr;
  QPointer<QLabel> m_window;
};
