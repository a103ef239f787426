// A named code's parameter list edited in the main dialog. The dialog composes its parameters
// from its controls, which show only part of what a stored list can hold (keys it does not know,
// values it cannot show, a fixed data part, the order of the items). An edit therefore changes
// only the parameters the user changed; every other byte of the stored list stays where it was.
#pragma once

#include <string>

// The parameter items of a list: everything before its data. The data starts at the first item
// that begins with "D=" or "d=" and runs to the end, commas included.
std::string KeywordPart(const std::string& list);

// `base` is the list the dialog was loaded from, `shown` the parameters the dialog composed from
// it, `current` the parameters it composes now. The result is `base` with each parameter whose
// composed item differs between `shown` and `current` written in its place (the first item of
// its key; later ones of that key are dropped, as they would override it), parameters newly
// composed added after the parameter that precedes them in `current`, and parameters no longer
// composed removed. Items of other keys, and the data, stay as stored; so does the unit behind a
// stored width or height, which the dialog shows as a bare number. Keys are compared byte for
// byte. The compact key "Z=" stands for P, A, RA, ADS, ADB and R: where it occurs, those keys
// change together.
std::string EditParameterList(const std::string& base, const std::string& shown, const std::string& current);
