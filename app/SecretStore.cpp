/*
 * Keeps named secrets in the desktop keyring, or in a map in memory when the keyring cannot be
 * used. CreateDesktopSecretStore picks the store from the environment, but a keyring store can
 * still fall back later on its own. It asks Usable first, which loads libsecret on first use, and
 * then calls through the pointers in TSecretLibrary. A failed load or an error from a call ends in
 * Fail, which sets FFailed; nothing resets that flag, so later calls go straight to FSession.
 */
#include "app/SecretStore.h"

#include "app/Logger.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <libsecret/secret.h>
#include <type_traits>
#include <unistd.h>

namespace zelvic {

std::optional<std::string> TSessionSecretStore::Lookup(const std::string& key) {
    const auto it = FValues.find(key);
    if (it == FValues.end()) return std::nullopt;
    return it->second;
}

bool TSessionSecretStore::Store(const std::string& key, const std::string& value) {
    // An empty value erases the entry, so a later Lookup gives nullopt and not an empty string.
    if (value.empty())
        FValues.erase(key);
    else
        FValues[key] = value;
    return true;
}

namespace {

const SecretSchema* ZelvicSchema() {
    // Static, so the returned pointer stays valid. Secrets share this schema and are told apart by
    // their "setting" attribute; the null name ends the attribute list.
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

// The keyring library, opened when a secret is first read or written: glib and
// the rest come with it, and most runs never need them.
struct TSecretLibrary {
    // decltype takes the signatures from the headers without using the functions, so these fields
    // add no link-time need for the library.
    decltype(&secret_password_lookup_sync) Lookup = nullptr;
    decltype(&secret_password_store_sync) Store = nullptr;
    decltype(&secret_password_clear_sync) Clear = nullptr;
    decltype(&secret_password_free) Free = nullptr;
    decltype(&g_error_free) FreeError = nullptr;
    std::string Failure; // why it is not there
};

const TSecretLibrary& SecretLibrary() {
    static const TSecretLibrary library = [] {
        TSecretLibrary l;
        void* handle = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            l.Failure = why ? why : "libsecret-1.so.0 could not be loaded";
            return l;
        }
        // Kept open: glib does not expect to be unloaded.
        const auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
            // Only the first missing name is kept. Any non-empty Failure makes Usable refuse the
            // whole library, so a null pointer is never called.
            if (!fn && l.Failure.empty()) l.Failure = std::string(name) + " is missing";
        };
        find(l.Lookup, "secret_password_lookup_sync");
        find(l.Store, "secret_password_store_sync");
        find(l.Clear, "secret_password_clear_sync");
        find(l.Free, "secret_password_free");
        // This one belongs to glib; dlsym on the handle also searches the libraries loaded with
        // it.
        find(l.FreeError, "g_error_free");
        return l;
    }();
    return library;
}

// Secret Service through libsecret. Once the keyring fails to answer, secrets are
// kept in memory for the rest of the session instead.
class TKeyringSecretStore : public TSecretStore {
  public:
    bool Persistent() const override {
        // Probes at most once, and not at all after a Lookup or Store, which has already set
        // FFailed if the keyring did not answer.
        if (!FProbed) {
            FProbed = true;
            if (Usable()) {
                GError* error = nullptr;
                gchar* pw =
                    Lib().Lookup(ZelvicSchema(), nullptr, &error, "setting", "probe", nullptr);
                // Null without an error only means that there is no "probe" entry; the keyring did
                // answer.
                if (pw) Lib().Free(pw);
                if (error) Fail(error);
            }
        }
        return !FFailed;
    }

    std::optional<std::string> Lookup(const std::string& key) override {
        FProbed = true;
        if (!Usable()) return FSession.Lookup(key);
        GError* error = nullptr;
        gchar* pw = Lib().Lookup(ZelvicSchema(), nullptr, &error, "setting", key.c_str(), nullptr);
        // The error decides, since null is also the answer for a secret that does not exist.
        if (error) {
            Fail(error);
            return FSession.Lookup(key);
        }
        if (!pw) return std::nullopt;
        std::string value = pw;
        Lib().Free(pw);
        return value;
    }

    bool Store(const std::string& key, const std::string& value) override {
        FProbed = true;
        if (Usable()) {
            GError* error = nullptr;
            const std::string label = "Zelvic Audio Converter: " + key;
            if (value.empty())
                Lib().Clear(ZelvicSchema(), nullptr, &error, "setting", key.c_str(), nullptr);
            else
                Lib().Store(ZelvicSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                            nullptr, &error, "setting", key.c_str(), nullptr);
            // Judged by the error and not by the return value: clearing a key that was never
            // stored returns false without being a failure.
            if (!error) return true;
            Fail(error);
        }
        return FSession.Store(key, value);
    }

  private:
    static const TSecretLibrary& Lib() { return SecretLibrary(); }

    // False once the keyring failed, or when its library cannot be loaded.
    bool Usable() const {
        // Testing FFailed first keeps the warning to one per store.
        if (!FFailed && !Lib().Failure.empty())
            Fail("the keyring library could not be loaded: " + Lib().Failure);
        return !FFailed;
    }
    void Fail(GError* error) const {
        // Copied before FreeError releases the message along with the error.
        const std::string why = error->message ? error->message : "no reason given";
        Lib().FreeError(error);
        Fail(why);
    }
    void Fail(const std::string& why) const {
        Log("The desktop keyring is not reachable (" + why +
                "); secrets are kept for this session only",
            TLogLevel::Warning);
        FFailed = true;
    }

    mutable bool FProbed = false;
    mutable bool FFailed = false;
    TSessionSecretStore FSession;
};

bool SessionBusReachable() {
    if (const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS"); addr && *addr) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // With an error code, exists returns false on failure instead of throwing.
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
