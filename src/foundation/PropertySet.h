#pragma once

// Ordered name/value pairs of text: the form in which settings travel inside
// the system. The driver copies every option into one property set and the
// pipeline reads its whole configuration from it.

#include <log4cpp/Category.hh>

#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Oskavi {
namespace Persistency {
class File;
}
namespace Util {

class IOBuffer;

class PropertySet
{
public:
    // The value of the pair with that name, else the default.
    std::string GetString(const std::string& name, std::string defaultValue) const;
    // The value read as an integer ("abc" reads as 0); the default when the
    // pair is missing or its value is empty.
    int GetInt(const std::string& name, int defaultValue) const;
    // False for a missing pair and for "", "0", "false" and "no"; true for any
    // other value. (The option table counts fewer values as true.)
    bool GetBool(const std::string& name) const;
    // Sets the value of the pair with that name, or appends a new pair.
    void Add(const std::string& name, const std::string& value);
    // Replaces the content with the name=value words of the text, up to the
    // first word without "=".
    void Parse(const std::string& text);

    int Size() const { return static_cast<int>(mNames.size()); }
    const std::vector<std::string>& GetNames() const { return mNames; }
    const std::vector<std::string>& GetValues() const { return mValues; }

private:
    int Find(const std::string& name) const;

    std::vector<std::string> mNames;
    std::vector<std::string> mValues;
    // The position of every name, so that a set of many pairs (an ini file
    // of many names) is built and read in time linear in its size.
    std::unordered_map<std::string, int> mIndex;

    static log4cpp::Category& sLog;
};

// Every pair as name=value followed by a blank, in order, without a line end.
std::ostream& operator<<(std::ostream& out, const PropertySet& properties);

// Adds every pair of source to target, in order.
void Append(PropertySet* target, const PropertySet* source);

// Merges the property text at the buffer's position (an optional "value: "
// line, then a line of pairs) into the set.
void Read(PropertySet* properties, IOBuffer* buffer);
// Writes the pairs as one line of text without a line end.
bool Write(PropertySet* properties, IOBuffer* buffer);

// The same through a file's read or write buffer; false when the file gives
// none.
bool Read(PropertySet* properties, Persistency::File file);
bool Write(PropertySet* properties, Persistency::File file);

} // namespace Util
} // namespace Oskavi
