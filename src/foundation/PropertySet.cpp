/*
 * Keeps name/value pairs in two parallel vectors plus a hash index from name to position, and
 * reads and writes them as text. Add is the only path by which pairs enter, and it overwrites a
 * known name in place, so the order is that of first appearance. Parse clears the set and feeds
 * its words through Add. Read takes an optional value line with a StringParser, parses the next
 * line into a temporary set and merges it through Append. The File overloads own the file's buffer
 * for the call and hand it to the buffer overloads.
 */
#include "foundation/PropertySet.h"

#include "foundation/IOBuffer.h"
#include "foundation/Log.h"
#include "foundation/PersistencyFile.h"
#include "foundation/StringParser.h"
#include "foundation/StringUtil.h"

#include <memory>
#include <sstream>

namespace Oskavi {
namespace Util {

log4cpp::Category& PropertySet::sLog = Oskavi::GetLogCategory("Oskavi.Util.PropertySet");

int PropertySet::Find(const std::string& name) const
{
    // The stored position indexes mNames and mValues, which stay in step because only Add and
    // Parse change the three containers.
    const auto found = mIndex.find(name);
    return found == mIndex.end() ? -1 : found->second;
}

std::string PropertySet::GetString(const std::string& name, std::string defaultValue) const
{
    const int index = Find(name);
    return index < 0 ? defaultValue : mValues[index];
}

int PropertySet::GetInt(const std::string& name, int defaultValue) const
{
    const int index = Find(name);
    // An empty value counts as missing, so "n=" gives the default and not the 0 that atoi would
    // give.
    if (index < 0 || mValues[index].empty())
        return defaultValue;
    return Oskavi::atoi(mValues[index]);
}

bool PropertySet::GetBool(const std::string& name) const
{
    const std::string value = GetString(name, "");
    // The comparisons are case-sensitive, so "False" and "NO" count as true.
    return !(value.empty() || value == "0" || value == "false" || value == "no");
}

void PropertySet::Add(const std::string& name, const std::string& value)
{
    const int index = Find(name);
    // A repeated name keeps its first position: Add a=1, b=2, then a=3 gives a=3 b=2.
    if (index >= 0) {
        mValues[index] = value;
        return;
    }
    // The index is taken before the push, so it equals the position of the new pair.
    mIndex.emplace(name, static_cast<int>(mNames.size()));
    mNames.push_back(name);
    mValues.push_back(value);
}

void PropertySet::Parse(const std::string& text)
{
    mNames.clear();
    mValues.clear();
    mIndex.clear();
    std::istringstream words(text);
    std::string word;
    // Words split at white space, so a value read here never holds a blank.
    while (words >> word) {
        // The first "=" splits the word: "a=b=c" gives name a and value "b=c", and "=x" gives an
        // empty name.
        const size_t equals = word.find('=');
        // The pairs before this word stay: "a=1 b c=3" keeps only a=1.
        if (equals == std::string::npos)
            return;
        Add(word.substr(0, equals), word.substr(equals + 1));
    }
}

std::ostream& operator<<(std::ostream& out, const PropertySet& properties)
{
    const std::vector<std::string>& names = properties.GetNames();
    const std::vector<std::string>& values = properties.GetValues();
    for (size_t i = 0; i < names.size(); ++i)
        out << names[i] << "=" << values[i] << " ";
    return out;
}

void Append(PropertySet* target, const PropertySet* source)
{
    const std::vector<std::string>& names = source->GetNames();
    const std::vector<std::string>& values = source->GetValues();
    for (size_t i = 0; i < names.size(); ++i)
        target->Add(names[i], values[i]);
}

void Read(PropertySet* properties, IOBuffer* buffer)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Util.PropertySet.Read");
    if (!buffer || !buffer->Valid()) {
        LOG_ERROR(sLog, "Invalid io buffer");
        return;
    }
    std::string line = buffer->ReadLine();
    // A colon anywhere in the first line marks a value line, and the text before it must be
    // "value".
    if (line.find(':') != std::string::npos) {
        StringParser parser(line, 0);
        const std::string key = parser.GetString(':', true);
        if (key != "value") {
            LOG_ERROR(sLog,
                      "Parse error in bestfile: " << StringShownInMessage(key) << " unexpected");
            return;
        }
        std::ostringstream value;
        // The number is stored as the stream prints it, with six significant digits: 3.14159265 is
        // stored as "3.14159".
        value << parser.GetDouble(' ', false, false);
        properties->Add("value", value.str());
        line = buffer->ReadLine();
    }
    // Parse clears its set, so it runs on a temporary one, and Append then adds its pairs,
    // overwriting values of names the set already holds.
    PropertySet pairs;
    pairs.Parse(line);
    Append(properties, &pairs);
}

bool Write(PropertySet* properties, IOBuffer* buffer)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Util.PropertySet.Write");
    if (!buffer || !buffer->Valid()) {
        LOG_ERROR(sLog, "invalid io buffer");
        return false;
    }
    std::ostringstream text;
    text << *properties;
    const std::string pairs = text.str();
    buffer->Write(pairs.data(), static_cast<long long>(pairs.size()));
    return true;
}

bool Read(PropertySet* properties, Persistency::File file)
{
    // The unique_ptr deletes the buffer on every return.
    std::unique_ptr<IOBuffer> buffer(file.GetReadBuffer());
    if (!buffer)
        return false;
    // True means only that the file gave a buffer; a parse error is logged, not returned.
    Read(properties, buffer.get());
    return true;
}

bool Write(PropertySet* properties, Persistency::File file)
{
    // Deleting the buffer completes the file.
    std::unique_ptr<IOBuffer> buffer(file.GetWriteBuffer());
    if (!buffer)
        return false;
    // The buffer is deleted on return, which completes the file.
    Write(properties, buffer.get());
    return true;
}

} // namespace Util
} // namespace Oskavi
