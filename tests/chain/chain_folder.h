// A private folder for the chain's library tests: the chain and the libraries it is to load copied
// in from the build, its INI files written beside them, and the chain loaded from there as a host
// loads it. Probes (tests/chain/probe_plugin.cpp) are reached through their extra exports.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/library.h"
#include "tools/host/plugin_library.h"
#include "tools/host/temp_folder.h"

namespace chain_test {

inline constexpr const char* kSuffix = ATS_PLUGIN_SUFFIX;
inline const bool kWindows = std::string_view(ATS_PLUGIN_SUFFIX) == ".dll";

using Slots = std::array<std::int32_t, 256>;

// A probe the chain has loaded, reached by loading the same file again (the system hands back the
// same copy). Keep it no longer than the chain's session: it holds the library loaded.
class Probe {
public:
    explicit Probe(const std::string& path) : library_(platform::loadLibrary(path, nullptr)) {
        if (library_ == nullptr) return;
        bind(set_, "ProbeSet");
        bind(calls_, "ProbeCalls");
        bind(clear_, "ProbeClear");
    }
    ~Probe() {
        if (library_ != nullptr) platform::unloadLibrary(library_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool loaded() const { return set_ != nullptr && calls_ != nullptr && clear_ != nullptr; }
    // Returns the driver's brake plus brakeAdd and this constant-speed command; writes value into
    // panel slot (none: -1).
    void set(std::int32_t brakeAdd, std::int32_t constantSpeed, std::int32_t slot = -1,
             std::int32_t value = 0) {
        set_(brakeAdd, constantSpeed, slot, value);
    }
    // The calls since the last take, "SetBrake 3 Elapse ...".
    std::string take() {
        std::string text = calls_();
        clear_();
        return text;
    }

private:
    template <class Function>
    void bind(Function& function, const char* name) {
        void* symbol = platform::findSymbol(library_, name);
        std::memcpy(&function, &symbol, sizeof function);
    }
    void* library_;
    void (*set_)(std::int32_t, std::int32_t, std::int32_t, std::int32_t) = nullptr;
    const char* (*calls_)() = nullptr;
    void (*clear_)() = nullptr;
};

class ChainFolder {
public:
    // A folder with the chain in it.
    ChainFolder() : folder_("chain") { add("Chain"); }

    // Copies the built library NAME into the folder as AS (its name without the suffix); returns
    // the file name of the copy.
    std::string add(const std::string& name, const std::string& as = "") {
        const std::string file = (as.empty() ? name : as) + kSuffix;
        std::filesystem::copy_file(std::string(ATS_BIN) + "/" + name + kSuffix, folder_.path() / file,
                                   std::filesystem::copy_options::overwrite_existing);
        return file;
    }
    void write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(host::writeFile(folder_.file(name), text)) << name;
    }
    std::string path(const std::string& name) const { return folder_.file(name); }
    const host::TempFolder& folder() const { return folder_; }

    // Loads the library NAME of the folder (the chain, unless told otherwise) as a host does.
    std::unique_ptr<host::PluginLibrary> open(const std::string& name = "Chain") {
        std::string error;
        auto library = host::PluginLibrary::open(folder_.file(name + kSuffix), &error);
        EXPECT_TRUE(library) << error;
        return library;
    }
    std::string log(const std::string& name = "Chain") const {
        std::string text;
        host::readFile(folder_.file(name + ".log"), &text);
        return text;
    }
    std::string events(const std::string& probe) const {
        std::string text;
        host::readFile(folder_.file(probe + kSuffix + ".events"), &text);
        return text;
    }
    std::unique_ptr<Probe> probe(const std::string& name) const {
        auto probe = std::make_unique<Probe>(folder_.file(name + kSuffix));
        EXPECT_TRUE(probe->loaded()) << name;
        return probe;
    }

private:
    host::TempFolder folder_;
};

// Counts how often text occurs in log.
inline int occurrences(const std::string& log, const std::string& text) {
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

}  // namespace chain_test
