#include "app/SecretStore.h"

#include "app/Logger.h"

#include <cstdlib>
#include <filesystem>
#include <libsecret/secret.h>
#include <unistd.h>

namespace zelvic {

std::optional<std::string> TSessionSecretStore::Lookup(const std::string& key) {
    const auto it = FValues.find(key);
    if (it == FValues.end()) return std::nullopt;
    return it->second;
}

bool TSessionSecretStore::Store(const std::string& key, const std::string& value) {
    if (value.empty())
        FValues.erase(key);
    else
        FValues[key] = value;
    return true;
}

namespace {

const SecretSchema* ZelvicSchema() {
    static const SecretSchema schema = {
        "org.quenford.ZelvicAudioConverter.Setting",
        SECRET_SCHEMA_NONE,
        {{"setting", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Secret Service through libsecret. Once the keyring fails to answer, secrets are
// kept in memory for the rest of the session instead.
class TKeyringSecretStore : public TSecretStore {
  public:
    bool Persistent() const override {
        if (!FProbed) {
            FProbed = true;
            GError* error = nullptr;
            gchar* pw = secret_password_lookup_sync(ZelvicSchema(), nullptr, &error, "setting",
                                                    "probe", nullptr);
            if (pw) secret_password_free(pw);
            if (error) Fail(error);
        }
        return !FFailed;
    }

    std::optional<std::string> Lookup(const std::string& key) override {
        if (FFailed) return FSession.Lookup(key);
        GError* error = nullptr;
        gchar* pw = secret_password_lookup_sync(ZelvicSchema(), nullptr, &error, "setting",
                                                key.c_str(), nullptr);
        FProbed = true;
        if (error) {
            Fail(error);
            return FSession.Lookup(key);
        }
        if (!pw) return std::nullopt;
        std::string value = pw;
        secret_password_free(pw);
        return value;
    }

    bool Store(const std::string& key, const std::string& value) override {
        FProbed = true;
        if (!FFailed) {
            GError* error = nullptr;
            const std::string label = "Zelvic Audio Converter: " + key;
            if (value.empty())
                secret_password_clear_sync(ZelvicSchema(), nullptr, &error, "setting", key.c_str(),
                                           nullptr);
            else
                secret_password_store_sync(ZelvicSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                           value.c_str(), nullptr, &error, "setting", key.c_str(),
                                           nullptr);
            if (!error) return true;
            Fail(error);
        }
        return FSession.Store(key, value);
    }

  private:
    void Fail(GError* error) const {
        Log(std::string("The desktop keyring is not reachable (") + error->message +
                "); secrets are kept for this session only",
            TLogLevel::Warning);
        g_error_free(error);
        FFailed = true;
    }

    mutable bool FProbed = false;
    mutable bool FFailed = false;
    TSessionSecretStore FSession;
};

bool SessionBusReachable() {
    if (const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS"); addr && *addr) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

} // namespace

std::unique_ptr<TSecretStore> CreateDesktopSecretStore() {
    // Without a session bus libsecret would try to start one; there is no keyring
    // to find then anyway.
    if (!SessionBusReachable()) return std::make_unique<TSessionSecretStore>();
    return std::make_unique<TKeyringSecretStore>();
}

} // namespace zelvic
