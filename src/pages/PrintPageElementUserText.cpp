/*
 * Gives the free text element its instance caption: the class caption, with ': ' and the text when
 * there is text.
 */
#include "pages/PrintPageElementUserText.h"

namespace ost {

std::string TPrintPageElementUserText::GetInstanceCaption() {
  const std::string caption = PluginClass()->GetCaption();
  const std::string& text = TextSettings().Text;
  return text.empty() ? caption : caption + ": " + text;
}

}  // namespace ost
