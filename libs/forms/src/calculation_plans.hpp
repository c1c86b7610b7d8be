// The recalculation plans the form library keeps between passes (recalculation.cpp).
#pragma once

namespace zantorel::forms::detail {

// Lets every kept plan go: the next pass over any form evaluates every calculation.
void forget_calculation_plans();

}  // namespace zantorel::forms::detail
