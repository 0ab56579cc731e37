#include "dataserver/Cache.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Oskavi::Util::Cache;

// A value that records its deletion, so that the test sees what the cache
// dropped and in which order.
struct Tracked
{
    Tracked(std::vector<std::string>* deleted, std::string name) : mDeleted(deleted), mName(name) {}
    ~Tracked() { mDeleted->push_back(mName); }
    std::vector<std::string>* mDeleted;
    std::string mName;
};

TEST(Cache, DropsTheLeastRecentlyUsedBeyondItsCapacity)
{
    std::vector<std::string> deleted;
    {
        Cache<std::string, Tracked*> cache(3, true);
        for (const char* name : {"A", "B", "C"})
            cache.AddElement(name, new Tracked(&deleted, name));
        Tracked* found = nullptr;
        // Found again: A moves to the front, so B is now the oldest.
        ASSERT_TRUE(cache.GetElement("A", found));
        EXPECT_EQ(found->mName, "A");
        EXPECT_FALSE(cache.GetElement("Z", found));
        EXPECT_EQ(found->mName, "A") << "a miss leaves the out value alone";

        cache.AddElement("D", new Tracked(&deleted, "D"));
        EXPECT_EQ(deleted, std::vector<std::string>{"B"});
        cache.AddElement("E", new Tracked(&deleted, "E"));
        EXPECT_EQ(deleted, (std::vector<std::string>{"B", "C"}));
        EXPECT_EQ(cache.Size(), 3);
    }
    // Destruction goes from the least recently used on: A, then D, then E.
    EXPECT_EQ(deleted, (std::vector<std::string>{"B", "C", "A", "D", "E"}));
}

TEST(Cache, KeysAreNotMergedAndCapacityZeroKeepsNothing)
{
    std::vector<std::string> deleted;
    Tracked first(&deleted, "first");
    Tracked second(&deleted, "second");
    {
        Cache<std::string, Tracked*> cache(5, false);
        cache.AddElement("k", &first);
        cache.AddElement("k", &second);
        EXPECT_EQ(cache.Size(), 2);
        Tracked* found = nullptr;
        ASSERT_TRUE(cache.GetElement("k", found));
        EXPECT_EQ(found, &second);
        EXPECT_TRUE(cache.RemoveElement("k"));
        ASSERT_TRUE(cache.GetElement("k", found));
        EXPECT_EQ(found, &first);
    }
    Cache<std::string, Tracked*> none(0, true);
    none.AddElement("k", &first);
    EXPECT_EQ(none.Size(), 0);
    EXPECT_TRUE(deleted.empty()) << "a cache that does not own its values, or keeps none, deletes nothing";
}

TEST(Cache, LogsItsMovesAndHandsDroppedValuesToItsDisposer)
{
    static std::vector<int> disposed;
    disposed.clear();
    LumivexTest::LogCapture log;
    {
        Cache<std::string, int*> cache(1, true, [](int* value) { disposed.push_back(*value); });
        int one = 1;
        int two = 2;
        cache.AddElement("one", &one);
        cache.AddElement("two", &two);
        EXPECT_EQ(disposed, std::vector<int>{1});
        int* found = nullptr;
        EXPECT_FALSE(cache.GetElement("one", found));
        EXPECT_TRUE(cache.GetElement("two", found));
    }
    EXPECT_EQ(disposed, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Cache", "add: pushing to front"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Cache", "get: elem @ one not found"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Cache", "get: found elem @ two"));
}

// The keys are names, and its messages show them as names are shown: each
// control or non-ASCII byte as '?', and a key of more than 4096 bytes cut
// after them with "...".
TEST(Cache, ShowsKeysInItsMessagesAsNames)
{
    LumivexTest::LogCapture log;
    Cache<std::string, int*> cache(2, false);
    int value = 0;
    const std::string escaped("host\x1b[2K\r\0\xff:1", 13);
    const std::string longKey = std::string(4096, 'k') + "x";
    cache.AddElement(escaped, &value);
    int* found = nullptr;
    EXPECT_TRUE(cache.GetElement(escaped, found));
    EXPECT_FALSE(cache.GetElement(longKey, found));
    EXPECT_FALSE(cache.GetElement(longKey.substr(0, 4096), found));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Cache", "get: found elem @ host?[2K???:1"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Cache",
                        "get: elem @ " + std::string(4096, 'k') + "... not found"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Cache",
                        "get: elem @ " + std::string(4096, 'k') + " not found"));
}

} // namespace
