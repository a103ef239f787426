// The three wizard pages before an installation: introduction, welcome, licence agreement.
#pragma once

#include <QWizard>
#include <QWizardPage>

class QTextEdit;

// The introduction: "Continue" or "Abort".
class CInit2Dialog : public QWizardPage {
  Q_OBJECT
 public:
  CInit2Dialog(int edition, QWidget* parent = nullptr);
};

// The welcome text and the legal warning: "Next >" or "Abort".
class CInit3Dialog : public QWizardPage {
  Q_OBJECT
 public:
  CInit3Dialog(int edition, QWidget* parent = nullptr);
};

// The licence agreement: "Accept" or "Decline".
class InitLicenseDialog : public QWizardPage {
  Q_OBJECT
 public:
  explicit InitLicenseDialog(QWidget* parent = nullptr);
};

// The pages in order; each page sets its own caption. Accepted only by "Accept" on the last.
class CSetupWizard : public QWizard {
  Q_OBJECT
 public:
  enum { kIntroductionPage, kWelcomePage, kLicensePage };
  CSetupWizard(int edition, QWidget* parent);

 signals:
  // The first page ended with "Continue".
  void introductionAccepted();
};
