/*
 * Keeps a per-thread stack of open transactions and answers each setting by searching it from the
 * innermost outwards. Setters write only to the top entry, so popping that entry at commit brings
 * the outer values back with no undo step. The completion block lives in a shared group, not in
 * the entry, because it may have to run after the entry is gone.
 */
#include "Platform/QuartzCore/CATransaction.h"

#include "Platform/QuartzCore/CATransactionGroup.h"

#include <optional>
#include <vector>

namespace {

// An empty optional means "not set here", which differs from false or 0: an inner false hides an
// outer true.
struct Transaction {
    std::optional<bool> disableActions;
    std::optional<double> animationDuration;
    std::optional<CAMediaTimingFunctionRef> timingFunction;
    CATransactionGroupRef group = std::make_shared<CATransactionGroup>();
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
    // The entry is popped before the group commits, because the completion block may run inside
    // that call. It then sees the outer transaction's settings and may push onto the vector
    // itself.
    CATransactionGroupRef group = std::move(openTransactions.back().group);
    openTransactions.pop_back();
    group->commit();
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
    // A second block set in the same transaction replaces the first.
    openTransactions.back().group->setCompletion(std::move(block));
}

void CATransactionGroup::leave()
{
    // The guard keeps an unmatched leave from driving the count below zero.
    if (m_pending > 0)
        --m_pending;
    finishIfDone();
}

void CATransactionGroup::commit()
{
    m_committed = true;
    finishIfDone();
}

void CATransactionGroup::finishIfDone()
{
    // Both commit and leave end up here, whichever comes last. With two animations entered, commit
    // finds 2 pending and returns, the first leave finds 1, and the second runs the block.
    if (!m_committed || m_pending > 0 || m_finished)
        return;
    m_finished = true;
    // Moved out first: the block may open and commit transactions of its own.
    std::function<void()> completion = std::move(m_completion);
    if (completion)
        completion();
}

std::vector<CATransactionGroupRef> CATransactionOpenGroups()
{
    std::vector<CATransactionGroupRef> groups;
    groups.reserve(openTransactions.size());
    for (const Transaction& transaction : openTransactions)
        groups.push_back(transaction.group);
    return groups;
}
