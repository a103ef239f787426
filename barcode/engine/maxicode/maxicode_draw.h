// MaxiCode hexagon geometry by device resolution.
#pragma once

// Hexagon width and height, row pitch and half width in device pixels.
struct MaxiGeometry {
  int width = 0;
  int height = 0;
  int pitch = 0;
  int halfWidth = 0;
  int symbolHeight = 0;  // 32 rows of pitch and one hexagon
};

void ComputeMaxiGeometry(int xResolution, int yResolution, MaxiGeometry* geometry);

// Whether unturned symbols are laid a module row at a time (the rule) or stamp by stamp, as
// turned ones are: a seam for the test that both give the same pixels.
void SetMaxiRowLaying(bool on);
