#include "foundation/CmdOptions.h"

#include "foundation/ConfigFile.h"
#include "foundation/File.h"
#include "foundation/FileName.h"
#include "foundation/Log.h"
#include "foundation/LogSystem.h"
#include "foundation/StringUtil.h"

#include <cstdlib>
#include <iostream>
#include <map>

namespace Oskavi {

log4cpp::Category& CmdOptions::sLog = GetLogCategory("Oskavi.CmdOptions");

const char* const CmdOptions::sVersionLine = "Oskavi framework version 4.0";

namespace {

struct OptionSpec
{
    char letter;
    const char* name;
    const char* argDesc;
    const char* defaultValue;
    const char* help;
    bool fromEnv;
};

const OptionSpec sFrameworkOptions[] = {
    {'v', "verb", "level", "0", nullptr, false},
    {0, "debug", "", "0", nullptr, false},
    {0, "debugCat", "categories separated with ';' or ':'", "", nullptr, false},
    {0, "logPriority", "DEBUG|INFO|WARN|ERROR", "", nullptr, false},
    {0, "logProperties", "fileName", "./log4cpp.properties", nullptr, false},
    {0, "logFile", "fileName", "", nullptr, false},
    {0, "logLayout", "layoutPattern", "%d{%a%d %H:%M:%S,%l} %-5p [%c %x] %m%n", nullptr, false},
    {0, "noErrorLog", "", "0", nullptr, false},
    {0, "jobErrorLog", "fileName", "", nullptr, false},
    {0, "exitOnErrorLogged", "", "0", nullptr, false},
    {0, "logFlushOutput", "flag", "0", nullptr, false},
    {0, "showProgress", "flag", "1", nullptr, false},
    {0, "ini", "filename", "", nullptr, false},
};

const OptionSpec sVideoOptions[] = {
    {0, "wndWidth", "size", "-1", nullptr, false},
    {0, "wndHeight", "size", "-1", nullptr, false},
    {0, "viewScale", "scale", "1.0", nullptr, false},
    {'s', "src", "type", "", "dx|avi|lavc|lavcnoidx|lavcwithidx|lavcwriteidx", false},
    {0, "srcWindow", "type", "", "size;3;copyreal|size;5;rgb2ooo|size;5;gauss;0.75;0;0;3.0", false},
    {0, "step", "", "0", nullptr, false},
    {0, "loop", "", "0", nullptr, false},
    {0, "startFrame", "nr", "0", nullptr, false},
    {0, "stepSize", "nr", "1", nullptr, false},
    {0, "numberFrames", "nr", "-1", nullptr, false},
    {0, "delay", "nrFrames", "0", nullptr, false},
    {0, "jmp", "type", "pos", "pos|pts", false},
    {0, "fixIdx", "Fix Broken indexes for LAVC", "1", nullptr, false},
    {0, "writeInfo", "", "0", nullptr, false},
};

const OptionSpec sFilterOptions[] = {
    {0, "sigma", "val", "1.0", nullptr, false},
    {0, "precision", "val", "3.0", nullptr, false},
    {0, "recGauss", "", "0", nullptr, false},
    {0, "disp", "mode", "LogMagnitude", nullptr, false},
    {0, "logScale", "val", "32.0", nullptr, false},
};

const OptionSpec sDataOptions[] = {
    {0, "data", "path", ".", nullptr, true},
    {0, "dataServer", "machine:port", "", nullptr, true},
    {0, "mapi", "machine:port[:db]", "", nullptr, true},
    {0, "config", "directory", "${OSKAVIROOT}/src", nullptr, true},
    {0, "passwordFile", "filename", ".passwords", nullptr, true},
    {0, "videoSet", "filename", "", nullptr, true},
    {0, "videoSetsRepository", "filename", "videosets.txt", nullptr, true},
    {0, "imageSet", "filename", "", nullptr, true},
    {0, "imageSetsRepository", "filename", "imagesets.txt", nullptr, true},
    {0, "override", "", "0", nullptr, false},
    {0, "vectorWriteMode", "mode", "-1", nullptr, false},
    {0, "daKeepPartsOnDisk", "", "0", nullptr, false},
    {0, "fromStore", "", "0", nullptr, false},
    {0, "toStore", "", "0", nullptr, false},
    {0, "registerQuids", "quids", "", nullptr, false},
    {0, "storeType", "nr", "1", nullptr, false},
    {0, "featureStorePartSize", "nr", "1024", nullptr, false},
    {0, "similarityStorePartSize", "nr", "102400", nullptr, false},
    {0, "ignoreMissing", "", "0", nullptr, false},
    {0, "noReadLock", "", "0", nullptr, false},
};

const OptionSpec sCommonOptions[] = {
    {0, "tmpPath", "folder", "", nullptr, false},
    {0, "cudaDevice", "index", "0", nullptr, false},
    {0, "cudaOff", "", "0", nullptr, false},
    {0, "noFeatureCache", "", "0", nullptr, false},
};

// Marks options that exist only because the ini file named them; the usage
// text leaves them out.
const char* const sIniOptionDesc = "read from ini file";

template <size_t N>
void AddOptions(CmdOptions& options, const OptionSpec (&specs)[N])
{
    for (const OptionSpec& s : specs)
        options.AddOption(s.letter, s.name, s.argDesc, s.defaultValue, s.help, s.fromEnv);
}

std::string TextOrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string ToUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The first of the first `count` options whose name is `name` or, for a
// one-character name, whose letter it is; -1 when there is none.
int FindOption(const std::vector<std::string>& names, const std::vector<char>& letters,
               size_t count, const std::string& name)
{
    const bool byLetter = name.size() == 1 && name[0] != 0;
    for (size_t i = 0; i < count; ++i)
        if (names[i] == name || (byLetter && letters[i] == name[0]))
            return static_cast<int>(i);
    return -1;
}

// Whether a text that begins with a double quote ends with another one: the
// opening quote does not close itself, so a lone double quote is not closed.
bool ClosesItsQuote(const std::string& text)
{
    return text.size() >= 2 && text.back() == '"';
}

// A text in double quotes (ClosesItsQuote) loses its first and last
// characters.
std::string StripQuotes(const std::string& text)
{
    return text.substr(1, text.size() - 2);
}

// The option name of an entry that begins with "-": what follows the last
// dash among its first three characters, so that one, two or three dashes
// all introduce a name.
std::string OptionNameOf(const std::string& entry)
{
    return entry.substr(entry.substr(0, 3).rfind('-') + 1);
}

// Whether the entry after `index` can be the value of the option there: one
// that begins with "-" is the next option.
bool HasValue(const std::vector<std::string>& args, size_t index)
{
    return index + 1 < args.size() && !StringStartsWith(args[index + 1], "-");
}

} // namespace

CmdOptions* CmdOptions::GetInstance()
{
    static CmdOptions sInstance;
    return &sInstance;
}

CmdOptions::CmdOptions()
{
    AddOptions(*this, sFrameworkOptions);
}

CmdOptions::~CmdOptions() = default;

void CmdOptions::Initialise(bool video, bool filter, bool data)
{
    if (video)
        AddOptions(*this, sVideoOptions);
    if (filter)
        AddOptions(*this, sFilterOptions);
    if (data)
        AddOptions(*this, sDataOptions);
    AddOptions(*this, sCommonOptions);
}

void CmdOptions::AddOption(char letter, const char* name, const char* argDesc,
                           const char* defaultValue, const char* help, bool fromEnv)
{
    const std::string optionName = TextOrEmpty(name);
    std::string value = TextOrEmpty(defaultValue);
    if (fromEnv) {
        const char* env = std::getenv(optionName.c_str());
        if (!env)
            env = std::getenv(ToUpper(optionName).c_str());
        if (env)
            value = env;
    }
    mLetters.push_back(letter);
    mNames.push_back(optionName);
    mDefaults.push_back(value);
    mValues.push_back(value);
    mArgDescs.push_back(TextOrEmpty(argDesc));
    mHelps.push_back(TextOrEmpty(help));
    mHidden.push_back(false);
}

int CmdOptions::Find(const std::string& name) const
{
    return FindOption(mNames, mLetters, mNames.size(), name);
}

bool CmdOptions::TakesValue(const std::string& name) const
{
    const int index = Find(name);
    if (index >= 0)
        return !mArgDescs[index].empty();
    // A name not known yet takes one too: the options that the parse itself
    // registers (data::, dataServer::) and those that an ini file registers
    // all take a value, and a name that stays unknown ends the parse there.
    // Only an unknown "ini" is passed over alone.
    return name != "ini";
}

bool CmdOptions::ParseArgs(int argc, char** argv, const std::string& usage, int nrRequired)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");

    if (args.size() > 1 && args[1] == "--version") {
        std::cout << sVersionLine << std::endl;
        return false;
    }

    const std::string error = DoParseArgs(args, nrRequired);
    // Also after a failed parse, so that the error below is logged with the
    // run's own logging settings.
    ConfigureLogSystem();
    if (error.empty())
        return true;
    LOG_ERROR(sLog, error);
    ShowUsage(args.empty() ? std::string() : args[0], usage);
    return false;
}

void CmdOptions::ConfigureLogSystem() const
{
    LogSystem::LogSystemConfig config;
    config.priority = GetString("logPriority", "");
    config.propertiesFile = GetString("logProperties", "");
    config.layout = GetString("logLayout", "");
    config.logFile = GetString("logFile", "");
    config.flushOutput = GetBool("logFlushOutput");
    const int logLevel = Find("logLevel");
    config.logLevel = logLevel < 0 ? -1 : atoi(mValues[logLevel]);
    config.debug = GetBool("debug");
    config.debugCat = StringReplaceAll(GetString("debugCat", ""), ":", ";", false, 0);
    config.noErrorLog = GetBool("noErrorLog");
    config.jobErrorLog = GetString("jobErrorLog", "");
    config.exitOnErrorLogged = GetBool("exitOnErrorLogged");
    LogSystem::GetInstance()->Configure(config);
}

std::string CmdOptions::MergeIniFile(const std::string& fileName)
{
    std::string error;
    // A file named by another one is merged after it, so that its values
    // replace those of the same keys there, as a later line does.
    for (const std::map<std::string, std::string>& entries :
         ReadConfigFileChain(fileName, error)) {
        // The keys of one file differ from one another and the options made
        // here have no letter, so a key can only be one of the options there
        // before: looking among those alone keeps an ini file of many names
        // linear.
        const size_t known = mNames.size();
        for (const auto& [key, value] : entries) {
            const int index = FindOption(mNames, mLetters, known, key);
            if (index >= 0)
                mValues[index] = value;
            else
                AddOption(0, key.c_str(), sIniOptionDesc, value.c_str(), nullptr, false);
        }
    }
    return error;
}

bool CmdOptions::CollectQuotedValue(const std::vector<std::string>& args, size_t& index,
                                    std::string& value)
{
    while (!ClosesItsQuote(value)) {
        if (index + 1 >= args.size())
            return false;
        ++index;
        value += " " + args[index];
    }
    return true;
}

std::string CmdOptions::DoParseArgs(const std::vector<std::string>& args, int nrRequired)
{
    const int nrEntries = static_cast<int>(args.size());
    if (nrEntries == 0 || nrEntries <= nrRequired) {
        for (const std::string& arg : args)
            std::cout << arg << std::endl;
        return "Need more arguments: " + MakeString(nrEntries - 1) + " found, " +
               MakeString(nrRequired) + " expected";
    }

    // One reading of the words serves both the search for the ini file and
    // the parse, so that only a word the parser takes as an option names an
    // ini file, never one that continues a quoted value. The ini file merged
    // in between registers only options that take a value, as a name still
    // unknown is taken to, so the reading holds for the parse as well.
    const std::vector<Entry> entries = TakeApart(args);
    const std::string iniError = MergeIniFileOfRun(args, entries);
    // The command line is read also after the ini file was refused, so that
    // its logging options (noErrorLog among them) take effect before that
    // error is logged; the ini file's error is then the one told.
    const std::string error = ParseCommandLine(args, entries, nrRequired);
    return iniError.empty() ? error : iniError;
}

std::vector<CmdOptions::Entry> CmdOptions::TakeApart(const std::vector<std::string>& args) const
{
    std::vector<Entry> entries;
    for (size_t i = 1; i < args.size(); ++i) {
        Entry entry{Entry::Kind::Option, i, std::string(), false, std::string(), false};
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            entry.kind = Entry::Kind::Help;
        } else if (!StringStartsWith(arg, "-")) {
            entry.kind = Entry::Kind::Positional;
        } else {
            entry.name = OptionNameOf(arg);
            if (TakesValue(entry.name) && HasValue(args, i)) {
                entry.hasValue = true;
                entry.value = args[++i];
                entry.valueClosed = !StringStartsWith(entry.value, "\"") ||
                                    CollectQuotedValue(args, i, entry.value);
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string CmdOptions::MergeIniFileOfRun(const std::vector<std::string>& args,
                                          const std::vector<Entry>& entries)
{
    // The program's own ini file, in the working folder, may be absent; one
    // that the command line names must exist, and only one may be named,
    // since every file named is one the user expects to be read. The search
    // goes on past a word that the parser refuses, so that an ini file named
    // after it is still read or refused.
    std::string iniName = FileNameBase(args[0]) + ".ini";
    size_t named = 0;
    for (const Entry& entry : entries) {
        if (entry.kind != Entry::Kind::Option || entry.name != "ini")
            continue;
        if (!entry.hasValue)
            return "Missing value for --ini";
        if (named > 0)
            return "--ini given more than once: " + NameShownInMessage(args[named + 1]) +
                   " and " + NameShownInMessage(args[entry.index + 1]);
        named = entry.index;
    }
    if (named > 0) {
        iniName = args[named + 1];
        std::FILE* ini = OpenFileNotFolder(iniName, "r");
        if (!ini)
            return "Couldn't open ini file " + NameShownInMessage(iniName);
        std::fclose(ini);
    }
    return MergeIniFile(iniName);
}

std::string CmdOptions::ParseCommandLine(const std::vector<std::string>& args,
                                         const std::vector<Entry>& entries, int nrRequired)
{
    for (const Entry& entry : entries) {
        const std::string& arg = args[entry.index];
        mAllArguments.push_back(arg);
        if (entry.kind == Entry::Kind::Help)
            return "help";
        if (entry.kind == Entry::Kind::Positional) {
            // A name is never cut short by a quote it does not close.
            if (StringStartsWith(arg, "\"") && !ClosesItsQuote(arg))
                return "Quoted string not terminated";
            mArguments.push_back(StringStartsWith(arg, "\"") ? StripQuotes(arg) : arg);
            continue;
        }

        const std::string& name = entry.name;
        if (StringStartsWith(name, "data::"))
            AddOption(0, name.c_str(), "prefixPath", "", nullptr, false);
        else if (StringStartsWith(name, "dataServer::"))
            AddOption(0, name.c_str(), "otherServer", "", nullptr, false);

        const int index = Find(name);
        if (index < 0) {
            if (name == "ini")
                continue;
            return "Unknown option --" + StringShownInMessage(name);
        }
        if (mArgDescs[index].empty()) {
            mValues[index] = "1";
            continue;
        }

        if (!entry.hasValue)
            return "Missing value for --" + StringShownInMessage(name);
        mAllArguments.push_back(args[entry.index + 1]);
        std::string value = entry.value;
        if (StringStartsWith(value, "\"")) {
            if (!entry.valueClosed)
                return "Quoted string not terminated";
            value = StripQuotes(value);
            if (!StripSecondQuotePair(value))
                return "Quoted string not terminated";
        }
        mValues[index] = value;
    }

    if (static_cast<int>(mArguments.size()) < nrRequired)
        return "Need more arguments";
    return std::string();
}

void CmdOptions::ShowUsage(const std::string& progName, const std::string& usage) const
{
    std::cout << "\n"
              << "Usage : " << progName << " " << usage << "\n"
              << "\n"
              << "  Options:\n"
              << "    -h  --help\n"
              << "        --version\n";
    for (size_t i = 0; i < mNames.size(); ++i) {
        if (mHidden[i] || mArgDescs[i] == sIniOptionDesc)
            continue;
        if (mLetters[i])
            std::cout << "    -" << mLetters[i];
        else
            std::cout << "      ";
        std::cout << "  --" << mNames[i] << " " << mArgDescs[i];
        if (!mDefaults[i].empty())
            std::cout << " [default: " << mDefaults[i] << "]";
        if (!mHelps[i].empty())
            std::cout << " [" << mArgDescs[i] << " in " << mHelps[i] << "]";
        std::cout << "\n";
    }
    std::cout.flush();
}

std::string CmdOptions::GetString(std::string name, std::string defaultValue) const
{
    const int index = Find(name);
    return index < 0 ? defaultValue : mValues[index];
}

bool CmdOptions::GetBool(const std::string& name) const
{
    const int index = Find(name);
    if (index < 0)
        return false;
    const std::string& value = mValues[index];
    return atoi(value) != 0 || value == "yes" || value == "true";
}

bool CmdOptions::SetValue(const std::string& name, const std::string& value)
{
    const int index = Find(name);
    if (index < 0)
        return false;
    mValues[index] = value;
    return true;
}

void CmdOptions::HideOption(const std::string& name)
{
    const int index = Find(name);
    if (index >= 0)
        mHidden[index] = true;
}

std::string CmdOptions::GetValue(int index) const
{
    if (index < 0 || index >= GetNrOptions())
        return std::string();
    return mValues[index];
}

std::string CmdOptions::GetArgument(int index) const
{
    if (index < 0 || index >= GetNrArguments()) {
        std::cout << "CmdOptions: no argument " << index << std::endl;
        return std::string();
    }
    const std::string& arg = mArguments[index];
    if (arg == "nil" || arg == "empty")
        return std::string();
    return arg;
}

} // namespace Oskavi
