#pragma once
// The Qt side of the colour map: stored colour numbers to QColor and back.
#include <QColor>
#include <QPalette>

namespace zvl {

// The colour a stored number shows: a system colour from `palette`, else the RGB value.
QColor ColourFromNumber(long number, const QPalette& palette);
// The stored number (0x00BBGGRR) of a colour chosen by the user.
long NumberFromColour(const QColor& colour);

}  // namespace zvl
