/*
 * Paints the blue backdrop and chooses its title from the global setup::SetupMode at each paint.
 * The mode is a plain variable, so changing it repaints nothing by itself: the code that sets it
 * has to call update() on the view, as OnInstall does. CMainFrame holds the view in a layout
 * without margins, so blue fills the whole window.
 */
#include "setup/setup_background.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "setup/setup_mode.h"

CVondelView::CVondelView(QWidget* parent) : QWidget(parent) { setObjectName("view"); }

QString CVondelView::Title() {
  switch (setup::SetupMode) {
    case setup::kSetupModeLibrary: return "Quellor for SAPLPD and SAPSprint";
    case setup::kSetupModeServer: return "Trevant Server";
    case setup::kSetupModeRemoveOrRepair: return "Uninstall Barcode Software";
    default: return QString();
  }
}

void CVondelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 255));
  const QString title = Title();
  if (title.isEmpty()) return;
  QFont font("Arial");
  font.setPointSize(36);
  font.setBold(true);
  font.setItalic(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // The offsets are taken off the size as well, so the text area ends at the view's edges: 800 x
  // 600 leaves 750 x 500.
  painter.drawText(QRect(50, 100, width() - 50, height() - 100), Qt::AlignLeft | Qt::AlignTop, title);
}

CMainFrame::CMainFrame() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_view(new CVondelView(this)) {
  setObjectName("mainFrame");
  setWindowTitle("Ostrel -- Install Barcode Software");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  // Dialogs centre on their owner: while hidden, too, the frame covers the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
}
