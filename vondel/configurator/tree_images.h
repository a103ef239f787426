// The small pictures of the configurator's tree and tabs, drawn at start-up.
#pragma once

#include <QIcon>

// The picture of a bitmap resource id (110 configuration, 116 modified configuration,
// 112 definitions, 113 named code, 115 modified named code, 117 definition; others plain).
QIcon TreeBitmap(int bitmapId);
