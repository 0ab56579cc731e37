#pragma once

// A bounded list of key/value pairs, most recently added or found first. When
// a new element pushes the count over the capacity, the least recently used
// element is dropped; a cache that owns its values disposes of the dropped
// value (deletes it, or hands it to the disposer it was given). Keys are
// names (the channel pool's server texts), and its DEBUG messages show them
// as messages show names.

#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <log4cpp/Category.hh>

#include <deque>

namespace Oskavi {
namespace Util {

template <class Key, class Value>
struct CacheElem
{
    Key mKey;
    Value mValue;
};

template <class Key, class Value>
class Cache
{
public:
    using Disposer = void (*)(Value);

    // Without a disposer, an owned value is deleted.
    Cache(int capacity, bool ownsValues, Disposer disposer = nullptr)
        : mCapacity(capacity), mOwnsValues(ownsValues), mDisposer(disposer)
    {
    }

    // Disposes of the owned values from the least recently used on.
    virtual ~Cache()
    {
        while (!mElements.empty()) {
            const Value value = mElements.back().mValue;
            mElements.pop_back();
            DisposeValue(value);
        }
    }

    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Puts the pair at the front; an element with the same key is not looked
    // for, so look-ups find the newer one. With capacity 0 nothing is kept and
    // nothing disposed of.
    void AddElement(const Key& key, Value value)
    {
        if (mCapacity <= 0)
            return;
        LOG_DEBUG(sLog, "add: pushing to front");
        mElements.push_front(CacheElem<Key, Value>{key, value});
        if (static_cast<int>(mElements.size()) > mCapacity) {
            const Value dropped = mElements.back().mValue;
            mElements.pop_back();
            DisposeValue(dropped);
        }
    }

    // The value of the front-most element with key, which moves to the front.
    bool GetElement(const Key& key, Value& value)
    {
        for (auto it = mElements.begin(); it != mElements.end(); ++it) {
            if (it->mKey == key) {
                value = it->mValue;
                mElements.erase(it);
                AddElement(key, value);
                LOG_DEBUG(sLog, "get: found elem @ " << NameShownInMessage(key));
                return true;
            }
        }
        LOG_DEBUG(sLog, "get: elem @ " << NameShownInMessage(key) << " not found");
        return false;
    }

    // Drops the front-most element with key, disposing of its value when
    // owned; false when there is none.
    bool RemoveElement(const Key& key)
    {
        for (auto it = mElements.begin(); it != mElements.end(); ++it) {
            if (it->mKey == key) {
                const Value value = it->mValue;
                mElements.erase(it);
                DisposeValue(value);
                return true;
            }
        }
        return false;
    }

    int Size() const { return static_cast<int>(mElements.size()); }

private:
    void DisposeValue(Value value)
    {
        if (!mOwnsValues)
            return;
        if (mDisposer)
            mDisposer(value);
        else
            delete value;
    }

    std::deque<CacheElem<Key, Value>> mElements;
    int mCapacity;
    bool mOwnsValues;
    Disposer mDisposer;

    static log4cpp::Category& sLog;
};

template <class Key, class Value>
log4cpp::Category& Cache<Key, Value>::sLog = Oskavi::GetLogCategory("Oskavi.Util.Cache");

} // namespace Util
} // namespace Oskavi
