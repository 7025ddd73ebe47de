#include "platform/dialog/DialogTemplate.h"

namespace dialog {

const ControlTemplate* DialogTemplate::Find(int controlId) const {
  for (const ControlTemplate& c : controls)
    if (c.id == controlId && controlId != -1) return &c;
  return nullptr;
}

}  // namespace dialog
