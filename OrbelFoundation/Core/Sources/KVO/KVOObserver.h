#pragma once

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <functional>
#include <string>

// One key-value observation: one key path of one observed object, and the block that receives
// each change record. The observed object is held weakly; the block (and what it captures)
// strongly. Destroying an observation that is observing unregisters it from the object.
class KVOObserver : public NSObject {
public:
    // The change record, or nullptr (the platform hands an optional dictionary).
    using Block = std::function<void(const NSDictionary* change)>;

    KVOObserver(NSObject* observable, std::string keyPath, Block block);
    ~KVOObserver() override;

    // The observed object; nullptr once it has been destroyed.
    virtual NSObject* observable() const { return m_observable.get(); }
    virtual void setObservable(NSObject* observable) { m_observable.reset(observable); }
    virtual const std::string& keyPath() const { return m_keyPath; }
    virtual void setKeyPath(std::string keyPath) { m_keyPath = std::move(keyPath); }
    virtual const Block& block() const { return m_block; }
    virtual void setBlock(Block block) { m_block = std::move(block); }
    // 0, never changed here; its address is the context this observation registers under.
    virtual int context() const { return m_context; }
    virtual void setContext(int context) { m_context = context; }
    virtual bool isObserving() const { return m_isObserving; }
    virtual void setIsObserving(bool observing) { m_isObserving = observing; }

    // "KVOObservator<observable : Optional(<description>), keyPath : <key path>>", with nil
    // in place of Optional(...) once the object has gone.
    std::string description() const override;

    // Registers with the observed object (nothing while already observing). With the Initial
    // option the block runs once before this returns.
    virtual void startObservationWithOptions(NSKeyValueObservingOptions options);
    // Unregisters (nothing when not observing).
    virtual void stopObservation();

    // Calls the block with the change when the context is this observation's own.
    void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSDictionary& change,
                                void* context) override;

private:
    NSWeak<NSObject> m_observable;
    std::string m_keyPath;
    Block m_block;
    int m_context = 0;
    bool m_isObserving = false;
};
