#include "OrbelGraphics/Drawing/CATransaction+Animation.h"

void CATransactions::disableAnimation(const std::function<void()>& work)
{
    // The work is held by value until the commit, as a block copied before the transaction.
    const std::function<void()> block = work;
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    if (block)
        block();
    CATransaction::commit();
}

void CATransactions::animateWithDuration(double duration, const std::function<void()>& work)
{
    const std::function<void()> block = work;
    CATransaction::begin();
    CATransaction::setAnimationDuration(duration);
    if (block)
        block();
    CATransaction::commit();
}
