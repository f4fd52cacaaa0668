#pragma once

#include <QString>

// The order people expect of names in a folder: runs of digits compare as
// numbers ("2 b.mp3" before "10 a.mp3") and letters without regard to case
// ("a.mp3" before "B.mp3"). Names equal in that sense are told apart by
// their exact text, so that the order is total.
bool naturalLess(const QString& a, const QString& b);
