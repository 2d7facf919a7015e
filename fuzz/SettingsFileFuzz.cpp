// Loads arbitrary bytes as the options file, reads every setting, saves the
// settings and loads the saved file again: the second load must see the same
// values, so nothing a user stored is lost in a round trip.

#include "app/RegistryUnit.h"
#include "app/SecretStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace zelvic;

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelvic-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        // Gone when the run ends (a crash keeps it, beside the input that caused it);
        // the name outlives every static.
        static const std::string* const made = new std::string(tmpl);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*made, ec);
        });
        return std::filesystem::path(tmpl);
    }();
    return folder;
}

std::unique_ptr<TACRegistryUnit> Load(const std::filesystem::path& file) {
    TRegistryEnvironment env;
    env.MusicFolder = "/home/u/Music/";
    env.Now = 45000;
    auto reg =
        std::make_unique<TACRegistryUnit>(file, env, std::make_unique<TSessionSecretStore>());
    reg->LoadSettings();
    return reg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = Folder() / "Options.dat";
    std::filesystem::remove(std::filesystem::path(file).concat(".bad"));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto first = Load(file);
    for (const auto& [key, item] : first->Items()) {
        volatile size_t sink = first->GetString(key).size() +
                               static_cast<size_t>(first->GetInteger(key, 0)) +
                               first->GetBoolean(key);
        (void)sink;
    }
    if (!first->SaveSettings()) return 0;
    const auto second = Load(file);
    for (const auto& [key, item] : first->Items()) {
        if (key == TACRegistryUnit::kProxyPasswordKey) continue;
        if (second->GetString(key) != item.Value) std::abort();
    }
    return 0;
}
