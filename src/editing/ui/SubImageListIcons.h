// The toolkit's pictures of a sub image list's cells: a picture per cell, and an icon whose disabled
// look is the list's (desaturated and half transparent; the enabled cell itself when the list does
// not draw disabled images differently), so that tool bars, menus and buttons show the named images.
//
// Threads: main thread only (the toolkit's pictures).
#pragma once

#include "editing/SubImageList.h"

class QIcon;
class QImage;
class QPixmap;

namespace ost {

// The cell at Index as an image of the list's size with its alpha channel; a null image outside the
// list.
QImage SubImageOf(const TSubImageList& list, std::int32_t index);
// The cell at Index as the list draws it disabled; a null image outside the list.
QImage DisabledSubImageOf(const TSubImageList& list, std::int32_t index);
QPixmap SubImagePixmap(const TSubImageList& list, std::int32_t index);
// Normal and disabled mode of the cell at Index; an empty icon outside the list.
QIcon SubImageIcon(const TSubImageList& list, std::int32_t index);

}  // namespace ost
