/*
 * Wraps the base indicator's start and stop in a timed block that decides when each one runs. Each
 * start makes a new block with the current delay, from the factory if one is set, and a stop goes
 * to the block of the latest start.
 */
#include "OrbelAppKit/Core/Sources/Components/ProgressIndicator/ProgressIndicator.h"

#include <QPointer>

ProgressIndicator::ProgressIndicator(QWidget* parent) : NSProgressIndicator(parent) {}

ProgressIndicator::ProgressIndicator(CGRect frame) : NSProgressIndicator(frame) {}

void ProgressIndicator::setMinimalDelay(double delay)
{
    m_minimalDelay = delay;
    if (m_timedBlock)
        m_timedBlock->cancel();
}

void ProgressIndicator::startAnimation(NSObject* sender)
{
    // The block before is dropped as it is: a stop it scheduled still runs at its time.
    m_timedBlock = m_factory ? m_factory(m_minimalDelay) : GCDTimedBlock::create(m_minimalDelay);
    // The blocks run later, so they hold the indicator and the sender weakly and neither is kept
    // alive or used after its end.
    QPointer<ProgressIndicator> self(this);
    NSWeak<NSObject> weakSender(sender);
    m_timedBlock->start([self, weakSender] {
        // The qualified call reaches the base class; a plain one would come back to this override
        // and schedule again.
        if (self)
            self->NSProgressIndicator::startAnimation(weakSender.get());
    });
}

void ProgressIndicator::stopAnimation(NSObject* sender)
{
    if (!m_timedBlock)
        return;
    QPointer<ProgressIndicator> self(this);
    NSWeak<NSObject> weakSender(sender);
    m_timedBlock->end([self, weakSender] {
        if (!self)
            return;
        self->NSProgressIndicator::stopAnimation(weakSender.get());
        // Dropping the block marks the indicator idle, so a further stop returns early.
        self->m_timedBlock.reset();
    });
}

NSObjectValue ProgressIndicator::valueForKey(const std::string& key) const
{
    if (key == "minimalDelay")
        return NSObjectValue(m_minimalDelay);
    return NSProgressIndicator::valueForKey(key);
}

bool ProgressIndicator::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    if (key != "minimalDelay")
        return NSProgressIndicator::setValueForKey(value, key);
    const NSNumber* number = value.number();
    if (!number)
        return false;
    setMinimalDelay(number->doubleValue());
    return true;
}
