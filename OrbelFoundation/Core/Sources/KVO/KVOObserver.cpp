/*
 * Registers itself with the observed object under the address of its own m_context, and passes on
 * to the block the changes that come back with that address. The observing flag pairs a start with
 * one stop, and the destructor unregisters whatever is still observing.
 */
#include "OrbelFoundation/Core/Sources/KVO/KVOObserver.h"

KVOObserver::KVOObserver(NSObject* observable, std::string keyPath, Block block)
    : m_observable(observable), m_keyPath(std::move(keyPath)), m_block(std::move(block))
{
}

KVOObserver::~KVOObserver()
{
    // Non-virtual on purpose: the derived parts are already gone.
    if (!m_isObserving)
        return;
    m_isObserving = false;
    if (NSObject* object = m_observable.get())
        object->removeObserver(this, m_keyPath, &m_context);
}

std::string KVOObserver::description() const
{
    const NSObject* object = observable();
    const std::string observed = object ? "Optional(" + object->description() + ")" : "nil";
    return "KVOObservator<observable : " + observed + ", keyPath : " + keyPath() + ">";
}

void KVOObserver::startObservationWithOptions(NSKeyValueObservingOptions options)
{
    if (isObserving())
        return;
    // Set before registering, because the block may run inside addObserver and a stop called from
    // it must find the flag true.
    setIsObserving(true);
    NSObject* object = observable();
    if (!object)
        return;
    object->addObserver(this, keyPath(), options, &m_context);
}

void KVOObserver::stopObservation()
{
    if (!isObserving())
        return;
    setIsObserving(false);
    NSObject* object = observable();
    if (!object)
        return;
    // Removal uses the current object and key path, so neither may be changed between start and
    // stop.
    object->removeObserver(this, keyPath(), &m_context);
}

void KVOObserver::observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSDictionary& change,
                                         void* context)
{
    if (context == &m_context) {
        if (m_block)
            m_block(&change);
        return;
    }
    NSObject::observeValueForKeyPath(keyPath, object, change, context);
}
