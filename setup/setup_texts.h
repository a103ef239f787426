// The installer's own texts that the user reads on the wizard pages.
#pragma once

namespace setup {

// The first page's introduction (rich text) of the edition.
const char* IntroductionText(int edition);
// The second page's welcome line of the edition (ends in "\n").
const char* WelcomeLine(int edition);
const char* LegalWarningText();
const char* LicenseAgreementText();

}  // namespace setup
