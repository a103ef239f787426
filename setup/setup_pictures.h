// The installer's pictures, drawn at run time: the picture of the wizard pages and the
// destination dialog, and each edition's splash.
#pragma once

#include <QPixmap>

namespace setup {

QPixmap SetupPicture();
QPixmap SplashPicture(int edition);

}  // namespace setup
