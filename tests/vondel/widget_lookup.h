// Finds a dialog's control by the control id it carries as its object name.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

namespace vondeltest {

template <typename W>
W* Find(QWidget* parent, int id) {
  W* w = parent->findChild<W*>(QString::number(id));
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

}  // namespace vondeltest
