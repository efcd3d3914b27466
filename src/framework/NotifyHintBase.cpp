#include "framework/NotifyHintBase.h"

namespace ost {

// Gives every hint its own change notifier, made at construction.
TBaseNotifyHint::TBaseNotifyHint() : changeNotifier_(Make<TChangeNotifier>()) {}

}  // namespace ost
