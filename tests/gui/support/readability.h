#pragma once
// What a grid shows cut, measured the way a reader sees it: caption words, numbers and dates, words
// of wrapped texts, footer sums, and the lines of drawn cells, each against the room it is drawn in.

#include <QStringList>

namespace velun {
class VelunGrid;
}

namespace velun::test {

// One line per cut text ("OEMNO row 3: '5W8 809' needs 80 px, has 61"); empty when everything reads whole.
// Rows beyond maxRows are not looked at.
QStringList cutTexts(const VelunGrid& grid, int maxRows = 200);

} // namespace velun::test
