// The command "bench ini FILE [--plugin NAME]" (see tools/bench/check/ini_check.h): reads the file
// with the care a stranger's file needs, tells the plug-in, and prints what it reads.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>

#include "platform/paths.h"
#include "tools/bench/check/ini_check.h"
#include "tools/bench/error.h"
#include "tools/host/temp_folder.h"

namespace bench {
namespace {

constexpr std::size_t kMaxFileSize = 1 << 20;  // an INI file of these plug-ins is a few hundred bytes
constexpr std::size_t kMaxWarnings = 50;
const char* const kUsage = "usage: bench ini FILE [--plugin NAME]";

[[noreturn]] void refuseIni(const std::string& message) {
    throw BenchError(kBadInput, "bench ini: " + message);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "Tavrel, Quinsora and Vesk", with the last word given.
std::string pluginList(const char* last) {
    std::string list;
    const auto& names = librariesWithSettings();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? last : ", ";
        list += names[i];
    }
    return list;
}

// The file's bytes, refused when it is missing, too large or not text.
std::string readIniFile(const std::string& file) {
    std::error_code error;
    const std::filesystem::path path = platform::filePath(file);
    const auto size = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(path, error)) refuseIni("no file at " + quoted(file));
    if (size > kMaxFileSize)
        refuseIni(shownName(file) + " is " + std::to_string(size) +
                  " bytes, too large for an INI file of these plug-ins");
    std::string text;
    if (!host::readFile(file, &text)) refuseIni("cannot read " + shownName(file));
    std::size_t control = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        control += byte == 0 || (byte < 0x20 && c != '\r' && c != '\n' && c != '\t' && c != '\f' &&
                                 c != '\v' && c != '\x1A');
    }
    if (control > 0)
        refuseIni(shownName(file) + " is not a text file (it holds " + std::to_string(control) +
                  " control byte(s))");
    return text;
}

// The plug-in named with --plugin (a name, or a library's path whose name says which), or the one
// the file belongs to.
std::string pluginFor(const std::string& named, const std::string& file, const std::string& text) {
    if (!named.empty()) {
        const std::string stem = lower(platform::utf8Path(platform::filePath(named).stem()));
        for (const std::string& name : librariesWithSettings()) {
            if (stem == lower(name)) return name;
        }
        refuseIni("--plugin " + quoted(named) + ": the bench knows the settings of " + pluginList(" and "));
    }
    const std::string plugin = guessPlugin(file, text);
    if (plugin.empty())
        refuseIni("cannot tell which plug-in reads " + shownName(file) + ": name it with --plugin " +
                  pluginList(" or "));
    return plugin;
}

// Whether the setting is listed: one of a numbered set (Plugin1 to Plugin16) only when the file
// sets it, since most files use a few of them.
bool listed(const ResolvedSetting& s) {
    return s.line != 0 || s.entry.meaning == nullptr || s.entry.meaning->places == 0;
}

void printSettings(const IniCheck& check, std::ostream& out) {
    std::size_t width = 0;
    // A library that writes no key never creates its file: "read only" would say nothing.
    const bool writes = std::any_of(check.settings.begin(), check.settings.end(),
                                    [](const ResolvedSetting& s) { return s.entry.written; });
    // Values line up up to a width that a file name fits in; a longer one pushes its line out.
    constexpr std::size_t kMostValueWidth = 24;
    std::size_t valueWidth = 8;
    const auto valueOf = [](const ResolvedSetting& s) { return s.entry.integer ? s.value : quoted(s.value); };
    for (const ResolvedSetting& s : check.settings) {
        if (!listed(s)) continue;
        width = std::max(width, s.entry.section.size() + bareKey(s.entry.key).size() + 3);
        valueWidth = std::max(valueWidth, std::min(valueOf(s).size(), kMostValueWidth));
    }
    for (const ResolvedSetting& s : check.settings) {
        if (!listed(s)) continue;
        std::string name = "[" + s.entry.section + "] " + bareKey(s.entry.key);
        name.resize(std::max(width, name.size()), ' ');
        std::string value = valueOf(s);
        value.resize(std::max(value.size(), valueWidth), ' ');
        out << "  " << name << " = " << value << "  ";
        if (s.line)
            out << "line " << s.line << (s.text == s.value ? "" : ", written " + quoted(s.text));
        else
            out << "not in the file: built in";
        if (writes && !s.entry.written)
            out << " (read only: never written when the plug-in creates its file)";
        out << "\n";
    }
    out << "\n";
}

}  // namespace

int iniCommand(const std::vector<std::string>& args, std::ostream& out) {
    std::string file, plugin;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--plugin" && i + 1 < args.size())
            plugin = args[++i];
        else if (args[i].compare(0, 9, "--plugin=") == 0)
            plugin = args[i].substr(9);
        else if (!args[i].empty() && args[i][0] == '-')
            refuseIni("unknown option " + quoted(args[i]) + "\n" + kUsage);
        else if (file.empty())
            file = args[i];
        else
            refuseIni("one INI file at a time");
    }
    if (file.empty()) throw BenchError(kBadInput, kUsage);
    const std::string text = readIniFile(file);
    plugin = pluginFor(plugin, file, text);
    // The profile services find a bare name in another folder on Windows: give them the full path.
    const std::string path = platform::utf8Path(std::filesystem::absolute(platform::filePath(file)));
    const IniCheck check = checkIni(plugin, text, path, file);

    out << shownName(file) << ": as " << plugin << " reads it (the file is not changed)\n\n";
    printSettings(check, out);
    // Every plug-in reads ATS.ini first (its settings store is made from it), then its own file over
    // it: a key its own file leaves out keeps the value ATS.ini gives. The chain reads its own file
    // only.
    if (readsAtsIni(plugin))
        out << "A key missing here takes its value from ATS.ini in the simulator's folder, if that sets "
               "it.\n\n";
    for (const std::string& message : check.notes) out << message << "\n";
    std::size_t shown = 0;
    for (const std::string& message : check.warnings) {
        if (shown++ == kMaxWarnings) {
            out << shownName(file) << ": " << check.warnings.size() - kMaxWarnings
                << " more warning(s) not shown\n";
            break;
        }
        out << message << "\n";
    }
    if (check.warnings.empty()) {
        out << shownName(file) << ": nothing misread\n";
        return kPassed;
    }
    out << shownName(file) << ": " << check.warnings.size() << " warning(s)\n";
    return kFailed;
}

}  // namespace bench
