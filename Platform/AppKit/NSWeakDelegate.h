#pragma once

#include "Platform/Foundation/NSObject.h"

// A delegate (or data source) held weakly, as the platform holds them. Delegates are interface
// classes; when the object behind one is also an NSObject, get() answers nullptr once that
// object has been destroyed. A delegate that is no NSObject must outlive its use or be reset.
template <class Delegate>
class NSWeakDelegate {
public:
    NSWeakDelegate() = default;
    NSWeakDelegate(Delegate* delegate) { reset(delegate); }

    void reset(Delegate* delegate = nullptr)
    {
        m_delegate = delegate;
        NSObject* object = dynamic_cast<NSObject*>(delegate);
        m_isObject = object != nullptr;
        m_object.reset(object);
    }
    Delegate* get() const
    {
        if (!m_delegate || (m_isObject && !m_object.get()))
            return nullptr;
        return m_delegate;
    }
    Delegate* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Delegate* m_delegate = nullptr;
    bool m_isObject = false;
    NSWeak<NSObject> m_object;
};
