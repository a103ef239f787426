/*
 * Builds the wizard that comes before an installation: an introduction, a welcome with the legal
 * warning, and the licence. Each page sets its texts beside the same picture through
 * PictureLayout. CSetupWizard joins the pages, keeps the window title in step with them and emits
 * introductionAccepted when the welcome page appears, on which RunInstallation brings up the
 * background. Accept on the licence page lets exec() return Accepted; Abort or Decline ends the
 * run of that edition.
 */
#include "setup/setup_wizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "setup/setup_pictures.h"
#include "setup/setup_texts.h"

namespace {

constexpr const char* kSolutionsCaption = "Barcode Solutions for SAP";

QLabel* Picture(QWidget* parent) {
  auto* picture = new QLabel(parent);
  picture->setObjectName("picture");
  picture->setPixmap(setup::SetupPicture());
  picture->setAlignment(Qt::AlignTop);
  return picture;
}

QTextEdit* ReadOnlyText(const QString& html, QWidget* parent) {
  auto* text = new QTextEdit(parent);
  text->setReadOnly(true);
  text->setLineWrapMode(QTextEdit::WidgetWidth);
  text->setHtml(html);
  return text;
}

// The picture on the left, the page's own content on the right.
QVBoxLayout* PictureLayout(QWizardPage* page) {
  // Giving the page as parent makes this row the page's layout. A widget holds one layout, so this
  // is called once per page and further content goes into the returned column.
  auto* row = new QHBoxLayout(page);
  row->addWidget(Picture(page));
  auto* column = new QVBoxLayout;
  row->addLayout(column, 1);
  return column;
}

}  // namespace

CInit2Dialog::CInit2Dialog(int edition, QWidget* parent) : QWizardPage(parent) {
  setObjectName("introductionPage");
  // Texts set on a page hold only while that page is current, so the same Cancel button reads
  // Abort here and Decline on the licence page.
  setButtonText(QWizard::NextButton, "Continue");
  setButtonText(QWizard::CancelButton, "Abort");
  QTextEdit* text = ReadOnlyText(setup::IntroductionText(edition), this);
  text->setObjectName("introduction");
  PictureLayout(this)->addWidget(text);
}

CInit3Dialog::CInit3Dialog(int edition, QWidget* parent) : QWizardPage(parent) {
  setObjectName("welcomePage");
  setButtonText(QWizard::NextButton, "Next >");
  setButtonText(QWizard::CancelButton, "Abort");
  // The first operand has to be a QString: it makes each + a string concatenation, while two bare
  // literals cannot be added.
  const QString welcome = QString(setup::WelcomeLine(edition)) + "\n" +
                          "It is strongly recommended that you exit all Windows programs before you run this setup "
                          "program.\n" +
                          "\n" +
                          "Click on cancel to exit the setup program and then close all programs you have running. "
                          "Click on Next to continue.\n" +
                          "\n";
  auto* text = new QLabel(welcome, this);
  text->setObjectName("welcome");
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  auto* warning = new QLabel(setup::LegalWarningText(), this);
  warning->setObjectName("legalWarning");
  warning->setWordWrap(true);
  warning->setFrameStyle(QFrame::Box);
  warning->setMargin(6);
  QVBoxLayout* column = PictureLayout(this);
  column->addWidget(text);
  column->addStretch(1);
  column->addWidget(warning);
}

InitLicenseDialog::InitLicenseDialog(QWidget* parent) : QWizardPage(parent) {
  setObjectName("licensePage");
  // No page follows this one, so QWizard offers Finish instead of Next. Renamed, it becomes the
  // user's consent.
  setButtonText(QWizard::FinishButton, "Accept");
  setButtonText(QWizard::CancelButton, "Decline");
  auto* prompt = new QLabel(
      "Please read the following license agreement. You can use the cursor controls to scrool through the "
      "document. You are required to accept this license as legally binding before you can install our software.",
      this);
  prompt->setObjectName("licensePrompt");
  prompt->setWordWrap(true);
  QTextEdit* agreement = ReadOnlyText(setup::LicenseAgreementText(), this);
  agreement->setObjectName("agreement");
  QVBoxLayout* column = PictureLayout(this);
  column->addWidget(prompt);
  column->addWidget(agreement, 1);
}

CSetupWizard::CSetupWizard(int edition, QWidget* parent) : QWizard(parent) {
  setObjectName("wizard");
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnStartPage);
  // Back is not in the list, so no page offers a button to return. The leading stretch pushes the
  // buttons to the right.
  setButtonLayout({QWizard::Stretch, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton});
  // QWizard starts at the lowest id and moves to the next higher one, so the values of the
  // constants, not the order of these calls, decide the sequence.
  setPage(kIntroductionPage, new CInit2Dialog(edition, this));
  setPage(kWelcomePage, new CInit3Dialog(edition, this));
  setPage(kLicensePage, new InitLicenseDialog(this));
  setWindowTitle(kSolutionsCaption);
  resize(640, 420);
  // Reaching the welcome page counts as accepting the introduction, since Continue leads there.
  // The title is set before the signal goes out.
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    setWindowTitle(id == kLicensePage ? "Software License Agreement" : kSolutionsCaption);
    if (id == kWelcomePage) emit introductionAccepted();
  });
}
