// The sample calendar project of `pwttool sample`: twelve monthly pages of a year, each with the
// next picture of the picture list (filling its box, with a white frame and a shadow), the month
// name and year, a row of weekday names and the month's calendar grid with today's highlight and the
// days a German wall calendar marks.
#pragma once

#include "pages/PrintWizardPageTemplate.h"

namespace ost::tools {

// The sample project of Year (1 to 9998).
TOwned<TPrintWizardPageTemplateProject> MakeSampleProject(int year);

}  // namespace ost::tools
