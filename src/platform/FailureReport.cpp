#include "platform/FailureReport.h"

#include <cstdio>
#include <exception>

#include "platform/Localizer.h"
#include "platform/SysUtils.h"

namespace ost {

std::string CurrentExceptionText() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return SUnknownFailure;
  try {
    std::rethrow_exception(current);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // Anything else carries no text.
    return SUnknownFailure;
  }
}

void ReportCaughtFailure(const std::string& what) noexcept {
  try {
    const std::string line = Format(SFailureLogLine, {Tr(what), TrMessage(CurrentExceptionText())}) + "\n";
    std::fputs(line.c_str(), stderr);
  } catch (...) {
    // Without memory for the line or a working localizer, the German text alone.
    std::fputs(what.c_str(), stderr);
    std::fputs("\n", stderr);
  }
}

}  // namespace ost
