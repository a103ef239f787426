#include "vondel/small_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "vondel/dialog_text.h"
#include "vondel/library_binding.h"
#include "vondel/library_text.h"
#include "vondel/test_data.h"
#include "vondel/vondel_app.h"

namespace {

QString WidgetText(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  return QString();
}

void SetWidgetText(QWidget* w, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(w)) label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(text);
}

QPushButton* OkButton(QDialog* dialog) {
  auto* ok = new QPushButton("OK", dialog);
  ok->setObjectName("1");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return ok;
}

}  // namespace

bool CTranslateDialog::OnInitDialog() {
  for (QWidget* child : findChildren<QWidget*>()) {
    std::string text = WidgetText(child).toStdString();
    if (text.empty()) continue;
    if (ExpandDialogText(text)) SetWidgetText(child, QString::fromStdString(text));
  }
  return true;
}

void CTranslateDialog::showEvent(QShowEvent* event) {
  if (!m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

CAboutDlg::CAboutDlg(QWidget* parent) : CTranslateDialog(parent) {
  setWindowTitle("About Vondel");
  auto* layout = new QVBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  layout->addWidget(icon);
  layout->addWidget(new QLabel("Quellor Configurator Vers 4.0", this));
  auto* copyright = new QLabel("::COPYRIGHT", this);
  copyright->setObjectName("210");
  layout->addWidget(copyright);
  auto* web = new QLabel("::WEB_ADDR", this);
  web->setObjectName("211");
  layout->addWidget(web);
  layout->addWidget(OkButton(this), 0, Qt::AlignRight);
}

CStartDialog::CStartDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Barcode Start Options");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please select the start mode for you barcode configuration tool. ", this));
  m_radios = new QButtonGroup(this);
  const struct {
    int id;
    const char* text;
  } radios[] = {{188, "Import existing devices type from SAP"},
                {189, "Start with predefined values"},
                {190, "Compatibility mode (without configurator)"}};
  int mode = 0;
  for (const auto& r : radios) {
    auto* radio = new QRadioButton(r.text, this);
    radio->setObjectName(QString::number(r.id));
    m_radios->addButton(radio, mode++);
    layout->addWidget(radio);
  }
  layout->addWidget(OkButton(this), 0, Qt::AlignRight);
}

bool CStartDialog::OnInitDialog() {
  if ((TheBinding().libraryFeatureFlags & (kFeatureConfigurator | kFeatureCompact)) == 0) {
    m_mode = 2;
    setResult(kDialogOk);
    return true;
  }
  if (QAbstractButton* b = m_radios->button(m_mode)) b->setChecked(true);
  return false;
}

int CStartDialog::exec() {
  if (OnInitDialog()) return kDialogOk;
  return QDialog::exec();
}

void CStartDialog::accept() {
  if (m_radios->checkedId() >= 0) m_mode = m_radios->checkedId();
  done(kDialogOk);
}

CMaxicodeDlg::CMaxicodeDlg(MaxicodeFields& fields, QWidget* parent) : QDialog(parent), m_fields(fields) {
  setWindowTitle("Maxicode Data");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  int i = 0;
  for (const MaxicodeField& f : kMaxicodeFieldTable) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(f.controlId));
    edit->setMaxLength(f.maxChars);
    connect(edit, &QLineEdit::textEdited, this, [this] { OnChange(); });
    m_edits[i++] = edit;
    form->addRow(f.label, edit);
  }
  m_validation = new QCheckBox("Address Validation", this);
  m_validation->setObjectName(QString::number(kMaxicodeValidationId));
  connect(m_validation, &QCheckBox::clicked, this, [this] { OnChange(); });
  form->addRow(QString(), m_validation);
  layout->addLayout(form);
  layout->addWidget(OkButton(this), 0, Qt::AlignRight);
  DoDataExchange(false);
}

QLineEdit* CMaxicodeDlg::Field(int controlId) const {
  for (int i = 0; i < CountOf(kMaxicodeFieldTable); ++i) {
    if (kMaxicodeFieldTable[i].controlId == controlId) return m_edits[i];
  }
  return nullptr;
}

bool CMaxicodeDlg::DoDataExchange(bool save) {
  if (!save) {
    m_filling = true;
    for (int i = 0; i < CountOf(kMaxicodeFieldTable); ++i) {
      const MaxicodeField& f = kMaxicodeFieldTable[i];
      m_edits[i]->setText(FromLibraryBytes(m_fields.*f.member).left(f.maxChars));
    }
    m_validation->setChecked(m_fields.addressValidation);
    m_filling = false;
    return true;
  }
  // Every field is checked before any member changes.
  std::string values[CountOf(kMaxicodeFieldTable)];
  for (int i = 0; i < CountOf(kMaxicodeFieldTable); ++i) {
    const MaxicodeField& f = kMaxicodeFieldTable[i];
    std::string message;
    if (!ToLibraryBytes(m_edits[i]->text().left(f.maxChars), values[i], message)) {
      const std::string text = std::string(f.label) + ": " + message;
      MessageBoxA(WindowHandle(this), text.c_str(), "Vondel", MB_OK | MB_ICONEXCLAMATION);
      m_edits[i]->setFocus();
      return false;
    }
  }
  for (int i = 0; i < CountOf(kMaxicodeFieldTable); ++i) m_fields.*kMaxicodeFieldTable[i].member = values[i];
  m_fields.addressValidation = m_validation->isChecked();
  return true;
}

void CMaxicodeDlg::OnChange() {
  if (m_filling) return;
  if (DoDataExchange(true) && m_owner) m_owner->UpdatePreview();
  DoDataExchange(false);
}
