// Loaded by a test into the real setup program (QT_QPA_GENERIC_PLUGINS=dialogdriver): it answers
// the choice dialog with the radio button that QUELLOR_DRIVE_CHOICE names and OK, presses the
// default button of every message box after appending its text to QUELLOR_DRIVE_RECORD, and
// rejects any other dialog. So a test runs setup as the uninstall entry starts it.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

namespace {

class DialogDriver : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(object);
    if (event->type() != QEvent::Show || !dialog || !dialog->isWindow()) return false;
    QPointer<QDialog> shown(dialog);
    QTimer::singleShot(0, this, [shown] {
      if (shown) Drive(shown);
    });
    return false;
  }

 private:
  static void Drive(QDialog* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      QFile record(qEnvironmentVariable("QUELLOR_DRIVE_RECORD"));
      if (record.open(QIODevice::Append)) record.write((box->text() + "\n").toUtf8());
      if (QAbstractButton* button = box->defaultButton()) button->click();
      else box->reject();
      return;
    }
    auto* choice = dialog->findChild<QRadioButton*>(qEnvironmentVariable("QUELLOR_DRIVE_CHOICE"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (dialog->objectName() != "deleteDialog" || !choice || !choice->isEnabled() || !buttons) {
      dialog->reject();
      return;
    }
    choice->click();
    buttons->button(QDialogButtonBox::Ok)->click();
  }
};

}  // namespace

class DialogDriverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "dialog_driver_plugin.json")
 public:
  QObject* create(const QString&, const QString&) override {
    auto* driver = new DialogDriver;
    QCoreApplication::instance()->installEventFilter(driver);
    return driver;
  }
};

#include "dialog_driver_plugin.moc"
