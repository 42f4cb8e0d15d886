#include "App/AppModel.h"

// PLACEHOLDER until the entry actions are merged from main; this file is deleted then.
namespace quillmoor {

void AppModel::restart(const LocalEntry&) {}
void AppModel::discard(const LocalEntry&) {}
void AppModel::startFromPicker(const PairOption&) {}
void AppModel::resolveIdle(bool) {}

} // namespace quillmoor
