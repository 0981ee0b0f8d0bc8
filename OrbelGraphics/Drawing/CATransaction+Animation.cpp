#include "OrbelGraphics/Drawing/CATransaction+Animation.h"

namespace {

// Runs the work in a transaction of its own, after the setting that makes it differ.
template <class Setting>
void runInTransaction(Setting setting, const std::function<void()>& work)
{
    // The work is held by value until the commit, as a block copied before the transaction.
    const std::function<void()> block = work;
    CATransaction::begin();
    setting();
    if (block)
        block();
    CATransaction::commit();
}

} // namespace

void CATransactions::disableAnimation(const std::function<void()>& work)
{
    runInTransaction([] { CATransaction::setDisableActions(true); }, work);
}

void CATransactions::animateWithDuration(double duration, const std::function<void()>& work)
{
    runInTransaction([duration] { CATransaction::setAnimationDuration(duration); }, work);
}
