#include "Platform/QuartzCore/CATransaction.h"

#include <optional>
#include <vector>

namespace {

struct Transaction {
    std::optional<bool> disableActions;
    std::optional<double> animationDuration;
    std::optional<CAMediaTimingFunctionRef> timingFunction;
    std::function<void()> completion;
};

thread_local std::vector<Transaction> openTransactions;

template <typename T, typename Member>
T innermost(Member member, T fallback)
{
    for (auto it = openTransactions.rbegin(); it != openTransactions.rend(); ++it)
        if ((*it).*member)
            return *((*it).*member);
    return fallback;
}

} // namespace

void CATransaction::begin()
{
    openTransactions.emplace_back();
}

void CATransaction::commit()
{
    if (openTransactions.empty())
        return;
    std::function<void()> completion = std::move(openTransactions.back().completion);
    openTransactions.pop_back();
    if (completion)
        completion();
}

int CATransaction::depth()
{
    return int(openTransactions.size());
}

bool CATransaction::disableActions()
{
    return innermost(&Transaction::disableActions, false);
}

void CATransaction::setDisableActions(bool disable)
{
    if (!openTransactions.empty())
        openTransactions.back().disableActions = disable;
}

double CATransaction::animationDuration()
{
    return innermost(&Transaction::animationDuration, 0.25);
}

void CATransaction::setAnimationDuration(double seconds)
{
    if (!openTransactions.empty())
        openTransactions.back().animationDuration = seconds;
}

CAMediaTimingFunctionRef CATransaction::animationTimingFunction()
{
    return innermost(&Transaction::timingFunction,
                     CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault));
}

void CATransaction::setAnimationTimingFunction(const CAMediaTimingFunctionRef& function)
{
    if (!openTransactions.empty())
        openTransactions.back().timingFunction = function;
}

void CATransaction::setCompletionBlock(std::function<void()> block)
{
    if (openTransactions.empty()) {
        if (block)
            block();
        return;
    }
    openTransactions.back().completion = std::move(block);
}
