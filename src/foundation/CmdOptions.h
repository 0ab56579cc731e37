#pragma once

// The process-wide option table: every setting of a run is registered here,
// takes the values of the ini file and the command line, and is read back by
// name by whoever needs it.

#include <log4cpp/Category.hh>

#include <string>
#include <vector>

namespace Oskavi {

class CmdOptions
{
public:
    // The table of the process, built on first use and destroyed at exit.
    static CmdOptions* GetInstance();

    // Registers the logging options, verb, showProgress and ini. The program
    // uses GetInstance; a table of its own serves tests and tools.
    CmdOptions();
    virtual ~CmdOptions();
    CmdOptions(const CmdOptions&) = delete;
    CmdOptions& operator=(const CmdOptions&) = delete;

    // Registers the video, filter and data groups when asked, then always
    // tmpPath, cudaDevice, cudaOff and noFeatureCache.
    void Initialise(bool video, bool filter, bool data);

    // Appends one option; an empty argument description makes it a switch.
    // With `fromEnv` the default comes from the environment variable named like
    // the option, else from its upper-case name, else from `defaultValue`.
    // A null text counts as empty.
    void AddOption(char letter, const char* name, const char* argDesc, const char* defaultValue,
                   const char* help, bool fromEnv);

    // Parses a run's command line (after merging the ini file) and configures
    // logging from it; false when the run must stop: "--version" as first
    // argument (logging stays unconfigured), a help request or a parse error
    // (logged, followed by the usage text).
    bool ParseArgs(int argc, char** argv, const std::string& usage, int nrRequired);
    // Parses an argument list (program name first); "" on success, else the
    // error text.
    std::string DoParseArgs(const std::vector<std::string>& args, int nrRequired);
    // Hands the logging options to the logging service.
    void ConfigureLogSystem() const;
    // Prints the usage text to standard output.
    void ShowUsage(const std::string& progName, const std::string& usage) const;

    // The current value of the option `name` (by short letter for a
    // one-character name), else `defaultValue`.
    std::string GetString(std::string name, std::string defaultValue) const;
    // On when the value reads as a non-zero integer or is "yes" or "true"; off
    // otherwise and when there is no such option.
    bool GetBool(const std::string& name) const;
    // Replaces the current value of the option `name` (by the lookup rule of
    // GetString); false, changing nothing, when there is no such option.
    bool SetValue(const std::string& name, const std::string& value);
    // Keeps an option out of the usage text; an unknown name changes nothing.
    void HideOption(const std::string& name);

    // Read access in registration order.
    int GetNrOptions() const { return static_cast<int>(mNames.size()); }
    const std::vector<std::string>& GetOptionNames() const { return mNames; }
    std::string GetValue(int index) const;
    // Positional argument `index`: "nil" and "empty" read as ""; a missing one
    // is reported on standard output and reads as "".
    std::string GetArgument(int index) const;
    int GetNrArguments() const { return static_cast<int>(mArguments.size()); }
    // The positional arguments as given ("nil" and "empty" too), in order.
    const std::vector<std::string>& GetArguments() const { return mArguments; }

    static const char* const sVersionLine;

private:
    // An entry of the command line as the parser takes it: a request for
    // help, a positional argument, or an option word with the words of its
    // value.
    struct Entry
    {
        enum class Kind { Help, Positional, Option };
        Kind kind;
        size_t index;      // of its word in the argument list
        std::string name;  // an option's name
        bool hasValue;     // an option that takes a value has a word for it
        std::string value; // that word, and the words that continue it joined by blanks
        bool valueClosed;  // a value that opens with a double quote ends with another
    };

    // Index of the option found by the lookup rule, or -1.
    int Find(const std::string& name) const;
    // Whether the option word `name` takes the next word as its value.
    bool TakesValue(const std::string& name) const;
    // The value of an option that starts with a double quote, continued over
    // the following entries until it ends with another one; false when it
    // never does.
    static bool CollectQuotedValue(const std::vector<std::string>& args, size_t& index,
                                   std::string& value);
    // The entries of an argument list (program name first), word by word as
    // the parser takes them, also past a word that the parser refuses.
    std::vector<Entry> TakeApart(const std::vector<std::string>& args) const;
    // Merges the options of an ini file and of the ini files it names in
    // turn; the ERROR text when they cannot be read whole, else the empty
    // text.
    std::string MergeIniFile(const std::string& fileName);
    // Merges the ini file of a run: the one the command line names, else the
    // program's own; the ERROR text when it cannot be, else the empty text.
    std::string MergeIniFileOfRun(const std::vector<std::string>& args,
                                  const std::vector<Entry>& entries);
    // Sets the values and positional arguments of the command line; the
    // ERROR text at the first entry that cannot be taken, else the empty text.
    std::string ParseCommandLine(const std::vector<std::string>& args,
                                 const std::vector<Entry>& entries, int nrRequired);

    static log4cpp::Category& sLog;

    std::vector<char> mLetters;
    std::vector<std::string> mNames;
    std::vector<std::string> mDefaults;
    std::vector<std::string> mValues;
    std::vector<std::string> mArgDescs;
    std::vector<std::string> mHelps;
    std::vector<bool> mHidden;
    std::vector<std::string> mArguments;
    std::vector<std::string> mAllArguments;
};

} // namespace Oskavi
