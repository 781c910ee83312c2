#pragma once

#include "core/json.h"
#include "pos/register_order.h"

namespace brovana {

class MenuIndex;

// The field descriptors of the register's forms.

// The item sheet of a menu entry: "Quantity", then "Variant" when it has variants, then one
// multiple choice per add-on group ("addon_" + group id) and per combo group ("combo_" + group
// id). `menu` and `index` name the dishes a combo offers.
Json itemSheetFields(const Json& entry, const Json& menu, const MenuIndex& index,
                     const MoneyFormat& money);

// "Order details"; the staff-only fields (saved customer, discount) are left out in guest mode.
Json orderDetailsFields(const Json& diningOptions, const Json& settings, bool guestMode);

// The starting values of "Order details": the default order type and "percentage", with the
// current details on top.
Json orderDetailsInitial(const Json& diningOptions, const Json& details);

// "Collect …": the payment method and reference.
Json paymentFields();

} // namespace brovana
