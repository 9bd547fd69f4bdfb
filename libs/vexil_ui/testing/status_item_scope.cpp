#include "vexil_ui/testing/status_item_scope.h"

#include "vexil_ui/status_item.h"

namespace vexil_ui::testing {

// An earlier test that did not clean up must not take this one's menu choices either.
ScopedStatusItem::ScopedStatusItem() { status_item::forget_sender(); }

ScopedStatusItem::~ScopedStatusItem() {
  status_item::remove();
  status_item::set_lead_entries(nullptr);
  status_item::forget_sender();
}

}  // namespace vexil_ui::testing
