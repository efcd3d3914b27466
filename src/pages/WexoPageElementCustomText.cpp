/*
 * Sets the text element defaults: text inside, alignment 0.
 */
#include "pages/WexoPageElementCustomText.h"

namespace ost {

TWexoPageElementCustomTextProperties::TWexoPageElementCustomTextProperties() {
  TextOutside = false;
  TextAlignment = 0;
}

}  // namespace ost
